#pragma once
// Damaged copies of a file for the readers' tests: single byte flips spread
// over the file and cuts at several lengths, from a fixed seed so a failure
// repeats.
#include <QByteArray>
#include <QVector>

#include <random>

namespace testutil {

struct Mutant {
    QByteArray bytes;
    QString what;
};

inline QVector<Mutant> mutantsOf(const QByteArray& good, int flips, int cuts, unsigned seed = 27)
{
    QVector<Mutant> out;
    if (good.isEmpty())
        return out;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> at(0, good.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    for (int i = 0; i < flips; ++i) {
        // The first bytes (counts, directories) get every other flip.
        const int p = i % 2 == 0 ? at(random) % qMin(good.size(), 64) : at(random);
        QByteArray b = good;
        b[p] = char(b[p] ^ (1 << bit(random)));
        out.append({b, QStringLiteral("flip at %1").arg(p)});
    }
    for (int i = 0; i < cuts; ++i) {
        const int length = int(qint64(good.size()) * i / qMax(1, cuts));
        out.append({good.left(length), QStringLiteral("cut to %1").arg(length)});
    }
    return out;
}

} // namespace testutil

#pragma once
// Brute-force reference for full-text queries: the term's letters in order,
// the word's harakat and tatweel skippable between them; no index involved.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

namespace oracle {

inline bool ignorable(QChar c)
{
    const ushort u = c.unicode();
    return u == 0x0640 || (u >= 0x064B && u <= 0x0652);
}

inline QStringList words(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{M}\\p{N}]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

// Does term match word from word position wi on, term position ti?
inline bool matchFrom(const QString& term, int ti, const QString& word, int wi, bool complete)
{
    if (ti == term.size()) {
        if (!complete)
            return true;
        for (int k = wi; k < word.size(); ++k)
            if (!ignorable(word[k]))
                return false;
        return true;
    }
    if (wi == word.size())
        return false;
    if (word[wi] == term[ti] && matchFrom(term, ti + 1, word, wi + 1, complete))
        return true;
    return ti > 0 && ignorable(word[wi]) && matchFrom(term, ti, word, wi + 1, complete);
}

inline bool termMatches(const QString& term, const QString& word, bool complete)
{
    for (int i = 0; i < word.size(); ++i) {
        if (matchFrom(term, 0, word, i, complete))
            return true;
        if (complete && !ignorable(word[i]))
            return false;
    }
    return false;
}

struct Query {
    QStringList terms;
    bool all, complete, exact;
};

// Marks as the engine gives them (term number, or terms + 1 inside a phrase);
// all 0 when the record is no hit.
inline QVector<int> marks(const Query& q, const QStringList& recordWords, bool* hit)
{
    const int n = recordWords.size(), t = q.terms.size();
    QVector<int> m(n, 0);
    auto at = [&](int k, int j) { return termMatches(q.terms[k], recordWords[j], q.complete); };
    if (q.all && q.exact) {
        for (int p = 0; p + t <= n;) {
            bool ok = true;
            for (int k = 0; k < t && ok; ++k)
                ok = at(k, p + k);
            if (ok) {
                for (int k = 0; k < t; ++k)
                    m[p + k] = t + 1;
                p += t;
            } else {
                ++p;
            }
        }
        *hit = m.contains(t + 1);
        return m;
    }
    QVector<bool> found(t, false);
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < t; ++k)
            if (at(k, j)) {
                m[j] = k + 1;
                found[k] = true;
            }
    *hit = q.all ? !found.contains(false) : found.contains(true);
    if (!*hit)
        m.fill(0);
    return m;
}

} // namespace oracle

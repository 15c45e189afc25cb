// The directories of "2.bin" and "4.bin" checked in place, in pieces on
// threads: every answer is the one the whole parse of the file gives (kept
// here as it was, the reference), whatever the pieces and the threads.
#include "cachefixture.h"

#include "core/checksumfile.h"
#include "storage/cache/cachefile.h"
#include "storage/cache/directoryfile.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"

#include <QFile>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

using cachefile::getInt32;
using cachefile::getInt64;
using cachefile::kHeaderSize;

// Entries per piece of the check: a megabyte of each layout.
const qint32 kTextPiece = (1 << 20) / 32;
const qint32 kSlotPiece = (1 << 20) / 16;

void put32(QByteArray& b, qint64 at, qint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[int(at + i)] = char((quint32(v) >> (8 * i)) & 0xff);
}

void put64(QByteArray& b, qint64 at, qint64 v)
{
    put32(b, at, qint32(quint64(v) & 0xffffffffu));
    put32(b, at + 4, qint32(quint64(v) >> 32));
}

struct Parsed {
    bool ok = false;
    QString why;
    QVector<QVector<qint64>> entries; // the fields of each entry in use
};

// The whole parse of a file the readers made before the check went in pieces.
// `sumsOf`: the bytes the checksum file was made of (none when it is missing),
// with `records` record sums.
Parsed wholeParse(const QByteArray& file, const QByteArray& sumsOf, qint32 records, bool texts)
{
    Parsed r;
    auto refuse = [&r](const QString& why) {
        r.why = why;
        return r;
    };
    const qint64 entrySize = texts ? 32 : 16;
    const qint64 size = file.size();
    if (size < kHeaderSize)
        return refuse(QStringLiteral("no header"));
    if (file.left(4) != QByteArray(texts ? "ZW64" : "ZR64"))
        return refuse(QStringLiteral("no layout mark: a file of the 32-bit layout or no cache"));
    if (getInt32(file.constData() + 4) != 2)
        return refuse(QStringLiteral("layout version %1, not 2").arg(getInt32(file.constData() + 4)));
    const qint32 n = getInt32(file.constData() + 8);
    if (n <= 0 || kHeaderSize + entrySize * n > size)
        return refuse(
            QStringLiteral("%1 count %2 does not fit %3 bytes").arg(texts ? "entry" : "slot").arg(n).arg(size));
    qint64 end = kHeaderSize + entrySize * n;
    bool ended = false;
    for (qint32 i = 0; i < n; ++i) {
        const char* p = file.constData() + kHeaderSize + entrySize * i;
        const qint32 number = getInt32(p);
        const qint64 offset = getInt64(p + 4);
        if (texts) {
            if (i > 0 && number <= r.entries.last().at(0))
                return refuse(QStringLiteral("text numbers out of order at entry %1").arg(i));
            if (offset < end || offset > size)
                return refuse(QStringLiteral("offsets out of place at entry %1").arg(i));
            QVector<qint64> e{number, offset};
            qint64 length = 0;
            for (int s = 0; s < 5; ++s) {
                const quint32 l = quint32(getInt32(p + 12 + 4 * s));
                if (l < 2 || l > 0xffff + 2)
                    return refuse(QStringLiteral("string sizes out of range at entry %1").arg(i));
                length += l;
                e.append(l);
            }
            end = offset + length;
            if (end > size)
                return refuse(QStringLiteral("offsets out of place at entry %1").arg(i));
            r.entries.append(e);
        } else {
            const qint32 count = getInt32(p + 12);
            if (!ended && i > 0 && number == 0)
                ended = true;
            if (ended) {
                if (number || offset || count)
                    return refuse(QStringLiteral("slot %1 past the end is not empty").arg(i));
                continue;
            }
            if (i > 0 && number <= r.entries.last().at(0))
                return refuse(QStringLiteral("text numbers out of order at slot %1").arg(i));
            if (offset < end || offset > size || count < 1 || 16 * qint64(count) > size - offset)
                return refuse(QStringLiteral("items out of place at slot %1").arg(i));
            end = offset + 16 * qint64(count);
            r.entries.append({number, offset, count});
        }
    }
    if (end != size)
        return refuse(QStringLiteral("the %1 end at %2 in a file of %3 bytes")
                          .arg(texts ? "strings" : "items")
                          .arg(end)
                          .arg(size));
    if (sumsOf.isEmpty())
        return refuse(QStringLiteral("its checksum file is missing or damaged"));
    const qint64 headLength = kHeaderSize + entrySize * getInt32(sumsOf.constData() + 8);
    if (records != r.entries.size() || headLength > size
        || checksum::crcOf(sumsOf.constData(), headLength) != checksum::crcOf(file.constData(), headLength))
        return refuse(QStringLiteral("its directory does not match its checksum"));
    r.ok = true;
    return r;
}

// A 2.bin of `n` texts (numbers with gaps, records of three-byte strings)
// or a 4.bin of `n` slots of which the first `filled` are in use.
QByteArray makeFile(bool texts, qint32 n, qint32 filled)
{
    const qint64 entrySize = texts ? 32 : 16;
    const qint64 itemsPer = 2;
    const qint64 recordSize = texts ? 5 * 3 : 16 * itemsPer;
    QByteArray b = cachefile::header(texts ? "ZW64" : "ZR64", n);
    b.append(QByteArray(int(entrySize * n), '\0'));
    const qint64 records = kHeaderSize + entrySize * n;
    b.append(QByteArray(int(recordSize * (texts ? n : filled)), 'x'));
    for (qint32 i = 0; i < (texts ? n : filled); ++i) {
        const qint64 at = kHeaderSize + entrySize * i;
        put32(b, at, 4 * i + 1 + (i % 3));
        put64(b, at + 4, records + recordSize * i);
        if (texts)
            for (int s = 0; s < 5; ++s)
                put32(b, at + 12 + 4 * s, 3);
        else
            put32(b, at + 12, qint32(itemsPer));
    }
    return b;
}

// Writes the file and its checksum file, made of `sumsOf` (none when empty)
// with `records` record sums (their values do not matter to the directory).
void writeFile(const QString& path, const QByteArray& bytes, const QByteArray& sumsOf, qint32 records)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    checksum::removeSums(path);
    if (sumsOf.isEmpty())
        return;
    const qint64 entrySize = sumsOf.startsWith("ZW64") ? 32 : 16;
    checksum::Sums sums;
    sums.headLength = kHeaderSize + entrySize * getInt32(sumsOf.constData() + 8);
    sums.headCrc = checksum::crcOf(sumsOf.constData(), sums.headLength);
    sums.records = QVector<quint32>(records, 0);
    ASSERT_TRUE(checksum::writeSums(path, sums));
}

// The check through each cache's public read, on 1, 3 and 8 threads, gives
// what the whole parse gives: the entries, or the same refusal.
void expectSameAnswer(const QString& path, const QByteArray& bytes, const QByteArray& sumsOf, qint32 records,
                      bool texts, const std::string& what)
{
    writeFile(path, bytes, sumsOf, records);
    const Parsed want = wholeParse(bytes, sumsOf, records, texts);
    for (int threads : {1, 3, 8}) {
        QString why;
        QVector<QVector<qint64>> got;
        bool ok;
        if (texts) {
            QVector<HadithDataCache::Entry> entries;
            ok = HadithDataCache::readDirectory(path, &entries, &why, threads);
            for (const HadithDataCache::Entry& e : entries) {
                QVector<qint64> f{e.textNumber, e.offset};
                for (quint32 s : e.sizes)
                    f.append(s);
                got.append(f);
            }
        } else {
            QVector<RelationsCache::Slot> slotList;
            ok = RelationsCache::readDirectory(path, &slotList, &why, threads);
            for (const RelationsCache::Slot& s : slotList)
                got.append({s.textNumber, s.offset, s.count});
        }
        ASSERT_EQ(ok, want.ok) << what << ", " << threads << " threads: " << qPrintable(why) << " / "
                               << qPrintable(want.why);
        if (ok)
            EXPECT_TRUE(got == want.entries) << what << ", " << threads << " threads";
        else
            EXPECT_EQ(why, want.why) << what << ", " << threads << " threads";
    }
}

struct Change {
    qint64 field; // byte of an entry
    qint32 value;
};

TEST(DirectoryFile, ThePieceCheckAgreesWithTheWholeParse)
{
    CacheFixture db(QString::fromLatin1("create table t (a integer)"));
    for (const bool texts : {true, false}) {
        const qint32 piece = texts ? kTextPiece : kSlotPiece;
        const qint64 entrySize = texts ? 32 : 16;
        const qint32 n = 2 * piece + 5; // three pieces, the last a short one
        const QString path = db.file(texts ? "2.bin" : "4.bin");
        // 4.bin: the filled part ending inside a piece, just before a piece,
        // at a piece's first slot and with every slot in use.
        const QList<qint32> fills =
            texts ? QList<qint32>{n} : QList<qint32>{piece + 17, piece - 1, piece, piece + 1, n};
        for (const qint32 filled : fills) {
            const QByteArray sound = makeFile(texts, n, filled);
            const std::string name = std::string(texts ? "2.bin" : "4.bin") + " filled " + std::to_string(filled);
            ASSERT_TRUE(wholeParse(sound, sound, filled, texts).ok)
                << name << qPrintable(wholeParse(sound, sound, filled, texts).why);
            expectSameAnswer(path, sound, sound, filled, texts, name + " sound");
            expectSameAnswer(path, sound, QByteArray(), filled, texts, name + " without sums");
            expectSameAnswer(path, sound, sound, filled + 1, texts, name + " a record sum too many");
            // Entries either side of each piece's edge and the last, each field
            // set to values a fault would give; the sums made of the changed
            // bytes (the check must find it) and of the sound ones.
            const QList<qint32> at{0, 1, piece - 1, piece, piece + 1, 2 * piece, filled - 1, filled, n - 1};
            const QList<Change> changes = texts ? QList<Change>{{0, 0}, {0, -1}, {0, 0x7fffffff}, {4, 0}, {4, 5000000},
                                                                {8, 1}, {12, 1}, {12, 0x10002},   {28, 4}}
                                                : QList<Change>{{0, 0}, {0, -1}, {0, 7},  {4, 0},  {4, 5000000},
                                                                {8, 1}, {12, 0}, {12, 3}, {12, -1}};
            for (const qint32 i : at) {
                if (i < 0 || i >= n)
                    continue;
                for (const Change& c : changes) {
                    QByteArray b = sound;
                    put32(b, kHeaderSize + entrySize * i + c.field, c.value);
                    if (b == sound)
                        continue;
                    const std::string where = name + " entry " + std::to_string(i) + " byte " + std::to_string(c.field)
                                              + " = " + std::to_string(c.value);
                    expectSameAnswer(path, b, b, filled, texts, where + ", sums of it");
                    expectSameAnswer(path, b, sound, filled, texts, where + ", sums of the sound file");
                }
            }
        }
        // The head: mark, version, counts that do not fit or leave records out.
        const QByteArray sound = makeFile(texts, n, n);
        for (const Change& c :
             QList<Change>{{0, 0x34365a5a}, {4, 1}, {4, 3}, {8, 0}, {8, -1}, {8, n + 1}, {8, n - 1}, {8, 0x7fffffff}}) {
            QByteArray b = sound;
            put32(b, c.field, c.value);
            expectSameAnswer(path, b, sound, n, texts, std::string("head byte ") + std::to_string(c.field));
        }
        expectSameAnswer(path, sound.left(int(kHeaderSize - 1)), QByteArray(), n, texts, "cut in the head");
        expectSameAnswer(path, sound.left(int(kHeaderSize + entrySize * piece)), QByteArray(), n, texts,
                         "cut at a piece");
    }
}

TEST(DirectoryFile, EveryTextIsFoundInPlaceAsSqlHasIt)
{
    // More texts than a piece of the check, numbered with gaps.
    QString sql = QStringLiteral("create table dtXmlText (textNumber integer, tokenizedWords text, headWords text, "
                                 "clearedText text, ctHeadWords text, subtokens text)");
    CacheFixture db(sql);
    const qint32 texts = kTextPiece + 1000;
    {
        QSqlDatabase conn = db.database();
        ASSERT_TRUE(conn.transaction());
        QSqlQuery insert(conn);
        ASSERT_TRUE(insert.prepare(QStringLiteral("insert into dtXmlText values (?, ?, ?, ?, ?, ?)")));
        for (qint32 t = 0; t < texts; ++t) {
            insert.addBindValue(3 * t + 2);
            for (int c = 0; c < 5; ++c)
                insert.addBindValue(QStringLiteral("w%1-%2").arg(t).arg(c));
            ASSERT_TRUE(insert.exec());
        }
        ASSERT_TRUE(conn.commit());
    }
    const QString path = db.file("2.bin");
    LogCapture log;
    ASSERT_TRUE(HadithDataCache(&db, path).build(path));
    HadithDataCache cache(&db, path);
    ASSERT_TRUE(cache.open()) << qPrintable(cache.lastFailure());
    QSqlQuery rows(db.database());
    ASSERT_TRUE(rows.exec(QStringLiteral("select textNumber, headWords, subtokens from dtXmlText")));
    qint32 seen = 0;
    while (rows.next()) {
        const qint32 number = rows.value(0).toInt();
        QString head, sub;
        ASSERT_TRUE(cache.getTextData(number, nullptr, &head, nullptr, nullptr, &sub))
            << number << qPrintable(log.text());
        EXPECT_EQ(head, rows.value(1).toString());
        EXPECT_EQ(sub, rows.value(2).toString());
        EXPECT_FALSE(cache.hasText(number + 1)) << number + 1;
        ++seen;
    }
    EXPECT_EQ(seen, texts);
    EXPECT_FALSE(cache.hasText(0));
    EXPECT_FALSE(cache.hasText(3 * texts + 2));
    EXPECT_TRUE(db.rebuilding.isEmpty());
}

} // namespace

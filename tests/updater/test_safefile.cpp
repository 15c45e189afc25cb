#include "updatertestutil.h"

#include "updater/download/safefile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray chunk(char fill, int size)
{
    return QByteArray(size, fill);
}

QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// A journal record written field by field, so a test can damage any field.
QByteArray record(qint32 index, qint32 length, const QByteArray& digest)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out.setByteOrder(QDataStream::BigEndian);
    out << index << length << digest;
    return bytes;
}

struct JournalEntry {
    qint32 index;
    qint32 length;
    QByteArray digest;
};

QList<JournalEntry> readJournal(const QString& path)
{
    QList<JournalEntry> entries;
    QByteArray bytes = readBytes(path);
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    in.setByteOrder(QDataStream::BigEndian);
    while (!in.atEnd()) {
        JournalEntry e;
        in >> e.index >> e.length >> e.digest;
        if (in.status() != QDataStream::Ok)
            break;
        entries.append(e);
    }
    return entries;
}

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        package = dir.filePath("pkg-1.2.3.zip");
        journal = package + ".rsm";
        chunks = {chunk('a', 100), chunk('b', 70), chunk('c', 33), chunk('d', 5)};
    }

    // Writes the package from the chunks and a journal of the given records.
    void lay(const QByteArray& packageBytes, const QByteArray& journalBytes)
    {
        ASSERT_TRUE(writeBytes(package, packageBytes));
        ASSERT_TRUE(writeBytes(journal, journalBytes));
    }
    QByteArray all() const { return chunks.join(); }
    QByteArray goodRecord(int i) const { return record(i, chunks[i].size(), md5(chunks[i])); }

    QTemporaryDir dir;
    QString package;
    QString journal;
    QList<QByteArray> chunks;
};

} // namespace

TEST_F(SafeFileTest, JournalRecordIsTwentyEightBigEndianBytes)
{
    const QByteArray bytes = SafeFile::journalRecord(2, QByteArray("abc"));
    ASSERT_EQ(bytes.size(), 28);
    EXPECT_EQ(bytes.left(12), QByteArray::fromHex("00000002"
                                                  "00000003"
                                                  "00000010"));
    EXPECT_EQ(bytes.mid(12), md5("abc"));
}

TEST_F(SafeFileTest, DownloadResumesWhereTheLastRunStopped)
{
    {
        SafeFile file(package);
        EXPECT_EQ(file.size(), -1);
        ASSERT_TRUE(file.open());
        EXPECT_EQ(file.size(), 0);
        ASSERT_TRUE(file.appendChunk(chunks[0]));
        ASSERT_TRUE(file.appendChunk(chunks[1]));
        EXPECT_EQ(file.size(), 170);
        file.close();
        EXPECT_EQ(file.size(), -1);
        EXPECT_FALSE(file.appendChunk(chunks[2]));
    }
    EXPECT_EQ(readBytes(package), chunks[0] + chunks[1]);

    SafeFile again(package);
    ASSERT_TRUE(again.open());
    EXPECT_EQ(again.size(), 170);
    ASSERT_TRUE(again.appendChunk(chunks[2]));
    again.close();

    EXPECT_EQ(readBytes(package), chunks[0] + chunks[1] + chunks[2]);
    const QList<JournalEntry> entries = readJournal(journal);
    ASSERT_EQ(entries.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].index, i);
        EXPECT_EQ(entries[i].length, chunks[i].size());
        EXPECT_EQ(entries[i].digest, md5(chunks[i]));
    }
    int last = 99;
    EXPECT_EQ(SafeFile::verifyWithJournal(package, &last), 203);
    EXPECT_EQ(last, 2);
}

TEST_F(SafeFileTest, DamageCutsBackToTheLastGoodChunk)
{
    QByteArray wrongDigest = md5(chunks[1]);
    wrongDigest[3] = wrongDigest[3] ^ 1;
    const QByteArray r0 = goodRecord(0), r1 = goodRecord(1), r2 = goodRecord(2);
    const struct {
        const char* what;
        QByteArray packageBytes;
        QByteArray journalBytes;
        int proven;  // also the package's length afterwards
        int records; // left in the rewritten journal
    } cases[] = {
        {"all good", all(), r0 + r1 + r2 + goodRecord(3), 208, 4},
        {"index gap 0,1,3", all(), r0 + r1 + record(3, 33, md5(chunks[2])), 170, 2},
        {"first index not 0", all(), record(1, 100, md5(chunks[0])) + r1, 0, 0},
        {"digest differs", all(), r0 + record(1, 70, wrongDigest) + r2, 100, 1},
        {"digest of other length", all(), r0 + record(1, 70, md5(chunks[1]).left(15)) + r2, 100, 1},
        {"length zero", all(), r0 + record(1, 0, md5(QByteArray())) + r2, 100, 1},
        {"negative length", all(), r0 + record(1, -70, md5(chunks[1])), 100, 1},
        {"empty digest", all(), r0 + record(1, 70, QByteArray()), 100, 1},
        {"journal cut inside a record", all(), r0 + r1 + r2.left(20), 170, 2},
        {"package shorter than journal", all().left(150), r0 + r1 + r2, 100, 1},
        {"package byte damaged", all().replace(120, 1, "X"), r0 + r1 + r2, 100, 1},
        {"unjournaled bytes after the last chunk", all(), r0 + r1, 170, 2},
        {"empty journal", all(), QByteArray(), 0, 0},
        {"huge length", all(), r0 + record(1, 0x7fffffff, md5(chunks[1])), 100, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lay(c.packageBytes, c.journalBytes);
        int last = 99;
        EXPECT_EQ(SafeFile::verifyWithJournal(package, &last), c.proven);
        EXPECT_EQ(last, c.records - 1);
        EXPECT_EQ(readBytes(package), all().left(c.proven));
        EXPECT_EQ(readJournal(journal).size(), c.records);
        EXPECT_EQ(readBytes(journal).size(), 28 * c.records); // rewritten without the rest
        EXPECT_FALSE(QFile::exists(journal + ".tmp"));
    }
}

TEST_F(SafeFileTest, OpenAfterDamageNumbersTheNextChunkOnFromTheGoodOnes)
{
    lay(all(), goodRecord(0) + goodRecord(1) + record(3, 33, md5(chunks[2])));
    SafeFile file(package);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.size(), 170);
    EXPECT_EQ(QFileInfo(package).size(), 170);
    ASSERT_TRUE(file.appendChunk(chunks[2]));
    file.close();
    const QList<JournalEntry> entries = readJournal(journal);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[2].index, 2);
    EXPECT_EQ(SafeFile::verifyWithJournal(package), 203);
}

TEST_F(SafeFileTest, OpenDeletesAFileWithoutItsPartner)
{
    ASSERT_TRUE(writeBytes(package, all()));
    {
        SafeFile file(package);
        ASSERT_TRUE(file.open());
        EXPECT_EQ(file.size(), 0);
        EXPECT_FALSE(QFile::exists(package));
        ASSERT_TRUE(file.appendChunk(chunks[3]));
        file.close();
    }
    EXPECT_EQ(readBytes(package), chunks[3]);
    ASSERT_EQ(readJournal(journal).size(), 1);
    EXPECT_EQ(readJournal(journal)[0].index, 0);

    ASSERT_TRUE(QFile::remove(package));
    SafeFile orphan(package);
    ASSERT_TRUE(orphan.open());
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_EQ(orphan.size(), 0);
}

TEST_F(SafeFileTest, RemoveStartsOverAndStaysOpen)
{
    SafeFile file(package);
    file.remove(); // closed: nothing
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.appendChunk(chunks[0]));
    ASSERT_TRUE(file.appendChunk(chunks[1]));
    file.remove();
    EXPECT_FALSE(QFile::exists(package));
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_EQ(file.size(), 0);
    ASSERT_TRUE(file.appendChunk(chunks[2]));
    file.close();
    file.close(); // twice: nothing
    file.remove();
    EXPECT_EQ(readBytes(package), chunks[2]);
    ASSERT_EQ(readJournal(journal).size(), 1);
    EXPECT_EQ(readJournal(journal)[0].index, 0);
}

TEST_F(SafeFileTest, EmptyChunkIsRefusedSoTheJournalStaysUsable)
{
    SafeFile file(package);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.appendChunk(chunks[0]));
    EXPECT_FALSE(file.appendChunk(QByteArray()));
    ASSERT_TRUE(file.appendChunk(chunks[1]));
    file.close();
    EXPECT_EQ(SafeFile::verifyWithJournal(package), 170);
}

TEST_F(SafeFileTest, ClosedPackageIsReadableButNotWorldWritable)
{
    SafeFile file(package);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.appendChunk(chunks[0]));
    file.close();
    const QFile::Permissions p = QFile::permissions(package);
    EXPECT_TRUE(p & QFile::ReadOwner);
    EXPECT_TRUE(p & QFile::WriteOwner);
    EXPECT_TRUE(p & QFile::ReadGroup);
    EXPECT_TRUE(p & QFile::ReadOther);
    EXPECT_FALSE(p & QFile::WriteOther);
}

TEST_F(SafeFileTest, VerifyJournalWithoutJournalOrPackage)
{
    int last = 42;
    ASSERT_TRUE(writeBytes(package, all()));
    EXPECT_EQ(SafeFile::verifyWithJournal(package, &last), -1);
    EXPECT_EQ(last, 42); // no journal: untouched
    EXPECT_EQ(readBytes(package), all());

    ASSERT_TRUE(QFile::remove(package));
    ASSERT_TRUE(writeBytes(journal, goodRecord(0)));
    EXPECT_EQ(SafeFile::verifyWithJournal(package, &last), -1);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(readBytes(journal), goodRecord(0));
}

TEST_F(SafeFileTest, VerifyWithTable)
{
    const QByteArray table = goodRecord(0) + goodRecord(1) + goodRecord(2) + goodRecord(3);
    ASSERT_TRUE(writeBytes(package, all()));
    EXPECT_EQ(SafeFile::verifyWithTable(package, table), 208);
    EXPECT_EQ(readBytes(package), all());

    // A partial download is proven up to its last whole matching chunk.
    ASSERT_TRUE(writeBytes(package, all().left(190)));
    EXPECT_EQ(SafeFile::verifyWithTable(package, table), 170);
    EXPECT_EQ(readBytes(package), all().left(170));

    // A damaged chunk cuts there, even with good ones after it.
    ASSERT_TRUE(writeBytes(package, QByteArray(all()).replace(0, 1, "z")));
    EXPECT_EQ(SafeFile::verifyWithTable(package, table), 0);
    EXPECT_EQ(QFileInfo(package).size(), 0);

    // A table that does not start at index 0 proves nothing.
    ASSERT_TRUE(writeBytes(package, all()));
    EXPECT_EQ(SafeFile::verifyWithTable(package, goodRecord(0).replace(3, 1, "\x01")), 0);

    ASSERT_TRUE(writeBytes(package, all()));
    EXPECT_EQ(SafeFile::verifyWithTable(package, QByteArray()), 0);
    EXPECT_EQ(QFileInfo(package).size(), 0);

    // A truncated table ends at its last whole record.
    ASSERT_TRUE(writeBytes(package, all()));
    EXPECT_EQ(SafeFile::verifyWithTable(package, table.left(28 * 2 + 10)), 170);

    const QString missing = dir.filePath("never-downloaded.zip");
    EXPECT_EQ(SafeFile::verifyWithTable(missing, table), -1);
    EXPECT_FALSE(QFile::exists(missing));
}

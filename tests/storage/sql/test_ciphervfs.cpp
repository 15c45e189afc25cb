// The cipher VFS on real files: encipherment by re-key, reading back, wrong
// keys, interrupted re-keys and journals.
#include "faultvfs.h"
#include "fixture.h"

#include "storage/sql/ciphervfs.h"
#include "storage/sql/pagecipher.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace sqltest;
using zvn::sql::sqlite3_rekey;
using zvn::sql::transformPage;

namespace {

const QByteArray kKey = "QKR";

class CipherVfs : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("db.bin");
    }
    void TearDown() override { faultvfs::disarm(); }

    // Plain fixture, then enciphered under kKey through the VFS.
    QByteArray makeEnciphered(int rows, int pageSize = 4096)
    {
        makePlainDatabase(path, rows, pageSize);
        const QByteArray plain = readAll(path);
        sqlite3* db = openCipher(path);
        EXPECT_EQ(sqlite3_rekey(db, kKey.constData(), kKey.size()), SQLITE_OK);
        EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
        return plain;
    }

    // Every row is there and holds its text.
    void expectRowsIntact(const QByteArray& key, int rows)
    {
        sqlite3* db = openCipher(path, key);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), rows);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id, body FROM t ORDER BY id", -1, &st, nullptr), SQLITE_OK);
        int seen = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int id = sqlite3_column_int(st, 0);
            const QString body = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            ASSERT_EQ(body, bodyOf(id));
            ++seen;
        }
        sqlite3_finalize(st);
        EXPECT_EQ(seen, rows);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA integrity_check", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(CipherVfs, EncipheredFileIsEveryPlainPageTransformed)
{
    for (int pageSize : {1024, 4096}) {
        SCOPED_TRACE(pageSize);
        const QByteArray plain = makeEnciphered(300, pageSize);
        const QByteArray stored = readAll(path);
        ASSERT_EQ(stored.size(), plain.size());
        ASSERT_GT(plain.size() / pageSize, 20);
        // Page for page: deciphering the stored page gives the plain one.
        for (int off = 0; off < stored.size(); off += pageSize) {
            QByteArray page = stored.mid(off, pageSize);
            transformPage(reinterpret_cast<unsigned char*>(page.data()), pageSize, kKey.constData(), kKey.size());
            ASSERT_EQ(page, plain.mid(off, pageSize)) << "page " << off / pageSize + 1;
        }
        // Under a key of letters no byte keeps its plain value.
        int same = 0;
        for (int i = 0; i < stored.size(); ++i)
            same += stored[i] == plain[i];
        EXPECT_EQ(same, 0);
        EXPECT_FALSE(stored.startsWith("SQLite format 3"));
        expectRowsIntact(kKey, 300);
    }
}

TEST_F(CipherVfs, KeyErrorsReportNotADatabase)
{
    makeEnciphered(50);
    struct Case {
        const char* what;
        QByteArray key;
        bool defaultVfs;
    };
    const Case cases[] = {
        {"wrong key", "QKS", false}, {"no key", QByteArray(), false}, {"plain sqlite", QByteArray(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sqlite3* db = nullptr;
        if (c.defaultVfs)
            ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        else
            db = openCipher(path, c.key);
        int rc = 0;
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM t", &rc), -1);
        EXPECT_EQ(rc, SQLITE_NOTADB);
        sqlite3_close(db);
    }
    // A key on a plain file is the same mix-up.
    makePlainDatabase(path, 5);
    sqlite3* db = openCipher(path, kKey);
    int rc = 0;
    scalar(db, "SELECT count(*) FROM t", &rc);
    EXPECT_EQ(rc, SQLITE_NOTADB);
    // ... and a re-key from a wrong key changes nothing.
    const QByteArray before = readAll(path);
    EXPECT_EQ(sqlite3_rekey(db, "ABC", 3), SQLITE_NOTADB);
    sqlite3_close(db);
    EXPECT_EQ(readAll(path), before);
}

TEST_F(CipherVfs, RekeyChangesKeyAndDeciphers)
{
    const QByteArray plain = makeEnciphered(200);
    sqlite3* db = openCipher(path, kKey);
    ASSERT_EQ(sqlite3_rekey(db, "XYZW", 4), SQLITE_OK);
    // The same connection reads on under the new key.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 200);
    sqlite3_close(db);
    expectRowsIntact("XYZW", 200);
    int rc = 0;
    sqlite3* old = openCipher(path, kKey);
    scalar(old, "SELECT count(*) FROM t", &rc);
    EXPECT_EQ(rc, SQLITE_NOTADB);
    sqlite3_close(old);

    // Back to plain: byte for byte the file we started with.
    db = openCipher(path, "XYZW");
    ASSERT_EQ(sqlite3_rekey(db, nullptr, 0), SQLITE_OK);
    EXPECT_FALSE(zvn::sql::hasKey(db));
    sqlite3_close(db);
    EXPECT_EQ(readAll(path), plain);
}

TEST_F(CipherVfs, RekeyWithoutKeyOnPlainFileWritesNothing)
{
    makePlainDatabase(path, 10);
    const QByteArray before = readAll(path);
    const auto modified = QFileInfo(path).lastModified();
    sqlite3* db = openCipher(path);
    EXPECT_EQ(sqlite3_rekey(db, nullptr, 0), SQLITE_OK);
    EXPECT_EQ(sqlite3_rekey(db, "QKR", 0), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

TEST_F(CipherVfs, FailedRekeyLeavesTheOldFile)
{
    makePlainDatabase(path, 300);
    const QByteArray plain = readAll(path);
    const int pages = plain.size() / 4096;
    for (unsigned failAt : {1u, 2u, unsigned(pages / 2), unsigned(pages)}) {
        SCOPED_TRACE(failAt);
        sqlite3* db = openCipher(path);
        // The re-key writes nothing else to the database file before its pages.
        faultvfs::arm(faultvfs::Fault::WriteError, int(failAt), faultvfs::Target::MainDatabase);
        EXPECT_EQ(sqlite3_rekey(db, kKey.constData(), kKey.size()), SQLITE_IOERR_WRITE);
        // Still plain, to this connection too.
        EXPECT_FALSE(zvn::sql::hasKey(db));
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 300);
        EXPECT_TRUE(faultvfs::fired());
        faultvfs::disarm();
        sqlite3_close(db);
        EXPECT_EQ(readAll(path), plain);
        EXPECT_FALSE(QFile::exists(path + "-zvnrekey"));
    }
}

// A torn read of bytes the file holds is an error, not the zero fill that
// stands for bytes past the end; taken as data, a transaction would write
// the damage back. Past the end the zero fill stays what it was.
TEST_F(CipherVfs, ShortReadInsideTheFileFails)
{
    for (bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered);
        const QByteArray key = enciphered ? kKey : QByteArray();
        if (enciphered)
            makeEnciphered(300);
        else
            makePlainDatabase(path, 300);
        sqlite3* db = openCipher(path, key);
        faultvfs::arm(faultvfs::Fault::ShortRead, 2, faultvfs::Target::MainDatabase);
        int rc = 0;
        scalar(db, "SELECT count(*) FROM t", &rc);
        EXPECT_TRUE(faultvfs::fired());
        faultvfs::disarm();
        EXPECT_EQ(rc, SQLITE_IOERR);
        EXPECT_EQ(sqlite3_extended_errcode(db), SQLITE_IOERR_READ);
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 300);
        sqlite3_close(db);
    }

    // A read at the end of the file: short, and the missing part reads as zeros.
    sqlite3_vfs* vfs = sqlite3_vfs_find(zvn::sql::cipherVfsName());
    std::vector<char> file(vfs->szOsFile);
    auto* f = reinterpret_cast<sqlite3_file*>(file.data());
    const QByteArray name = path.toUtf8();
    int out = 0;
    ASSERT_EQ(vfs->xOpen(vfs, name.constData(), f, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB, &out), SQLITE_OK);
    sqlite3_int64 size = 0;
    ASSERT_EQ(f->pMethods->xFileSize(f, &size), SQLITE_OK);
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(f->pMethods->xRead(f, buf, sizeof buf, size - 16), SQLITE_IOERR_SHORT_READ);
    EXPECT_EQ(QByteArray(buf + 16, 48), QByteArray(48, '\0'));
    f->pMethods->xClose(f);
}

// A process that dies in the middle of a re-key: the next open puts the old
// file back from the copy.
TEST_F(CipherVfs, CrashDuringRekeyIsUndoneAtNextOpen)
{
    const QByteArray plain = makeEnciphered(300);
    const QByteArray enciphered = readAll(path);
    const int pages = enciphered.size() / 4096;
    for (unsigned dieAt : {1u, unsigned(pages / 2), unsigned(pages)}) {
        SCOPED_TRACE(dieAt);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sqlite3* db = openCipher(path, kKey);
            faultvfs::arm(faultvfs::Fault::Crash, int(dieAt), faultvfs::Target::MainDatabase);
            sqlite3_rekey(db, "NEWKEY", 6);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 42);
        ASSERT_TRUE(QFile::exists(path + "-zvnrekey"));
        if (dieAt > 1) {
            EXPECT_NE(readAll(path), enciphered); // a mix of keys right now
        }

        expectRowsIntact(kKey, 300);
        EXPECT_EQ(readAll(path), enciphered);
        EXPECT_FALSE(QFile::exists(path + "-zvnrekey"));
    }
}

TEST_F(CipherVfs, HotJournalIsEncipheredAndRolledBack)
{
    makeEnciphered(400);
    const QByteArray before = readAll(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A small cache makes the transaction spill pages into the file
        // before it dies.
        sqlite3* db = openCipher(path, kKey);
        sqlite3_exec(db, "PRAGMA cache_size=5; BEGIN; UPDATE t SET body = 'overwritten ' || id;", nullptr, nullptr,
                     nullptr);
        _exit(7);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 7);
    const QByteArray journal = readAll(path + "-journal");
    ASSERT_GT(journal.size(), 4096);
    EXPECT_NE(readAll(path), before);
    // Neither the plain journal header nor plain page text reaches the disk.
    EXPECT_FALSE(journal.startsWith(QByteArray::fromHex("d9d505f920a163d7")));
    EXPECT_FALSE(journal.contains(bodyOf(1).toUtf8().left(20)));
    EXPECT_FALSE(journal.contains("CREATE TABLE"));

    expectRowsIntact(kKey, 400);
}

TEST_F(CipherVfs, PragmasOfTheCipher)
{
    makeEnciphered(5);
    sqlite3* db = openCipher(path);
    // "PRAGMA key" keys the file like sqlite3_key.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA key='QKR'", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 5);
    sqlite3_close(db);
    db = openCipher(path);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA hexkey='514b52'", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 5);

    // Refused, not silently ignored; the file stays as it is.
    const QByteArray before = readAll(path);
    for (const char* sql : {"PRAGMA rekey='ABC'", "PRAGMA hexrekey='414243'", "PRAGMA journal_mode=WAL",
                            "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_ERROR);
    }
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "delete");
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(readAll(path), before);
}

TEST_F(CipherVfs, AttachedDatabaseWithoutKeyTakesTheMainKey)
{
    makeEnciphered(20);
    const QString other = dir.filePath("other.bin");
    sqlite3* db = openCipher(path, kKey);
    const QByteArray attach = "ATTACH '" + other.toUtf8() + "' AS aux";
    ASSERT_EQ(sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    zvn::sql::sqlite3CodecAttach(db, 2, nullptr, -1);
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE TABLE aux.x(v); INSERT INTO aux.x SELECT body FROM t;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(readAll(other).startsWith("SQLite format 3"));
    sqlite3* again = openCipher(other, kKey);
    EXPECT_EQ(scalar(again, "SELECT count(*) FROM x"), 20);
    sqlite3_close(again);
}

// VACUUM, spilled temporary tables and statement journals all run through
// files of the layer; the result must read back whole.
TEST_F(CipherVfs, TemporaryFilesAndVacuum)
{
    makeEnciphered(300);
    sqlite3* db = openCipher(path, kKey);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA temp_store=FILE; PRAGMA cache_size=10;"
                           "CREATE TEMP TABLE copy AS SELECT * FROM t;"
                           "BEGIN; UPDATE t SET body = body || '' WHERE id IN (SELECT id FROM copy); COMMIT;"
                           "DELETE FROM t WHERE id > 250; VACUUM;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM copy"), 300);
    sqlite3_close(db);
    EXPECT_FALSE(readAll(path).startsWith("SQLite format 3"));
    expectRowsIntact(kKey, 250);

    // A new page size by VACUUM.
    for (int pageSize : {1024, 8192}) {
        SCOPED_TRACE(pageSize);
        db = openCipher(path, kKey);
        const QByteArray sql = "PRAGMA page_size=" + QByteArray::number(pageSize) + "; VACUUM;";
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        EXPECT_EQ(scalar(db, "PRAGMA page_size"), pageSize);
        sqlite3_close(db);
        expectRowsIntact(kKey, 250);
        QByteArray first = readAll(path).left(pageSize);
        transformPage(reinterpret_cast<unsigned char*>(first.data()), pageSize, kKey.constData(), kKey.size());
        EXPECT_TRUE(first.startsWith(QByteArray("SQLite format 3\0", 16)));
    }
}

// ---- the one-pass encipherment of a plain file ----

namespace {

using zvn::sql::encipherPlainDatabase;
using zvn::sql::settleEncipherment;

int encipherInOnePass(const QString& path, bool settleLater)
{
    return encipherPlainDatabase(QFile::encodeName(path).constData(), kKey.constData(), kKey.size(), settleLater);
}

// What the in-place re-key makes of the plain file at path, from a copy.
QByteArray rekeyedCopy(const QString& path)
{
    const QString copy = path + ".reference";
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(path, copy));
    sqlite3* db = openCipher(copy);
    EXPECT_EQ(sqlite3_rekey(db, kKey.constData(), kKey.size()), SQLITE_OK);
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    const QByteArray bytes = readAll(copy);
    QFile::remove(copy);
    return bytes;
}

bool leftOver(const QString& path, const char* suffix)
{
    return QFile::exists(path + suffix);
}

} // namespace

// The same bytes as the in-place re-key, the file's mode kept, and until its
// sync the plain file kept beside it and not put back by other openers.
TEST_F(CipherVfs, OnePassEnciphermentWritesWhatTheRekeyWrites)
{
    struct Case {
        int pageSize;
        int rows;
        bool settleLater;
    };
    for (const Case c :
         {Case{1024, 300, false}, Case{4096, 12000, false}, Case{4096, 12000, true}, Case{65536, 3000, true}}) {
        SCOPED_TRACE(testing::Message() << c.pageSize << (c.settleLater ? " settled later" : ""));
        makePlainDatabase(path, c.rows, c.pageSize);
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QFile::Permissions mode = QFile::permissions(path);
        const QByteArray plain = readAll(path);
        const QByteArray expected = rekeyedCopy(path);
        ASSERT_NE(expected, plain);

        ASSERT_EQ(encipherInOnePass(path, c.settleLater), SQLITE_OK);
        EXPECT_EQ(readAll(path), expected);
        EXPECT_EQ(QFile::permissions(path), mode);
        EXPECT_FALSE(leftOver(path, "-zvnnew"));
        EXPECT_EQ(leftOver(path, "-zvnplain"), c.settleLater);
        if (c.settleLater) {
            EXPECT_EQ(readAll(path + "-zvnplain"), plain);
            expectRowsIntact(kKey, c.rows); // another opener meanwhile
            EXPECT_TRUE(zvn::sql::recoverInterruptedRekey(QFile::encodeName(path).constData()));
            EXPECT_EQ(readAll(path), expected);
            EXPECT_TRUE(leftOver(path, "-zvnplain"));
            ASSERT_EQ(settleEncipherment(QFile::encodeName(path).constData()), SQLITE_OK);
            EXPECT_FALSE(leftOver(path, "-zvnplain"));
        }
        expectRowsIntact(kKey, c.rows);
        EXPECT_EQ(readAll(path), expected);
    }
}

// A write before the sync syncs first: nothing written can be undone by
// putting the plain file back.
TEST_F(CipherVfs, FirstWriteAfterOnePassEnciphermentSyncsFirst)
{
    makePlainDatabase(path, 300);
    ASSERT_EQ(encipherInOnePass(path, true), SQLITE_OK);
    ASSERT_TRUE(leftOver(path, "-zvnplain"));
    sqlite3* db = openCipher(path, kKey);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 300);
    EXPECT_TRUE(leftOver(path, "-zvnplain")); // reading leaves it
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO dtProperties VALUES('a', 'b')", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(leftOver(path, "-zvnplain"));
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    EXPECT_EQ(settleEncipherment(QFile::encodeName(path).constData()), SQLITE_OK);
    expectRowsIntact(kKey, 300);
    db = openCipher(path, kKey);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM dtProperties"), 1);
    sqlite3_close(db);
}

// A process that dies while it writes the enciphered copy, or after the
// rename but before the sync: the next opener finds the plain file, whole.
TEST_F(CipherVfs, CrashDuringOnePassEnciphermentLeavesThePlainFile)
{
    makePlainDatabase(path, 12000);
    const QByteArray plain = readAll(path);
    // Written 64 KiB a call; 0: after the rename, with the sync left for later.
    const int writes = (plain.size() + 65535) / 65536;
    ASSERT_GE(writes, 3);
    for (int dieAt : {1, writes / 2, writes, 0}) {
        SCOPED_TRACE(dieAt);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (dieAt > 0)
                faultvfs::arm(faultvfs::Fault::Crash, dieAt, faultvfs::Target::MainDatabase);
            const int rc = encipherInOnePass(path, true);
            _exit(dieAt == 0 && rc == SQLITE_OK ? 42 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 42);
        if (dieAt > 0) {
            EXPECT_EQ(readAll(path), plain);
            EXPECT_TRUE(leftOver(path, "-zvnnew"));
        } else {
            EXPECT_NE(readAll(path), plain);
            EXPECT_EQ(readAll(path + "-zvnplain"), plain);
        }

        EXPECT_TRUE(zvn::sql::recoverInterruptedRekey(QFile::encodeName(path).constData()));
        EXPECT_EQ(readAll(path), plain);
        EXPECT_FALSE(leftOver(path, "-zvnnew"));
        EXPECT_FALSE(leftOver(path, "-zvnplain"));
        expectRowsIntact(QByteArray(), 12000);
    }
}

// The package installer over real packages in a throw-away program folder:
// the commands, the blocks that apply, failures, SQL on an enciphered
// database and cancels.
#include "protoutil.h"

#include "packagetools.h"

#include "storage/db/database.h"
#include "storage/sql/sqlitedriver.h"
#include "updater/install/updateinstaller.h"
#include "updater/package/updatepackage.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* const Block = "<update version='1.2.4' softwareID='net.example.zvn'>";

class Installer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(dir.isValid());
        log.reset(new LogFile(dir.filePath("ZVNU.log")));
        settings = Ref<UpdateSettings>(new UpdateSettings);
        settings->appDir = dir.filePath("app");
        settings->downloadsDir = "downloads";
        settings->tempDir = "temp";
        settings->softwareID = "net.example.zvn";
        settings->updatableDatabases = QStringList{"data/6.bin"};
        update = Ref<Update>(new Update);
        update->settings = settings;
        update->version = Version(1, 2, 4);
        update->packageFileName = "pkg-1.2.4.rxz";
        update->downloaded = true;
        progress = new OperationProgress;
        QObject::connect(progress.data(), &OperationProgress::descAdded, [this](const QString& t) { window += t; });
        QObject::connect(progress.data(), &OperationProgress::progressUpdate, [this](qint32 p, const QString& t) {
            if (t == "Executing statements")
                sqlProgress << p;
        });
        ASSERT_TRUE(QDir().mkpath(app("downloads")));
    }
    void TearDown() override { delete progress.data(); }

    QString app(const QString& rel) const { return settings->appDir + "/" + rel; }
    QString packagePath() const { return app("downloads/" + update->packageFileName); }

    // index.xml (plain text here) and payload files under the package folder.
    void makePackage(const QByteArray& index, QMap<QString, QByteArray> payload = {})
    {
        QMap<QString, QByteArray> files;
        files.insert("pkg-1.2.4/index.xml", scramble(index, packageKey()));
        for (auto it = payload.constBegin(); it != payload.constEnd(); ++it)
            files.insert("pkg-1.2.4/" + it.key(), it.value());
        ASSERT_TRUE(buildArchive(packagePath(), files));
        update->chunkTable = chunkTableOf(fileBytes(packagePath()));
    }

    Result install() { return UpdateInstaller::install(update, progress); }

    void makeDatabase()
    {
        zvn::sql::registerSqliteDriver();
        ASSERT_TRUE(QDir().mkpath(app("data")));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("XQSQLITE", "fixture");
            db.setDatabaseName(app("data/6.bin"));
            ASSERT_TRUE(db.open(QString(), zvn::Database::key()));
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("create table t (x integer)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("fixture");
        ASSERT_FALSE(fileBytes(app("data/6.bin")).startsWith("SQLite format 3"));
    }

    QList<int> rows()
    {
        QList<int> out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("XQSQLITE", "check");
            db.setDatabaseName(app("data/6.bin"));
            EXPECT_TRUE(db.open(QString(), zvn::Database::key()));
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec("select x from t order by rowid"));
            while (q.next())
                out << q.value(0).toInt();
            db.close();
        }
        QSqlDatabase::removeDatabase("check");
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<LogFile> log;
    Ref<UpdateSettings> settings;
    Ref<Update> update;
    QPointer<OperationProgress> progress;
    QString window;
    QList<int> sqlProgress;
};

TEST_F(Installer, CommandsOfEveryApplyingBlockInOrder)
{
    ASSERT_TRUE(putFile(app("bin/tool"), "old tool"));
    QFile::setPermissions(app("bin/tool"), QFile::ReadOwner | QFile::ExeOwner); // read-only, executable
    ASSERT_TRUE(putFile(app("bin/run.sh"), "#!/bin/sh"));
    QFile::setPermissions(app("bin/run.sh"), QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(putFile(app("res/old.png"), "old"));
    ASSERT_TRUE(putFile(app("gone/x.txt"), "x"));
    ASSERT_TRUE(putFile(app("remove.txt"), "x"));
    ASSERT_TRUE(putFile(app("keep.txt"), "x"));

    makePackage(QByteArray("<updateSet>") + Block
                    + "<replace-file path='bin/tool' isExe='TRUE'/>"
                      "<!-- skipped -->"
                      "<replace-file path='new/sub/a.txt'/>"
                      "<delete-file path='missing.txt'/>"
                      "<delete-file path='remove.txt'/>"
                      "<unknown path='keep.txt'/>"
                      "<run-file path='setup-a.exe'/>"
                      "</update>"
                      "<update version='2.0.0' softwareID='net.example.zvn'><delete-file path='keep.txt'/></update>"
                      "<update version='1.2.4' softwareID='net.example.zvn'><!-- first --><delete-file "
                      "path='keep.txt'/></update>"
                    + Block
                    + "<replace-folder path='res'/>"
                      "<delete-folder path='gone'/>"
                      "<delete-folder path='never-there'/>"
                      "<setExe path='bin/run.sh'/>"
                      "<run-file path='setup-b.exe'/>"
                      "</update></updateSet>",
                {{"bin/tool", "new tool"}, {"new/sub/a.txt", "a"}, {"res/new.png", "new"}, {"res/deep/d.txt", "d"}});

    const Result r = install();
    EXPECT_FALSE(r.isError) << r.message.toStdString();
    EXPECT_TRUE(window.contains("تم تركيب التحديث بنجاح."));
    EXPECT_EQ(fileBytes(app("bin/tool")), QByteArray("new tool"));
    const QFile::Permissions tool = QFile::permissions(app("bin/tool"));
    EXPECT_TRUE(tool & QFile::ExeOwner);
    EXPECT_TRUE(tool & QFile::WriteOwner);
    EXPECT_FALSE(tool & QFile::WriteOther);
    EXPECT_EQ(fileBytes(app("new/sub/a.txt")), QByteArray("a"));
    EXPECT_FALSE(QFile::exists(app("remove.txt")));
    EXPECT_TRUE(QFile::exists(app("keep.txt")));
    EXPECT_FALSE(QFile::exists(app("res/old.png")));
    EXPECT_EQ(fileBytes(app("res/new.png")), QByteArray("new"));
    EXPECT_EQ(fileBytes(app("res/deep/d.txt")), QByteArray("d"));
    EXPECT_FALSE(QFileInfo::exists(app("gone")));
    EXPECT_TRUE(QFile::permissions(app("bin/run.sh")) & QFile::ReadOther);
    EXPECT_TRUE(QFile::permissions(app("bin/run.sh")) & QFile::ExeOwner);
    EXPECT_EQ(fileBytes(app("zvnc-efn")), app("setup-b.exe").toUtf8());
    EXPECT_TRUE(update->runFileAfterExit);
    EXPECT_FALSE(QFileInfo::exists(app("temp/pkg-1.2.4")));
    EXPECT_TRUE(QFile::exists(packagePath()));
}

TEST_F(Installer, NothingAppliesNothingChanges)
{
    ASSERT_TRUE(putFile(app("keep.txt"), "x"));
    makePackage("<updateSet><update version='1.02.4' softwareID='net.example.zvn'><delete-file path='keep.txt'/>"
                "</update><update version='1.2.4' softwareID='other'><delete-file path='keep.txt'/></update>"
                "</updateSet>");
    EXPECT_FALSE(install().isError);
    EXPECT_TRUE(QFile::exists(app("keep.txt")));
    EXPECT_TRUE(window.contains("تم تركيب التحديث بنجاح."));
    EXPECT_FALSE(update->runFileAfterExit);
}

TEST_F(Installer, PackageProblems)
{
    update->downloaded = false;
    EXPECT_EQ(install().message, QString("update package doesn't exist"));
    EXPECT_FALSE(QFileInfo::exists(app("temp")));
    update->downloaded = true;

    EXPECT_EQ(install().message, QString("update package is corrupted.")); // no package file

    // Not an archive, so it carries no signature: refused before extraction.
    ASSERT_TRUE(putFile(packagePath(), "not an archive"));
    update->chunkTable = chunkTableOf("not an archive");
    EXPECT_EQ(install().message, QString("update package is corrupted."));
    EXPECT_FALSE(QFileInfo::exists(app("temp/pkg-1.2.4")));

    ASSERT_TRUE(buildArchive(packagePath(), {{"pkg-1.2.4/other.txt", "x"}}));
    update->chunkTable = chunkTableOf(fileBytes(packagePath()));
    EXPECT_EQ(install().message, QString("failed to open update package"));
    EXPECT_TRUE(log->text().contains("[UpdateInstaller::install] failed to open index.xml file."));

    makePackage("<updateSet><unclosed></updateSet>");
    EXPECT_EQ(install().message, QString("invalid xml format."));
    makePackage("<updateSet2/>");
    EXPECT_EQ(install().message, QString("invalid xml format."));
    EXPECT_FALSE(QFileInfo::exists(app("temp/pkg-1.2.4")));
}

TEST_F(Installer, FirstFailingCommandEndsTheInstallation)
{
    struct Case {
        QByteArray command;
        const char* message;
        const char* logged;
    };
    const Case cases[] = {
        {"<setExe path='missing.sh'/>", "File system error when installing update.",
         "[UpdateInstaller::install] Failed to set Exe permission: missing.sh"},
        {"<replace-file path='not-in-package.txt'/>", "File system error when installing update.",
         "[UpdateInstaller::install] failed to replace file not-in-package.txt"},
        // Paths from a package never leave the program folder.
        {"<replace-file path='../outside.txt'/>", "File system error when installing update.",
         "failed to replace file ../outside.txt"},
        {"<delete-folder path=''/>", "File system error when installing update.", "Failed to delete-folder: "},
        {"<replace-folder path='/tmp'/>", "File system error when installing update.",
         "Failed to replace-folder: /tmp"},
        {"<delete-file path='sub/../../keep.txt'/>", "File system error when installing update.",
         "Failed to delete-file: sub/../../keep.txt"},
        {"<run-file path='../../bin/sh'/>", "Failed to run specified executable file.",
         "Failed to run-file: ../../bin/sh"},
    };
    ASSERT_TRUE(putFile(dir.filePath("keep.txt"), "outside the program folder"));
    for (const Case& c : cases) {
        ASSERT_TRUE(putFile(app("after.txt"), "x"));
        makePackage(QByteArray("<updateSet>") + Block + c.command
                    + "<delete-file path='after.txt'/></update></updateSet>");
        const Result r = install();
        EXPECT_TRUE(r.isError) << c.command.constData();
        EXPECT_EQ(r.message, QString(c.message)) << c.command.constData();
        EXPECT_TRUE(log->text().contains(c.logged)) << c.logged;
        EXPECT_TRUE(QFile::exists(app("after.txt"))) << "later command ran after " << c.command.constData();
        EXPECT_FALSE(QFileInfo::exists(app("temp/pkg-1.2.4")));
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("keep.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("outside.txt")));
    EXPECT_FALSE(QFile::exists(app("outside.txt")));
    EXPECT_TRUE(QDir(settings->appDir).exists());
}

TEST_F(Installer, SqlRunsInOneTransactionOnTheEncipheredDatabase)
{
    makeDatabase();
    makePackage(QByteArray("<updateSet>") + Block
                + "<SQLite database='data/6.bin'><sql-stmt>insert into t values (1)</sql-stmt>"
                  "<sql-stmt>insert into t values (2)</sql-stmt><other/><sql-stmt/>"
                  "<sql-stmt>insert into t values (3)</sql-stmt></SQLite></update></updateSet>");
    EXPECT_FALSE(install().isError);
    EXPECT_EQ(rows(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(sqlProgress, (QList<int>{25, 50, 75}));
    const QString text = log->text();
    EXPECT_TRUE(text.contains("[UpdateInstaller::install] <Sqlite> tag should contain only <sql-stmt> tags"));
    EXPECT_TRUE(text.contains("Database:data/6.bin,\tExternal-file:,\tStatements-count:3."));
    EXPECT_TRUE(text.contains("[UpdateInstaller::processSQLiteCommand] Changes commited"));
    EXPECT_FALSE(QSqlDatabase::contains("UPDATEDB"));
}

// A retried install (after a kill or a failure that the restore could not
// undo in an excluded database) meets its own mark: it neither fails on the
// table it created nor inserts twice. Another package's SQL still runs.
TEST_F(Installer, SqlOfAPackageRunsOnceWhateverTheRetries)
{
    makeDatabase();
    const QByteArray sql = "<SQLite database='data/6.bin'><sql-stmt>create table update_note (n text)</sql-stmt>"
                           "<sql-stmt>insert into t values (7)</sql-stmt></SQLite>"
                           "<SQLite database='data/6.bin'><sql-stmt>insert into t values (8)</sql-stmt></SQLite>";
    makePackage(QByteArray("<updateSet>") + Block + sql + "</update></updateSet>");
    EXPECT_FALSE(install().isError);
    EXPECT_EQ(rows(), (QList<int>{7, 8}));
    for (int retry = 0; retry < 2; ++retry) {
        const Result again = install();
        EXPECT_FALSE(again.isError) << again.message.toStdString();
    }
    EXPECT_EQ(rows(), (QList<int>{7, 8}));
    EXPECT_TRUE(log->text().contains("already applied: net.example.zvn 1.2.4 sql 1"));
    EXPECT_TRUE(log->text().contains("already applied: net.example.zvn 1.2.4 sql 2"));

    // The next version's statements are its own.
    update->version = Version(1, 2, 5);
    QByteArray next = QByteArray("<updateSet>") + Block
                      + "<SQLite database='data/6.bin'><sql-stmt>insert into t values (9)"
                        "</sql-stmt></SQLite></update></updateSet>";
    next.replace("version='1.2.4'", "version='1.2.5'");
    makePackage(next);
    EXPECT_FALSE(install().isError);
    EXPECT_EQ(rows(), (QList<int>{7, 8, 9}));
}

TEST_F(Installer, SqlFailuresRollBack)
{
    makeDatabase();
    struct Case {
        QByteArray command;
        const char* logged;
    };
    const Case cases[] = {
        {"<SQLite database='data/6.bin'><sql-stmt>insert into t values (1)</sql-stmt>"
         "<sql-stmt>insert into missing values (2)</sql-stmt></SQLite>",
         "Failed to execute query: insert into missing values (2)\r\n"},
        {"<SQLite database='data/other.bin'><sql-stmt>insert into t values (1)</sql-stmt></SQLite>",
         "[UpdateInstaller::processSQLiteCommand] database name not specified"},
        {"<SQLite database='data/6.bin' sql-file='absent.xml'/>",
         "[UpdateInstaller::install] failed to read external SQLite statements file."},
        {"<SQLite database='data/6.bin' sql-file='../../data/6.bin'/>",
         "[UpdateInstaller::install] failed to read external SQLite statements file."},
    };
    for (const Case& c : cases) {
        makePackage(QByteArray("<updateSet>") + Block + c.command + "</update></updateSet>");
        const Result r = install();
        EXPECT_EQ(r.message, QString("Database error when installing update.")) << c.command.constData();
        EXPECT_TRUE(log->text().contains(c.logged)) << c.logged;
        EXPECT_TRUE(rows().isEmpty()) << c.command.constData();
        EXPECT_FALSE(QSqlDatabase::contains("UPDATEDB"));
    }
    EXPECT_TRUE(log->text().contains("failed to execute SQLite statements. database:data/6.bin"));
}

TEST_F(Installer, SqlFromAnExternalFileAndWithoutStatements)
{
    makeDatabase();
    const QByteArray sqlFile = "<Sqlite><sql-stmt>insert into t values (7)</sql-stmt><x/>"
                               "<sql-stmt>insert into t values (8)</sql-stmt></Sqlite>";
    makePackage(QByteArray("<updateSet>") + Block
                    + "<SQLite database='data/6.bin' sql-file='sql/one.xml'>"
                      "<sql-stmt>insert into t values (99)</sql-stmt></SQLite>"
                      "<SQLite database='data/6.bin'/></update></updateSet>",
                {{"sql/one.xml", scramble(sqlFile, packageKey())}});
    EXPECT_FALSE(install().isError);
    EXPECT_EQ(rows(), (QList<int>{7, 8}));
    EXPECT_TRUE(log->text().contains("[UpdateInstaller::readExternalSQLiteStatmentsFile] <Sqlite> tag should"));
    EXPECT_EQ(log->text().count("Changes commited"), 2);
}

TEST_F(Installer, Cancels)
{
    ASSERT_TRUE(putFile(app("keep.txt"), "x"));
    makePackage(QByteArray("<updateSet>") + Block + "<delete-file path='keep.txt'/></update></updateSet>");
    progress->requestCancel();
    Result r = install();
    EXPECT_FALSE(r.isError);
    EXPECT_TRUE(window.contains("تم إلغاء التركيب."));
    EXPECT_TRUE(QFile::exists(app("keep.txt")));
    EXPECT_FALSE(QFileInfo::exists(app("temp/pkg-1.2.4")));

    // A cancel during the SQL rolls it back and stops before the next command.
    delete progress.data();
    progress = new OperationProgress;
    QObject::connect(progress.data(), &OperationProgress::progressUpdate, [this](qint32, const QString& t) {
        if (t == "Executing statements")
            progress->requestCancel();
    });
    QObject::connect(progress.data(), &OperationProgress::descAdded, [this](const QString& t) { window += t; });
    makeDatabase();
    makePackage(QByteArray("<updateSet>") + Block
                + "<SQLite database='data/6.bin'><sql-stmt>insert into t values (1)</sql-stmt></SQLite>"
                  "<delete-file path='keep.txt'/></update></updateSet>");
    window.clear();
    r = install();
    EXPECT_FALSE(r.isError);
    EXPECT_TRUE(progress->isCancelled());
    EXPECT_TRUE(window.contains("تم إلغاء التحديث."));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(QFile::exists(app("keep.txt")));
    EXPECT_TRUE(log->text().contains("execution canceled by user."));
}

QMap<QString, QString> treeOf(const QString& root)
{
    return testpackage::listing(root);
}

TEST_F(Installer, OnlyPackagesSignedWithTheReleaseKeyRun)
{
    ASSERT_TRUE(putFile(app("keep.txt"), "x"));
    const QByteArray index = scramble(QByteArray("<updateSet>") + Block
                                          + "<replace-file path='new.txt'/><delete-file path='keep.txt'/>"
                                            "<run-file path='new.txt'/></update></updateSet>",
                                      packageKey());
    const QMap<QString, QByteArray> files{{"pkg-1.2.4/index.xml", index}, {"pkg-1.2.4/new.txt", "new"}};
    struct Case {
        const char* name;
        QByteArray seed;
        bool flip;
    };
    const Case cases[] = {
        {"unsigned", QByteArray(), false},
        {"another key", testpackage::otherSeed(), false},
        {"one flipped byte", testpackage::testSeed(), true},
    };
    const QMap<QString, QString> before = treeOf(settings->appDir);
    for (const Case& c : cases) {
        ASSERT_TRUE(testpackage::build(packagePath(), files, c.seed)) << c.name;
        if (c.flip) {
            // The server's chunk table matches the altered bytes: only the signature can tell.
            QByteArray bytes = fileBytes(packagePath());
            bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x20);
            ASSERT_TRUE(putFile(packagePath(), bytes));
        }
        update->chunkTable = chunkTableOf(fileBytes(packagePath()));
        window.clear();
        const Result r = install();
        EXPECT_TRUE(r.isError) << c.name;
        EXPECT_EQ(r.message, QString("update package is corrupted.")) << c.name;
        EXPECT_TRUE(window.contains("فشلت عملية فحص ملف التحديث.")) << c.name;
        EXPECT_FALSE(window.contains("تنفيذ إجراءات التحديث")) << c.name;
        EXPECT_FALSE(update->runFileAfterExit);
        QMap<QString, QString> after = treeOf(settings->appDir);
        after.remove("temp");
        QMap<QString, QString> expected = before;
        expected.insert(QStringLiteral("downloads/") + update->packageFileName,
                        after.value(QStringLiteral("downloads/") + update->packageFileName));
        expected.remove("temp");
        EXPECT_EQ(after, expected) << c.name;
    }

    ASSERT_TRUE(testpackage::build(packagePath(), files));
    update->chunkTable = chunkTableOf(fileBytes(packagePath()));
    EXPECT_FALSE(install().isError);
    EXPECT_EQ(fileBytes(app("new.txt")), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(app("keep.txt")));
    EXPECT_TRUE(update->runFileAfterExit);
}

// A sandbox around the program folder: nothing a package does lands there.
TEST_F(Installer, NothingIsWrittenOutsideTheProgramFolder)
{
    makeDatabase();
    const QString outside = dir.filePath("outside");
    ASSERT_TRUE(putFile(outside + "/target.txt", "outside"));
    ASSERT_TRUE(QFile::link(outside + "/target.txt", app("linked.txt")));
    ASSERT_TRUE(QFile::link(outside, app("linkdir")));
    ASSERT_TRUE(putFile(app("exe.sh"), "#!/bin/sh"));
    ASSERT_TRUE(QFile::link(outside + "/target.txt", app("exe-link")));
    const QMap<QString, QString> sandbox = treeOf(outside);
    const QByteArray attached = dir.filePath("attached.db").toUtf8();
    const QByteArray vacuumed = dir.filePath("vacuumed.db").toUtf8();

    struct Case {
        const char* name;
        QByteArray command;
        QString message;
        const char* logged;
    };
    const QString fsError = "File system error when installing update.";
    const QString dbError = "Database error when installing update.";
    const Case cases[] = {
        {"attach",
         "<SQLite database='data/6.bin'><sql-stmt>ATTACH DATABASE '" + attached
             + "' AS x</sql-stmt><sql-stmt>CREATE TABLE x.t (a)</sql-stmt></SQLite>",
         dbError, "Failed to execute query: ATTACH DATABASE"},
        {"vacuum into", "<SQLite database='data/6.bin'><sql-stmt>VACUUM INTO '" + vacuumed + "'</sql-stmt></SQLite>",
         dbError, "Failed to execute query: VACUUM INTO"},
        {"replace through a file link", "<replace-file path='linked.txt'/>", fsError,
         "failed to replace file linked.txt"},
        {"replace through a folder link", "<replace-file path='linkdir/target.txt'/>", fsError,
         "failed to replace file linkdir/target.txt"},
        {"new file through a folder link", "<replace-file path='linkdir/new.txt'/>", fsError,
         "failed to replace file linkdir/new.txt"},
        {"delete through a folder link", "<delete-file path='linkdir/target.txt'/>", fsError,
         "Failed to delete-file: linkdir/target.txt"},
        {"setExe through a link", "<setExe path='exe-link'/>", fsError, "Failed to set Exe permission: exe-link"},
        {"replace a folder through a link", "<replace-folder path='linkdir'/>", fsError,
         "Failed to replace-folder: linkdir"},
    };
    for (const Case& c : cases) {
        makePackage(QByteArray("<updateSet>") + Block + c.command + "</update></updateSet>",
                    {{"linked.txt", "package"}, {"linkdir/target.txt", "package"}, {"linkdir/new.txt", "package"}});
        const Result r = install();
        EXPECT_TRUE(r.isError) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_TRUE(log->text().contains(c.logged)) << c.logged;
        EXPECT_EQ(treeOf(outside), sandbox) << c.name;
        EXPECT_EQ(fileBytes(outside + "/target.txt"), QByteArray("outside")) << c.name;
    }
    EXPECT_FALSE(QFile::exists(QString::fromUtf8(attached)));
    EXPECT_FALSE(QFile::exists(QString::fromUtf8(vacuumed)));
    EXPECT_TRUE(QFileInfo(app("linkdir")).isSymLink());
    // The program's own database still takes its SQL.
    makePackage(QByteArray("<updateSet>") + Block
                + "<SQLite database='data/6.bin'><sql-stmt>insert into t values (5)</sql-stmt></SQLite></update>"
                  "</updateSet>");
    EXPECT_FALSE(install().isError);
    EXPECT_EQ(rows(), QList<int>{5});
}

TEST(InstallerPaths, StayInsideTheirFolder)
{
    struct Case {
        const char* relative;
        const char* expected;
    };
    const Case cases[] = {
        {"a/b.txt", "/base/a/b.txt"},
        {"a\\b.txt", "/base/a/b.txt"},
        {"./a", "/base/a"},
        {"../x", ""},
        {"a/../../x", ""},
        {"a/../b", ""},
        {"/etc/passwd", ""},
        {"C:/x", ""},
        {"", ""},
        {".", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateInstaller::pathInside("/base", c.relative), QString(c.expected)) << c.relative;
}

} // namespace

// Whole update runs of the real Updater (probe, list, download, backup,
// installer, restore) against the local update server turned hostile: it
// under-delivers, stalls, serves unsigned or foreign packages, or the user
// cancels at some phase. Every run must end, and the program folder must
// come out as it went in unless a signed package installed.
#include "updater/run/updater.h"

#include "core/log.h"
#include "tests/testutil/testdata.h"
#include "packageservice.h"
#include "packagetools.h"
#include "updater/download/safefile.h"
#include "updater/package/updatepackage.h"
#include "updater/protocol/trans.h"
#include "updateserver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

#include <sys/resource.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

void ensureApp()
{
    testutil::coreApplication();
}

using testutil::putFile;

// A missing file reads as a marker, never as an empty one.
QByteArray fileBytes(const QString& path)
{
    return testutil::fileBytes(path, "<missing>");
}

// The real run, with a request time-out short enough for a test.
class RealUpdater : public Updater {
public:
    RealUpdater(Ref<UpdateSettings> s, int timeoutMs, const TransLimits& limits) : Updater(s, nullptr)
    {
        trans->setRequestTimeout(timeoutMs);
        trans->setLimits(limits);
    }
};

// Peak resident size of this process so far, in kB.
long peakKb()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

class HostileServerRun : public ::testing::Test {
public:
    void cancelNow()
    {
        if (progressNow)
            progressNow->requestCancel();
    }

protected:
    void SetUp() override
    {
        ensureApp();
        testpackage::useTestKey();
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        ASSERT_TRUE(root.isValid());
        setLogFilePath(root.filePath("ZVNU.log"));
        appDir = root.filePath("prog");
        // A program folder with what an update can disturb: modes, a
        // private folder, an executable, a relative link.
        ASSERT_TRUE(putFile(appDir + "/a.txt", "original a"));
        ASSERT_TRUE(putFile(appDir + "/sub/b.txt", "original b"));
        ASSERT_TRUE(putFile(appDir + "/bin/run.sh", "#!/bin/sh\necho run\n"));
        ASSERT_TRUE(QFile::setPermissions(
            appDir + "/bin/run.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                        | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup));
        ASSERT_TRUE(putFile(appDir + "/private/notes.txt", "mine"));
        ASSERT_TRUE(QFile::setPermissions(appDir + "/private", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                   | QFile::ReadUser | QFile::WriteUser
                                                                   | QFile::ExeUser));
        ASSERT_TRUE(QFile::link("bin/run.sh", appDir + "/current"));
        // Hidden entries and a group-writable mode, which a restore must keep too.
        ASSERT_TRUE(putFile(appDir + "/.settings", "hidden original"));
        ASSERT_TRUE(putFile(appDir + "/shared.txt", "group writable"));
        ASSERT_EQ(::chmod(QFile::encodeName(appDir + "/shared.txt").constData(), 0664), 0);
        ASSERT_TRUE(putFile(root.filePath("outside/keep.txt"), "outside"));

        ASSERT_TRUE(server.listen());
        qputenv("ZVN_UPDATE_BASE", server.baseAddress().toUtf8());
        settings = Ref<UpdateSettings>(new UpdateSettings);
        settings->appDir = appDir;
        settings->backupDir = "backup";
        settings->tempDir = "temp";
        settings->downloadsDir = "downloads";
        settings->backupExclusions = QStringList{"backup", "temp", "downloads"};
        settings->version = Version(1, 0, 0);
        settings->softwareID = "net.example.zvn";
        settings->updateUrl = server.baseAddress() + "/update.aspx";
        settings->updatableDatabases = QStringList{"data/6.bin"};
        before = folder();
        sandbox = testpackage::listing(root.path(), {"prog", "ZVNU.log"});
    }
    void TearDown() override
    {
        qunsetenv("ZVN_UPDATE_BASE");
        QDir::setCurrent(QDir::tempPath());
    }

    // The program folder without the updater's own working folders.
    QMap<QString, QString> folder() const { return testpackage::listing(appDir, {"backup", "temp", "downloads"}); }

    // A signed (unless seed is empty) package of one instruction block.
    PackageService::Package package(const QByteArray& commands, const QMap<QString, QByteArray>& payload = {},
                                    const QByteArray& seed = testpackage::testSeed(),
                                    const QByteArray& version = "1.0.1")
    {
        QMap<QString, QByteArray> files;
        const QByteArray block = "<update version='" + version + "' softwareID='net.example.zvn'>";
        const QString folder = "pkg-" + QString::fromLatin1(version);
        files.insert(folder + "/index.xml",
                     testpackage::scramble(QByteArray("<updateSet>") + block + commands + "</update></updateSet>",
                                           packageKey()));
        for (auto it = payload.constBegin(); it != payload.constEnd(); ++it)
            files.insert(folder + "/" + it.key(), it.value());
        const QString path = workshop.filePath(folder + ".rxz");
        EXPECT_TRUE(testpackage::build(path, files, seed));
        PackageService::Package p;
        p.version = QString::fromLatin1(version);
        p.name = (folder + ".rxz").toLatin1();
        p.bytes = fileBytes(path);
        return p;
    }

    // One whole run; false when it did not end in time.
    bool run(int timeoutMs = 1500, const std::function<void(const QString&)>& onLine = {})
    {
        OperationProgress progress;
        progressNow = &progress;
        QObject::connect(&progress, &OperationProgress::descAdded, [&](const QString& t) {
            desc += t;
            if (onLine)
                onLine(t);
        });
        RealUpdater updater(settings, timeoutMs, limits);
        QObject::connect(&updater, &Updater::updateFinished, [&](const UpdateResult& r) { finished.append(r); });
        updater.startSoftwareUpdate(&progress);
        QElapsedTimer t;
        t.start();
        while (finished.isEmpty() && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        progressNow = nullptr;
        return finished.size() == 1;
    }
    QTemporaryDir root;     // the sandbox around the program folder
    QTemporaryDir workshop; // where the packages are made
    QString appDir;
    UpdateServer server;
    PackageService service{server};
    Ref<UpdateSettings> settings;
    QMap<QString, QString> before;
    QMap<QString, QString> sandbox;
    QList<UpdateResult> finished;
    QString desc;
    OperationProgress* progressNow = nullptr;
    TransLimits limits;
};

// A server that under-delivers or stalls: the run ends with the protocol's
// texts after a few requests, and the folder is as it was.
TEST_F(HostileServerRun, UnderDeliveringOrStalledServersEndTheRun)
{
    struct Case {
        const char* name;
        qint64 extraAnnounced; // announced beyond the real size
        std::function<void(const QString&, qint32, int, UpdateServer::Response&)> tamper;
        const char* message;
        const char* line;
    };
    const Case cases[] = {
        {"announced size above the bytes served", 5000, nullptr, "chunk replies bring no data",
         "فشلت عملية التحميل نتيجة خطأ فى البيانات المحملة من الخادم."},
        {"every chunk reply empty", 0,
         [](const QString& c, qint32, int, UpdateServer::Response& r) {
             if (c == "GetUpdatePackage")
                 r.body = PackageService::status() + PackageService::md5Frame(QByteArray());
         },
         "chunk replies bring no data", "فشلت عملية التحميل نتيجة خطأ فى البيانات المحملة من الخادم."},
        {"stalled chunk reply", 0,
         [](const QString& c, qint32, int, UpdateServer::Response& r) { r.hang = c == "GetUpdatePackage"; },
         "error in connection", "فشلت عملية التحميل لخطأ فى الاتصال بالخادم"},
        {"stalled description", 0,
         [](const QString& c, qint32, int, UpdateServer::Response& r) { r.hang = c == "UpdateFile"; },
         "connection error.", "فشلت عملية التحميل نتيجة خطأ فى الاتصال."},
        {"stalled list", 0, [](const QString& c, qint32, int, UpdateServer::Response& r) { r.hang = c == "AvailList"; },
         "failed to retrieve available updates from the server.",
         "فشلت عملية تحميل التحديثات المتوفرة نتيجة خطأ فى الاتصال !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finished.clear();
        desc.clear();
        service.commands.clear();
        QDir(appDir + "/downloads").removeRecursively();
        PackageService::Package p = package("<replace-file path='a.txt'/>", {{"a.txt", "updated a"}});
        p.announcedSize = p.bytes.size() + c.extraAnnounced;
        service.setPackages({p});
        service.tamper = c.tamper;
        ASSERT_TRUE(run());
        const UpdateResult& r = finished.first();
        EXPECT_TRUE(r.result.isError);
        EXPECT_FALSE(r.canceled);
        EXPECT_EQ(r.result.message, QString(c.message));
        EXPECT_TRUE(desc.contains(QString::fromUtf8(c.line)));
        EXPECT_TRUE(desc.endsWith(QStringLiteral("فشلت عملية التحديث.\r\n")));
        EXPECT_LE(service.count("GetUpdatePackage"), TransEmptyChunkLimit + 1);
        EXPECT_EQ(folder(), before);
        EXPECT_EQ(settings->version, Version(1, 0, 0));
    }
}

// Replies that never end, drip, or come in crumbs: each ends the run with
// its own error long before any time-out, the huge one refused as it
// arrives, and the next run resumes from what was proven. The limits are
// small so the cases stay quick; the default ones differ only in size.
TEST_F(HostileServerRun, UnboundedRepliesEndTheRunWithTheirOwnError)
{
    // Random bytes: the package needs several chunks of the small size.
    QByteArray big(48 * 1024, Qt::Uninitialized);
    QRandomGenerator random(39);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(random.bounded(256));
    const PackageService::Package good =
        package("<replace-file path='a.txt'/>", {{"a.txt", "updated a"}, {"big.bin", big}});
    struct Case {
        const char* name;
        TransLimits limits;
        std::function<void(const QByteArray&, qint32, UpdateServer::Response&)> reply;
        const char* message;
        const char* line;
    };
    TransLimits small;
    small.chunkSize = 16 * 1024;
    small.rateWindowMs = 300;
    small.minBytesPerWindow = 512;
    small.deadlineMs = 5000;
    TransLimits patient = small;
    patient.minBytesPerWindow = 1;
    patient.deadlineMs = 800;
    const Case cases[] = {
        {"a 1 GB chunk reply", small,
         [](const QByteArray&, qint32, UpdateServer::Response& r) {
             r.body = PackageService::status();
             r.streamBytes = qint64(1) << 30;
         },
         "reply larger than asked", "فشلت عملية التحميل: أرسل الخادم بيانات أكثر من المطلوبة."},
        {"a byte at a time", small,
         [](const QByteArray&, qint32, UpdateServer::Response& r) {
             r.body = PackageService::status();
             r.streamBytes = 100000;
             r.dripMs = 40;
         },
         "transfer slower than the minimum rate", "فشلت عملية التحميل: سرعة النقل أقل من الحد الأدنى."},
        {"a drip that beats the rate but not the deadline", patient,
         [](const QByteArray&, qint32, UpdateServer::Response& r) {
             r.body = PackageService::status();
             r.streamBytes = 100000;
             r.dripMs = 20;
         },
         "request deadline passed", "فشلت عملية التحميل: انقضت المهلة المحددة للطلب."},
        {"1-byte chunks", small,
         [](const QByteArray& bytes, qint32 offset, UpdateServer::Response& r) {
             r.body = PackageService::status() + PackageService::md5Frame(bytes.mid(offset, 1));
         },
         "too many chunk requests", "فشلت عملية التحميل: تجاوز عدد الطلبات الحد المسموح به."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finished.clear();
        desc.clear();
        service.commands.clear();
        service.chunkOffsets.clear();
        QDir(appDir + "/downloads").removeRecursively();
        service.setPackages({good});
        const QByteArray bytes = good.bytes;
        service.tamper = [&c, bytes](const QString& command, qint32 offset, int, UpdateServer::Response& r) {
            if (command == "GetUpdatePackage")
                c.reply(bytes, offset, r);
        };
        limits = c.limits;
        const qint64 streamedBefore = server.streamedBytes();
        const long peakBefore = peakKb();
        ASSERT_TRUE(run(60000));
        const UpdateResult& r = finished.first();
        EXPECT_TRUE(r.result.isError);
        EXPECT_EQ(r.result.message, QString(c.message));
        EXPECT_TRUE(desc.contains(QString::fromUtf8(c.line))) << desc.toStdString();
        // Refused as it arrived: neither side came near the reply's size.
        EXPECT_LT(server.streamedBytes() - streamedBefore, qint64(64) << 20);
        EXPECT_LT(peakKb() - peakBefore, 64 * 1024);
        EXPECT_EQ(folder(), before);
        EXPECT_EQ(settings->version, Version(1, 0, 0));
        if (QString(c.name) == "1-byte chunks") {
            const int needed = (bytes.size() + small.chunkSize - 1) / small.chunkSize + 1;
            EXPECT_EQ(service.count("GetUpdatePackage"), small.requestsPerChunk * needed);
            // What came is kept, journal and all, for the next run.
            EXPECT_EQ(QFileInfo(appDir + "/downloads/pkg-1.0.1.rxz").size(), small.requestsPerChunk * needed);
            EXPECT_TRUE(QFile::exists(appDir + "/downloads/pkg-1.0.1.rxz.rsm"));
        }
    }

    // With an honest server again the next run ends the download.
    finished.clear();
    service.tamper = PackageService::Tamper();
    limits = small;
    ASSERT_TRUE(run(60000));
    EXPECT_FALSE(finished.first().result.isError) << finished.first().result.message.toStdString();
    EXPECT_EQ(fileBytes(appDir + "/a.txt"), QByteArray("updated a"));
    EXPECT_EQ(settings->version, Version(1, 0, 1));
}

// The cancel button at each phase after the probe ends the run as cancelled
// and leaves the folder as it was. The request time-out is longer than the
// wait, so only the cancel can end a stalled request in time.
TEST_F(HostileServerRun, CancelEndsTheRunAtEveryPhase)
{
    struct Case {
        const char* name;
        bool bigPackage;
        std::function<void(HostileServerRun*, const QString&, qint32, int, UpdateServer::Response&)> tamper;
        const char* cancelAtLine; // cancel when this line starts
        bool isError;
    };
    const Case cases[] = {
        {"while listing", false,
         [](HostileServerRun* t, const QString& c, qint32, int, UpdateServer::Response& r) {
             if (c == "AvailList") {
                 r.hang = true;
                 t->cancelNow();
             }
         },
         nullptr, false},
        {"while describing the package", false,
         [](HostileServerRun* t, const QString& c, qint32, int, UpdateServer::Response& r) {
             if (c == "UpdateFile") {
                 r.hang = true;
                 t->cancelNow();
             }
         },
         nullptr, false},
        {"during a chunk", false,
         [](HostileServerRun* t, const QString& c, qint32, int, UpdateServer::Response& r) {
             if (c == "GetUpdatePackage") {
                 r.hang = true;
                 t->cancelNow();
             }
         },
         nullptr, false},
        {"between chunks", true,
         [](HostileServerRun* t, const QString& c, qint32, int call, UpdateServer::Response&) {
             if (c == "GetUpdatePackage" && call == 0)
                 t->cancelNow();
         },
         nullptr, false},
        {"during the backup", false, nullptr, "أخذ نسخة احتياطية", true},
        {"during the installation", false, nullptr, " تركيب التحديث", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finished.clear();
        desc.clear();
        service.commands.clear();
        QDir(appDir + "/downloads").removeRecursively();
        QMap<QString, QByteArray> payload{{"a.txt", "updated a"}};
        if (c.bigPackage) {
            // Random bytes do not compress: the package needs two chunks.
            QByteArray big(TransChunkSize + 4096, Qt::Uninitialized);
            QRandomGenerator random(26);
            for (int i = 0; i < big.size(); ++i)
                big[i] = char(random.bounded(256));
            payload.insert("big.bin", big);
        }
        service.setPackages({package("<replace-file path='a.txt'/><delete-file path='sub/b.txt'/>", payload)});
        service.tamper = c.tamper ? [this, &c](const QString& command, qint32 offset, int call,
                                               UpdateServer::Response& r) { c.tamper(this, command, offset, call, r); }
                                  : PackageService::Tamper();
        const QString at = c.cancelAtLine ? QString::fromUtf8(c.cancelAtLine) : QString();
        ASSERT_TRUE(run(60000, [&](const QString& line) {
            if (!at.isEmpty() && line.startsWith(at))
                cancelNow();
        }));
        const UpdateResult& r = finished.first();
        EXPECT_TRUE(r.canceled);
        EXPECT_EQ(r.result.isError, c.isError) << r.result.message.toStdString();
        EXPECT_EQ(folder(), before);
        EXPECT_EQ(settings->version, Version(1, 0, 0));
    }
}

// Replace, add and delete, then a failing command: the restore puts the
// folder back exactly, the added file and folder gone.
TEST_F(HostileServerRun, FailedUpdateIsUndoneExactly)
{
    service.setPackages({package("<replace-file path='a.txt'/><replace-file path='added/new.txt'/>"
                                 "<replace-file path='bin/run.sh'/><delete-file path='sub/b.txt'/>"
                                 "<delete-folder path='private'/><replace-file path='current'/>"
                                 "<replace-file path='.settings'/><replace-file path='.added'/>"
                                 "<replace-file path='shared.txt'/><replace-file path='sub/.inner'/>"
                                 "<setExe path='missing.sh'/>",
                                 {{"a.txt", "updated a"},
                                  {"added/new.txt", "new"},
                                  {"bin/run.sh", "replaced"},
                                  {"current", "not a link"},
                                  {".settings", "hidden replaced"},
                                  {".added", "hidden added"},
                                  {"shared.txt", "replaced"},
                                  {"sub/.inner", "x"}})});
    ASSERT_TRUE(run());
    const UpdateResult& r = finished.first();
    EXPECT_TRUE(r.result.isError);
    EXPECT_EQ(r.result.message, QString("Updates installation failed."));
    EXPECT_EQ(folder(), before);
    EXPECT_FALSE(QFileInfo::exists(appDir + "/added"));
    EXPECT_TRUE(QFileInfo(appDir + "/current").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(appDir + "/.added"));
    EXPECT_FALSE(QFileInfo::exists(appDir + "/sub/.inner"));
    EXPECT_EQ(fileBytes(appDir + "/.settings"), QByteArray("hidden original"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(appDir + "/shared.txt").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(testpackage::listing(root.path(), {"prog", "ZVNU.log"}), sandbox);
    // A restored run leaves neither journal nor snapshot behind.
    EXPECT_FALSE(QFileInfo::exists(appDir + "/zvnu-journal"));
    EXPECT_TRUE(QDir(appDir + "/backup").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// Never backwards: an older or equal version, or a package listed under a
// version other than the one signed into it, is refused with its own text
// and changes nothing, neither the folder nor the version recorded.
TEST_F(HostileServerRun, OlderSameOrMislabelledPackagesAreRefused)
{
    const QByteArray commands = "<replace-file path='a.txt'/><delete-file path='sub/b.txt'/>";
    const QMap<QString, QByteArray> payload{{"a.txt", "updated a"}};
    struct Case {
        const char* name;
        Version installed;
        QByteArray signedVersion;
        QString listedVersion;
        bool downloads; // refused only once the package is read
        const char* message;
        const char* line;
    };
    const Case cases[] = {
        {"downgrade", Version(2, 0, 0), "1.9.0", "1.9.0", false, "update is not newer than the installed version.",
         "التحديث 1.9.0 ليس أحدث من الإصدار 2.0.0"},
        {"same version", Version(1, 0, 1), "1.0.1", "1.0.1", false, "update is not newer than the installed version.",
         "التحديث 1.0.1 ليس أحدث من الإصدار 1.0.1"},
        {"signed 1.0.1 listed as 1.0.2", Version(1, 0, 0), "1.0.1", "1.0.2", true,
         "listed version differs from the package's.", "ملف التحديث يحمل الإصدار 1.0.1 والقائمة تعلن الإصدار 1.0.2"},
        {"signed 1.0.1 listed as 2.0.0", Version(1, 0, 0), "1.0.1", "2.0.0", true,
         "listed version differs from the package's.", "ملف التحديث يحمل الإصدار 1.0.1 والقائمة تعلن الإصدار 2.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finished.clear();
        desc.clear();
        service.commands.clear();
        QDir(appDir + "/downloads").removeRecursively();
        settings->version = c.installed;
        PackageService::Package p = package(commands, payload, testpackage::testSeed(), c.signedVersion);
        p.version = c.listedVersion;
        service.setPackages({p});
        ASSERT_TRUE(run());
        const UpdateResult& r = finished.first();
        EXPECT_TRUE(r.result.isError);
        EXPECT_EQ(r.result.message, QString(c.message));
        EXPECT_TRUE(desc.contains(QString::fromUtf8(c.line))) << desc.toStdString();
        EXPECT_EQ(service.count("GetUpdatePackage") > 0, c.downloads);
        EXPECT_TRUE(r.installedUpdates.isEmpty());
        EXPECT_EQ(folder(), before);
        EXPECT_FALSE(QFileInfo::exists(appDir + "/zvnu-journal"));
        EXPECT_EQ(settings->version, c.installed);
    }
}

// A program folder on a small tmpfs of its own, so the disk really fills.
class SmallDisk {
public:
    SmallDisk(const QString& where, int kb) : path(where)
    {
        QDir().mkpath(path);
        const QByteArray options = "size=" + QByteArray::number(kb) + "k,mode=0755";
        mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
    QString path;
    bool mounted = false;
};

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

// A full disk ends the download at its first failed write, keeping the
// proven part of the package for a later run to resume; or it ends the
// backup, with the disk's own text, and the partial snapshot is gone again.
TEST_F(HostileServerRun, FullDiskEndsTheRunKeepingTheProvenDownload)
{
    SmallDisk disk(root.filePath("small"), 256);
    if (!disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    settings->appDir = disk.path;
    ASSERT_TRUE(putFile(disk.path + "/a.txt", "original a"));
    limits.chunkSize = 16 * 1024;
    const QString diskFull = QStringLiteral("فشلت الكتابة على القرص: لا توجد مساحة خالية كافية لحفظ التحديث.");

    {
        SCOPED_TRACE("the package does not fit");
        const QMap<QString, QString> inside = testpackage::listing(disk.path, {"backup", "temp", "downloads"});
        service.setPackages(
            {package("<replace-file path='a.txt'/>", {{"a.txt", "x"}, {"big.bin", randomBytes(400 * 1024, 1)}})});
        ASSERT_TRUE(run(60000));
        const UpdateResult& r = finished.first();
        EXPECT_TRUE(r.result.isError);
        EXPECT_EQ(r.result.message, QString("disk full: the package could not be written."));
        EXPECT_TRUE(desc.contains(QStringLiteral("فشلت عملية التحميل ملف التحديث."))) << desc.toStdString();
        EXPECT_FALSE(desc.contains(QStringLiteral("قائمة الاستبعاد")));
        // No request after the write that failed.
        EXPECT_LE(qint64(service.count("GetUpdatePackage") - 1) * limits.chunkSize, 256 * 1024);
        // The chunks written before stay, proven by their journal.
        const QStringList held = QDir(disk.path + "/downloads").entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(held.size(), 2) << held.join(' ').toStdString();
        const QString kept = disk.path + "/downloads/" + (held[0].endsWith(".rsm") ? held[1] : held[0]);
        const int proven = SafeFile::verifyWithJournal(kept);
        EXPECT_GE(proven, limits.chunkSize);
        EXPECT_EQ(proven % limits.chunkSize, 0);
        EXPECT_EQ(QFileInfo(kept).size(), proven);
        EXPECT_EQ(testpackage::listing(disk.path, {"backup", "temp", "downloads"}), inside);
        QDir(disk.path + "/downloads").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(disk.path + "/downloads"));
    }
    {
        SCOPED_TRACE("the backup does not fit");
        finished.clear();
        desc.clear();
        service.commands.clear();
        // The package fits; a copy of the folder beside it does not.
        ASSERT_TRUE(putFile(disk.path + "/data.bin", randomBytes(150 * 1024, 2)));
        const QMap<QString, QString> inside = testpackage::listing(disk.path, {"backup", "temp", "downloads"});
        service.setPackages({package("<replace-file path='a.txt'/>", {{"a.txt", "updated a"}})});
        ASSERT_TRUE(run(60000));
        const UpdateResult& r = finished.first();
        EXPECT_TRUE(r.result.isError);
        EXPECT_TRUE(desc.contains(QStringLiteral("فشلت عملية النسخ الاحتياطى"))) << desc.toStdString();
        EXPECT_TRUE(desc.contains(diskFull));
        EXPECT_TRUE(
            QDir(disk.path + "/backup").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(disk.path + "/zvnu-journal"));
        EXPECT_EQ(testpackage::listing(disk.path, {"backup", "temp", "downloads"}), inside);
        EXPECT_EQ(settings->version, Version(1, 0, 0));
    }
}

// Unsigned, foreign or altered packages end the run before anything of
// theirs is read or run; the correctly signed one installs.
TEST_F(HostileServerRun, OnlySignedPackagesInstall)
{
    const QByteArray commands = "<replace-file path='a.txt'/><delete-file path='sub/b.txt'/><run-file path='a.txt'/>";
    const QMap<QString, QByteArray> payload{{"a.txt", "updated a"}};
    struct Case {
        const char* name;
        QByteArray seed;
        bool flip;
    };
    const Case cases[] = {
        {"unsigned", QByteArray(), false},
        {"signed by another key", testpackage::otherSeed(), false},
        {"one flipped byte", testpackage::testSeed(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finished.clear();
        desc.clear();
        QDir(appDir + "/downloads").removeRecursively();
        PackageService::Package p = package(commands, payload, c.seed);
        if (c.flip)
            p.bytes[p.bytes.size() / 3] = char(p.bytes[p.bytes.size() / 3] ^ 0x20);
        service.setPackages({p});
        ASSERT_TRUE(run());
        const UpdateResult& r = finished.first();
        EXPECT_TRUE(r.result.isError);
        EXPECT_FALSE(r.runExe);
        // Its own text, not the exclusion list's.
        EXPECT_TRUE(desc.contains(QStringLiteral("ملف التحديث 1.0.1 غير موقع أو تالف"))) << desc.toStdString();
        EXPECT_FALSE(desc.contains(QStringLiteral("قائمة الاستبعاد")));
        EXPECT_EQ(r.result.message, QString("update package is corrupted."));
        EXPECT_FALSE(desc.contains(QStringLiteral("تنفيذ إجراءات التحديث")));
        EXPECT_EQ(folder(), before);
        EXPECT_FALSE(QFile::exists(appDir + "/zvnc-efn"));
        EXPECT_EQ(settings->version, Version(1, 0, 0));
    }

    finished.clear();
    desc.clear();
    QDir(appDir + "/downloads").removeRecursively();
    service.setPackages({package(commands, payload)});
    ASSERT_TRUE(run());
    const UpdateResult& r = finished.first();
    EXPECT_FALSE(r.result.isError) << r.result.message.toStdString();
    EXPECT_TRUE(r.runExe);
    EXPECT_EQ(settings->version, Version(1, 0, 1));
    EXPECT_EQ(fileBytes(appDir + "/a.txt"), QByteArray("updated a"));
    EXPECT_FALSE(QFile::exists(appDir + "/sub/b.txt"));
}

} // namespace

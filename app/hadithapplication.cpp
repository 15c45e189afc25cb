#include "app/hadithapplication.h"

#include "app/applicationservices.h"

#include "core/derivedfiles.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/preferencesfile.h"
#include "search/completion/ftshelper.h"
#include "storage/db/database.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkReply>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

HadithApplication* HadithApplication::self = nullptr;
const char* const HadithApplication::initializePlace = "bool HadithApplication::initialize(bool&)";

QString removeDiacritics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x064B || u > 0x0652)
            out.append(c);
    }
    return out;
}

void logElapsedSecs(const QString& place, const QDateTime& start, const QString& label)
{
    logMessage(place, QStringLiteral("%1 took %2 secs").arg(label).arg(start.secsTo(QDateTime::currentDateTime())));
}

void logElapsedMsecs(int msecs, const QString& place, const QString& label)
{
    logMessage(place, QStringLiteral("%1 took %2 msecs").arg(label).arg(msecs));
}

HadithApplication::HadithApplication(int& argc, char** argv)
    : BasicApplication(argc, argv), preferences(nullptr), jobHistory(0), ftsHelper(nullptr),
      controllerClientObject(this), databaseObject(nullptr), servicesObject(nullptr)
{
#ifdef __GLIBC__
    // The allocator's own threshold rises with every large block freed, until
    // blocks of up to 32 MB come from the heaps of the threads that build; a
    // first start's builds would then leave hundreds of megabytes there that
    // no trim gives back. Fixed at its default, large blocks are mapped and
    // unmapped as they come and go. The builds' pools start a thread per core
    // again and again: one heap per core (not eight) keeps what they leave
    // behind in fewer heaps, and costs the builds no time.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, qMax(1, QThread::idealThreadCount()));
#endif
    servicesObject = new ApplicationServices(this);
    asideThreadPool.setMaxThreadCount(1);
    // First connections made, so the last-window line is logged before quit() runs.
    connect(this, SIGNAL(aboutToQuit()), this, SLOT(applicationAboutToQuit()));
    connect(this, SIGNAL(lastWindowClosed()), this, SLOT(applicationLastWindowClosed()));
}

HadithApplication::~HadithApplication()
{
    // Jobs read the data released below; without a quit (a failed start) nobody waited yet.
    for (QFuture<bool>& job : jobs)
        job.waitForFinished();
    if (self == this)
        self = nullptr;
    if (databaseObject)
        writePendingProperties();
    delete servicesObject;
    // Their threads end here, each closing the connection it opened.
    jobThreadPool.waitForDone();
    asideThreadPool.waitForDone();
    delete databaseObject;
    delete preferences;
}

void HadithApplication::releaseFreedMemory(const QString& after)
{
#ifdef __GLIBC__
    // What the builds freed stays in the heaps of the threads that built
    // until it is handed back. The walk over the heaps takes a while at a
    // million texts: off the window's thread, on the pool the jobs use.
    servicesObject->jobPool()->start([after]() {
        QElapsedTimer clock;
        clock.start();
        malloc_trim(0);
        logMessage(QStringLiteral("void HadithApplication::releaseFreedMemory(QString)"),
                   QStringLiteral("freed memory given back after %1 in %2 ms").arg(after).arg(clock.elapsed()));
    });
#else
    Q_UNUSED(after);
#endif
}

HadithApplication* HadithApplication::instance()
{
    return self;
}

QString HadithApplication::setupText()
{
    return QString::fromUtf8("الإعداد لبدء تشغيل الموسوعة");
}

QString HadithApplication::openingText()
{
    return QString::fromUtf8("جارى فتح Sandrel الإصدار الثانى");
}

bool HadithApplication::checkController(bool& ok)
{
    if (controllerClientObject.init())
        return true;
    ok = false;
    return false;
}

bool HadithApplication::initialize(bool& ok)
{
    if (!readVersionFile())
        return false;
    preferences = new PreferencesFile(QStringLiteral(".KVO-ZVN-2"));
    if (!checkController(ok))
        return false;
    ok = true;
    self = this;
    if (!initializeSettings())
        return false;
    if (dataFolderReadOnly() && startWritesData()) {
        // Nothing is tried: the encipherment and the builds would fail on
        // the folder after minutes, and nothing in it may change.
        writeLog(
            QStringLiteral("HadithApplication::initialize() the data folder cannot be written: %1").arg(dataPath()));
        return false;
    }
    // A kill during a build leaves its temporary file; no build runs yet.
    QStringList left;
    derivedfiles::removeLeftTemporaries(dataPath(), &left);
    if (!left.isEmpty())
        writeLog(QStringLiteral("HadithApplication::initialize() removed files left by an interrupted build: %1")
                     .arg(left.join(QStringLiteral(", "))));
    if (!checkDatabase())
        return false;
    const bool loaded = runLoadingSteps();
    releaseFreedMemory(QStringLiteral("the loading steps"));
    return loaded;
}

bool HadithApplication::dataFolderReadOnly() const
{
    // Asks the system (access(2)), which also answers for a read-only mount
    // and an immutable folder, where the mode bits would say yes. A missing
    // folder is missing files, not a folder that cannot be written.
    const QFileInfo folder(dataPath());
    return folder.isDir() && !folder.isWritable();
}

bool HadithApplication::startWritesData() const
{
    // The first start enciphers the database and builds the record files
    // and the indexer together; without one of them this start writes.
    if (zvn::Database::isPlainFile(dataFile(QStringLiteral("6.bin"))))
        return true;
    for (const char* name : {"2.bin", "4.bin", "5.bin"})
        if (!QFileInfo::exists(dataFile(QLatin1String(name))))
            return true;
    return false;
}

QString HadithApplication::failureBoxText() const
{
    if (dataFolderReadOnly())
        return QString::fromUtf8(
            "لا يمكن الكتابة فى مجلد بيانات الموسوعة \n برجاء تشغيل الموسوعة مرة من مكان يسمح بالكتابة");
    return QString::fromUtf8("بعض ملفات الموسوعة غير موجودة أو تلفت \n برجاء إعادة تثبيت الموسوعة");
}

bool HadithApplication::initializeSettings()
{
    const QString path = applicationDirPath() + QStringLiteral("/settings.xml");
    if (!SettingsMap::writeSettingsFile(path, SettingsMap::builtInText())) {
        writeLog(QStringLiteral("HadithApplication::initialize() failed to write settings to file."));
        return false;
    }
    if (!loadSettings(path)) {
        writeLog(QStringLiteral("HadithApplication::initialize() failed to read settings from file %1").arg(path));
        return false;
    }
    return true;
}

bool HadithApplication::readAppFile(const QString& name, QString& text)
{
    QString path = applicationDirPath();
    if (!path.endsWith(QDir::separator()))
        path += QLatin1Char('/');
    path += name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    text = in.readAll();
    file.close();
    return true;
}

bool HadithApplication::readVersionFile()
{
    QString content;
    if (!readAppFile(QStringLiteral("zvn-ver.xml"), content))
        return false;
    QDomDocument doc;
    doc.setContent(content); // a document that does not parse has an empty root text
    version = doc.documentElement().text();
    versionIdText = QStringLiteral("ZVN-Windows-") + version;
    return true;
}

QString HadithApplication::dataPath() const
{
    const QString value = setting(QStringLiteral("DataPath"));
    if (!value.isEmpty())
        return value + QStringLiteral("/data");
    return applicationDirPath();
}

QString HadithApplication::dataFile(const QString& name) const
{
    QString path = dataPath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + name;
}

void HadithApplication::writeLogLines()
{
    QFile file(dataPath() + QStringLiteral("/log.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const QString& line : logLines)
        out << line << Qt::endl;
}

void HadithApplication::addBackgroundTask(QString name, QFuture<bool> future)
{
    jobs.append(future);
    jobNames.append(name);
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, SIGNAL(finished()), this, SLOT(backgroundJobFinished()));
    watcher->setFuture(future);
    ++jobHistory;
    logMessage(QStringLiteral("void HadithApplication::addBackgroundTask(QString, QFuture<bool>)"),
               QStringLiteral("background job ( %1 ) added : count-now = %2, history = %3")
                   .arg(name)
                   .arg(jobs.size() - 1)
                   .arg(jobHistory));
}

void HadithApplication::backgroundJobFinished()
{
    static const QString place = QStringLiteral("void HadithApplication::backgroundJobFinished()");
    auto* watcher = dynamic_cast<QFutureWatcher<bool>*>(sender());
    const int at = watcher ? jobs.indexOf(watcher->future()) : -1;
    if (at < 0) {
        logMessage(place, QStringLiteral("in-recognized background job"));
        return;
    }
    const QString name = jobNames.takeAt(at);
    jobs.removeAt(at);
    logMessage(place, QStringLiteral("background job ( %1 ) finished : count-now= %2").arg(name).arg(jobs.size()));
    if (jobs.isEmpty())
        writePendingProperties(true);
    releaseFreedMemory(name);
    emit backgroundJobEnded();
}

void HadithApplication::applicationLastWindowClosed()
{
    logMessage(QStringLiteral("void HadithApplication::applicationLastWindowClosed()"), QString());
}

void HadithApplication::applicationAboutToQuit()
{
    static const QString place = QStringLiteral("void HadithApplication::applicationAboutToQuit()");
    logMessage(place, QString());
    if (!jobs.isEmpty()) {
        logMessage(place, QStringLiteral("background jobs still running: %1").arg(jobs.size()));
        // A build still running stops rather than be waited for: it leaves no
        // file, and the next start builds it.
        if (ftsHelper)
            ftsHelper->stopBuilding();
        // No events run here, so the list does not change during the walk.
        for (int i = 0; i < jobs.size(); ++i) {
            jobs[i].waitForFinished();
            logMessage(place, QStringLiteral("One finished."));
        }
        logMessage(place, QStringLiteral("Now you can quit."));
    }
    // A copy: the aborted replies' handlers take themselves off the list.
    const QList<QNetworkReply*> replies = pendingReplyList;
    for (QNetworkReply* reply : replies) {
        reply->abort();
        QCoreApplication::processEvents();
    }
}

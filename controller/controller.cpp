#include "controller/controller.h"

#include "core/log.h"
#include "core/paths.h"
#include "platform/sharedsegment.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <cstring>

Controller::Controller() : Controller(applicationDirPath()) {}

Controller::Controller(const QString& programFolder) : QObject(nullptr), folder(programFolder)
{
    setLogFilePath(folder + QStringLiteral("/ZVNC.log"));
    init();
}

Controller::~Controller() = default;

void Controller::init()
{
    state = State_Initial;
    const QString key = readAppFile(QStringLiteral("zvnc-k")).trimmed();
    qDebug() << key;
    memory.setKey(segmentKey(key));
    // A segment left by a crashed controller must not block this start.
    if (!key.isEmpty() && createSegment(memory, ControllerSegmentSize)) {
        zeroSegment();
        memoryCreated = true;
    } else if (!key.isEmpty()) {
        // A missing key ends the start silently; any other failure says why.
        writeLog(QStringLiteral("Creating the message segment failed, quitting: %1").arg(memory.errorString()));
    }
    scheduleStep();
}

QString Controller::readAppFile(const QString& fileName) const
{
    QFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextStream in(&file);
    in.setCodec("UTF-8");
    return in.readAll();
}

QString Controller::resolveProgramPath(const QString& fileName) const
{
    QString path = readAppFile(fileName).trimmed();
    if (QFileInfo(path).isRelative()) {
        QString prefix = folder;
        if (!prefix.endsWith(QDir::separator()))
            prefix += QLatin1Char('/');
        path = prefix + path;
    }
    return path;
}

bool Controller::updateMarkerExists() const
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    return QFile::exists(path + QStringLiteral("zvn-ru"));
}

bool Controller::installJournalExists() const
{
    return QFile::exists(QDir::cleanPath(folder) + QStringLiteral("/zvnu-journal"));
}

void Controller::writeLog(const QString& text)
{
    ::writeLog(text);
}

void Controller::zeroSegment()
{
    if (memory.data())
        std::memset(memory.data(), 0, ControllerSegmentSize);
}

qint32 Controller::firstWord()
{
    qint32 value = 0;
    if (memory.constData())
        std::memcpy(&value, memory.constData(), sizeof value);
    return value;
}

ControllerMessage Controller::readMessage()
{
    return static_cast<ControllerMessage>(firstWord());
}

void Controller::scheduleStep()
{
    QTimer::singleShot(1, this, &Controller::internalStateLoop);
}

QProcess* Controller::launchFromFile(const QString& fileName, bool detached)
{
    zeroSegment();
    const QString path = resolveProgramPath(fileName);
    writeLog(QStringLiteral("trying to start process: %1").arg(path));

    auto* process = new QProcess(this);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &Controller::processFinished);
    // The program path is the whole program name, never split at spaces; the
    // child's output goes where the controller's goes, so no pipe can fill up.
    process->setProgram(path);
    process->setArguments(QStringList());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    if (!detached) {
        process->start(QIODevice::ReadWrite);
        if (!process->waitForStarted(-1)) {
            process->deleteLater();
            return nullptr;
        }
        return process;
    }
    if (!process->startDetached()) {
        process->deleteLater();
        return nullptr;
    }
    return process;
}

bool Controller::replaceProcess(QProcess*& slot, const QString& fileName, bool detached)
{
    if (slot) {
        slot->deleteLater();
        slot = nullptr;
    }
    slot = launchFromFile(fileName, detached);
    return slot != nullptr;
}

bool Controller::startZVN()
{
    return replaceProcess(viewerProcess, QStringLiteral("zvnc-zvn"), false);
}

bool Controller::startUpdater()
{
    return replaceProcess(updaterProcess, QStringLiteral("zvnc-ufn"), false);
}

void Controller::startUpdaterOrQuit()
{
    if (startUpdater()) {
        writeLog(QStringLiteral("Starting updater succeeded"));
        state = State_UpdaterRunning;
    } else {
        writeLog(QStringLiteral("failed to start updater"));
        emit quit();
    }
}

bool Controller::startExe()
{
    return replaceProcess(exeProcess, QStringLiteral("zvnc-efn"), true);
}

void Controller::processFinished(int, QProcess::ExitStatus exitStatus)
{
    if (exitStatus == QProcess::CrashExit) {
        emit quit();
        return;
    }
    scheduleStep();
}

void Controller::internalStateLoop()
{
    switch (state) {
    case State_Initial:
        stepInitial();
        break;
    case State_ZVNRunning:
        stepViewerEnded();
        break;
    case State_UpdaterRunning:
        stepUpdaterEnded();
        break;
    default:
        break;
    }
}

void Controller::stepInitial()
{
    if (!memoryCreated) {
        emit quit();
        return;
    }
    // A journal left by an updater that died mid-install: the updater
    // restores the folder before the viewer may read it.
    const bool journal = installJournalExists();
    if (journal)
        writeLog(QStringLiteral("Install journal found, starting updater to restore"));
    if (journal || updateMarkerExists()) {
        if (!journal)
            writeLog(QStringLiteral("Start Update message received"));
        startUpdaterOrQuit();
        return;
    }
    if (startZVN()) {
        writeLog(QStringLiteral("Starting ZVN Succeeded"));
        state = State_ZVNRunning;
    } else {
        writeLog(QStringLiteral("Starting ZVN Failed"));
        emit quit();
    }
}

void Controller::stepViewerEnded()
{
    switch (firstWord()) {
    case MessageNothing:
        writeLog(QStringLiteral("No message received from ZVN"));
        emit quit();
        break;
    case MessageStartUpdate:
        writeLog(QStringLiteral("Start Update message received"));
        startUpdaterOrQuit();
        break;
    default:
        writeLog(QStringLiteral("State_ZVNRunning and MeeNothing not received, quiting"));
        emit quit();
        break;
    }
}

void Controller::stepUpdaterEnded()
{
    switch (firstWord()) {
    case MessageNothing:
        // The updater could not restore: the viewer must not run on a half
        // updated folder; the next start of the controller tries again.
        if (installJournalExists()) {
            writeLog(QStringLiteral("Install journal still present, not starting ZVN"));
            emit quit();
            break;
        }
        writeLog(QStringLiteral("updater not running and trying to start ZVN"));
        if (startZVN()) {
            writeLog(QStringLiteral("Starting ZVN succeeded"));
            state = State_ZVNRunning;
        } else {
            writeLog(QStringLiteral("failed to start ZVN"));
            emit quit();
        }
        break;
    case MessageRunExe:
        writeLog(QStringLiteral("Updater not running and run exe received"));
        if (startExe()) {
            writeLog(QStringLiteral("running exe succeeded"));
            emit quit();
            state = State_ExeRunning;
        } else {
            writeLog(QStringLiteral("failed to run exe"));
            emit quit();
        }
        break;
    default:
        emit quit();
        break;
    }
}

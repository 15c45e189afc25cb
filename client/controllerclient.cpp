/*
 * Leaves messages for the controller in shared memory and asks the update server for a newer
 * version. init() comes first, since it gives controllerMemory the key without which
 * requestUpdate() and runExe() return false. A check runs from updateCheck() through a proxy
 * probe, unless an earlier one succeeded, to sendUpdateCheckRequest(), and its answer ends in one
 * of the updateCheck signals. Between these steps the caller's silent flag waits in a member.
 */
#include "client/controllerclient.h"

#include "client/controllermessage.h"
#include "client/proxychecker.h"
#include "core/log.h"
#include "platform/sharedsegment.h"

#include "core/paths.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>
#include <QDomDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cstring>

const char* const UpdaterInstanceKey = "ZVNU-SI-0907";

ControllerClient::ControllerClient(ControllerClientHost* app)
    : QObject(nullptr), application(app), viewer(true), timeoutMs(UpdateRequestTimeoutMs)
{
}

// `application` stays null for the updater, so the methods test it before use.
ControllerClient::ControllerClient(const QString& programFolder)
    : QObject(nullptr), folder(programFolder), viewer(false), timeoutMs(UpdateRequestTimeoutMs)
{
}

ControllerClient::~ControllerClient()
{
    // The instance segment goes first, then the controller's handle.
    if (instanceMemory.isAttached())
        instanceMemory.detach();
    if (controllerMemory.isAttached())
        controllerMemory.detach();
}

bool ControllerClient::init()
{
    // A second call after success must not try to create the instance segment again, as this
    // process already holds it.
    if (initialized)
        return true;

    QString key;
    if (!readKey(key))
        return false;
    // Trimmed for both programs: a key file ending in a line break must not
    // keep the updater from ever running.
    key = key.trimmed();
    controllerMemory.setKey(segmentKey(key));

    // A segment that a crashed controller left behind is cleared on the way,
    // so it does not pass for a running controller.
    if (key.isEmpty() || !segmentHeld(controllerMemory.key())) {
        logReason(QStringLiteral("[ControllerClient::init()]::Controller not exist"));
        return false;
    }

    // The two programs use different keys, so one viewer and one updater can run side by side.
    instanceMemory.setKey(segmentKey(QString::fromLatin1(viewer ? "ZVN-SI-2010" : UpdaterInstanceKey)));
    // The single byte carries nothing; holding the segment is the sign that this program runs, and
    // it stays attached until the destructor.
    if (!createSegment(instanceMemory, 1, QSharedMemory::ReadWrite)) {
        logReason(QStringLiteral("[ControllerClient::init()]::Process already running"));
        return false;
    }
    initialized = true;
    return true;
}

bool ControllerClient::readKey(QString& key)
{
    if (viewer)
        return application && application->readAppFile(QStringLiteral("zvnc-k"), key);
    QString dir = folder.isEmpty() ? applicationDirPath() : folder;
    // Either separator is accepted at the end, so a folder given with one does not get a second.
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    QFile file(dir + QStringLiteral("zvnc-k"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    key = in.readAll();
    return true;
}

void ControllerClient::logReason(const QString& line)
{
    // The updater keeps no log entry for these; its standard error still says why.
    if (viewer)
        writeLog(line);
    else
        qWarning("%s", qPrintable(line));
}

bool ControllerClient::leaveMessage(qint32 message)
{
    // The key is empty until init() has read it. Attaching anew for each message also finds out
    // whether the segment is still there.
    if (controllerMemory.key().isEmpty() || !controllerMemory.attach(QSharedMemory::ReadWrite))
        return false;
    // No lock: the controller reads the word only after this process ends.
    std::memcpy(controllerMemory.data(), &message, sizeof message);
    controllerMemory.detach();
    return true;
}

bool ControllerClient::requestUpdate()
{
    if (!leaveMessage(MessageStartUpdate))
        return false;
    // Sent only once the message is in place: the receiver closes the program, and the controller
    // reads the word after that.
    emit quitEncyclopedia();
    return true;
}

bool ControllerClient::runExe()
{
    if (!leaveMessage(MessageRunExe))
        return false;
    emit closeUpdater();
    return true;
}

void ControllerClient::update()
{
    if (!requestUpdate())
        emit updaterRunFailed();
}

void ControllerClient::updateCheck()
{
    updateCheck(false);
}

void ControllerClient::updateCheck(bool silentCheck)
{
    silent = silentCheck;
    // A successful probe has set the application's proxy, which later checks go on using. After a
    // failed one the next check probes again.
    if (proxyOk) {
        sendUpdateCheckRequest();
        return;
    }
    auto* probe = new ProxyChecker(this, application ? &application->pendingReplies() : nullptr);
    probe->setTransferTimeout(timeoutMs);
    connect(probe, &ProxyChecker::checkFinished, this, &ControllerClient::proxyCheckFinished);
    probe->start();
}

void ControllerClient::proxyCheckFinished(bool ok)
{
    proxyOk = ok;
    if (auto* probe = qobject_cast<ProxyChecker*>(sender()))
        probe->deleteLater(); // a probe runs once; a new check makes a new one
    // The request goes out whether or not the probe succeeded; its own answer or error then
    // decides which signal follows.
    sendUpdateCheckRequest();
}

void ControllerClient::sendUpdateCheckRequest()
{
    const QString version = application ? application->versionId() : QString();
    // A version id of X gives "/ping.aspx?ZVNUC=X.xml".
    const QUrl url(updateServerBase() + QStringLiteral("/ping.aspx?ZVNUC=") + version + QStringLiteral(".xml"));
    // Made at the first check and kept. It gets no proxy of its own, so it follows the
    // application-wide one that the probe sets.
    if (!networkManager)
        networkManager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Without a limit a hung server would leave the Update action disabled.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = networkManager->get(request);
    connect(reply, &QNetworkReply::finished, this, &ControllerClient::updateCheckResponseRecieved);
}

void ControllerClient::updateCheckResponseRecieved()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    // The reply is the sender of the running signal, so it must not be deleted at once.
    reply->deleteLater();

    // Taken and reset before any outcome is handled, because a receiver may start another check
    // from within the signal.
    const bool mode = silent;
    silent = false;

    if (reply->error() != QNetworkReply::NoError) {
        logMessage(QStringLiteral("void ControllerClient::updateCheckResponseRecieved()"),
                   QStringLiteral("update check failed. %1").arg(reply->errorString()));
        emit updateCheckFailed(mode);
        return;
    }

    const QByteArray body = reply->readAll();
    // The text ends at the first zero byte; whatever follows it would make the XML invalid.
    // Without one the whole body counts.
    const int zero = body.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? body : body.left(zero));

    QDomDocument doc;
    if (!doc.setContent(text)) {
        emit updateCheckFailed(mode);
        return;
    }
    const QDomElement root = doc.documentElement();
    const QDomNode first = root.firstChild();
    // The root must be "update" and its first child "next-update"; the same element further down
    // counts as a failed check.
    if (root.nodeName() != QLatin1String("update") || first.isNull()
        || first.nodeName() != QLatin1String("next-update")) {
        emit updateCheckFailed(mode);
        return;
    }

    // Lower case makes "None" and "none" equal, and the receivers get the text in this form too.
    const QString next = first.toElement().text().toLower();
    if (next == QLatin1String("none")) {
        qDebug() << "server says: no updates available.";
        emit updateCheckNoUpdates(mode);
        return;
    }
    qDebug() << "server says: updates available.";
    // The value is what the connected slot returns. With no receiver it is false, so no update
    // starts unasked.
    if (emit updateCheckUpdatesExist(mode, next)) {
        if (!requestUpdate())
            emit updaterRunFailed();
    }
}

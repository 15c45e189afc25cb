#include "core/app/controllerclient.h"

#include "controller/controllermessage.h"
#include "core/app/proxyprobe.h"
#include "core/log.h"
#include "platform/sharedsegment.h"

#include <QDebug>
#include <QDomDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cstring>

ControllerClient::ControllerClient(ControllerClientHost* app)
    : QObject(nullptr)
    , application(app)
    , timeoutMs(UpdateRequestTimeoutMs)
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
    if (initialized)
        return true;

    QString key;
    if (!application || !application->readAppFile(QStringLiteral("zvnc-k"), key))
        return false;
    key = key.trimmed();
    controllerMemory.setKey(segmentKey(key));

    // A segment that a crashed controller left behind is cleared on the way,
    // so it does not pass for a running controller.
    if (key.isEmpty() || !segmentHeld(controllerMemory.key())) {
        writeLog(QStringLiteral("[ControllerClient::init()]::Controller not exist"));
        return false;
    }

    instanceMemory.setKey(segmentKey(QStringLiteral("ZVN-SI-2010")));
    if (!createSegment(instanceMemory, 1, QSharedMemory::ReadWrite)) {
        writeLog(QStringLiteral("[ControllerClient::init()]::Process already running"));
        return false;
    }
    initialized = true;
    return true;
}

bool ControllerClient::requestUpdate()
{
    if (!controllerMemory.attach(QSharedMemory::ReadWrite))
        return false;
    // No lock: the controller reads the word only after this process ends.
    const qint32 message = MessageStartUpdate;
    std::memcpy(controllerMemory.data(), &message, sizeof message);
    controllerMemory.detach();
    emit quitEncyclopedia();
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
    sendUpdateCheckRequest();
}

void ControllerClient::sendUpdateCheckRequest()
{
    const QString version = application ? application->versionId() : QString();
    const QUrl url(updateServerBase() + QStringLiteral("/ping.aspx?ZVNUC=") + version + QStringLiteral(".xml"));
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
    reply->deleteLater();

    const bool mode = silent;
    silent = false;

    if (reply->error() != QNetworkReply::NoError) {
        logMessage(QStringLiteral("void ControllerClient::updateCheckResponseRecieved()"),
                   QStringLiteral("update check failed. %1").arg(reply->errorString()));
        emit updateCheckFailed(mode);
        return;
    }

    const QByteArray body = reply->readAll();
    const int zero = body.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? body : body.left(zero));

    QDomDocument doc;
    if (!doc.setContent(text)) {
        emit updateCheckFailed(mode);
        return;
    }
    const QDomElement root = doc.documentElement();
    const QDomNode first = root.firstChild();
    if (root.nodeName() != QLatin1String("update") || first.isNull()
        || first.nodeName() != QLatin1String("next-update")) {
        emit updateCheckFailed(mode);
        return;
    }

    const QString next = first.toElement().text().toLower();
    if (next == QLatin1String("none")) {
        qDebug() << "server says: no updates available.";
        emit updateCheckNoUpdates(mode);
        return;
    }
    qDebug() << "server says: updates available.";
    if (emit updateCheckUpdatesExist(mode, next)) {
        if (!requestUpdate())
            emit updaterRunFailed();
    }
}

/*
 * Looks for a way to reach the update server, trying no proxy, the system's proxy and the
 * http_proxy variable in turn. checkNextMethod() chooses the proxy for the current `step`, send()
 * requests the ping page through it, and replyRecieved() judges the answer. A connection error
 * moves on to the next step, while any answer from the server ends the run with checkFinished(). A
 * proxy that worked is set for the whole application, which is how later requests come to use it.
 */
#include "client/proxychecker.h"

#include "core/bindatastream.h"
#include "core/log.h"
#include "platform/systemproxy.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QRegExp>
#include <QTimer>
#include <QUrl>

namespace {

const char* const BuiltInUpdateBase = "http://update.zvn.example.net";

const QString checkPlace = QStringLiteral("void ProxyChecker::checkNextMethod()");
const QString replyPlace = QStringLiteral("void ProxyChecker::replyRecieved()");

} // namespace

QString updateServerBase()
{
    QString base = qEnvironmentVariable("ZVN_UPDATE_BASE");
    if (base.isEmpty())
        base = QString::fromLatin1(BuiltInUpdateBase);
    // Callers append paths that start with a slash, so all trailing ones go: "base//" becomes
    // "base".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

namespace {
// Builds the options in one expression, as the delegating constructor below needs them in its
// initialiser list.
ProxyCheckerOptions holdingReplies(QList<QNetworkReply*>* pendingReplies)
{
    ProxyCheckerOptions options;
    options.pendingReplies = pendingReplies;
    return options;
}
} // namespace

ProxyChecker::ProxyChecker(QObject* parent, QList<QNetworkReply*>* pendingReplies)
    : ProxyChecker(parent, holdingReplies(pendingReplies))
{
}

// The probe has a network manager of its own, so trying a proxy on it leaves other requests alone
// until one has worked.
ProxyChecker::ProxyChecker(QObject* parent, const ProxyCheckerOptions& options)
    : QObject(parent), networkManager(new QNetworkAccessManager(this)), options(options)
{
}

QUrl ProxyChecker::pingUrl()
{
    return QUrl(updateServerBase() + QStringLiteral("/ping.aspx"));
}

void ProxyChecker::log(const QString& place, const QString& text) const
{
    if (options.logPlaces)
        logMessage(place, text);
    else
        writeLog(text);
}

void ProxyChecker::debugAndLog(const QString& place, const QString& text) const
{
    qDebug() << text;
    log(place, text);
}

void ProxyChecker::start()
{
    // The flag is not reset after a run, so a further call does nothing; a new check needs a new
    // object.
    if (started)
        return;
    started = true;
    step = 0;
    checkNextMethod();
}

bool ProxyChecker::parseHttpProxy(const QString& value, QNetworkProxy* proxy)
{
    // QRegExp on purpose: its longest-match alternatives split the value the
    // way this pattern was written for. The user name ends at the first
    // ":", so a password may hold one and never shows as the user. The whole
    // value must match and the host holds no "@": a value without a port
    // would otherwise match in part and take its credentials for the host.
    // Any scheme ("https://", "socks5://") is recognised and dropped, so it
    // is never taken for a user name.
    QRegExp re(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)?((?!//)(([^:]*):(.*)|(.*))@)?(([^@/]*):(\\d{1,5}))/?"));
    // "user:pa:ss@host:8080" gives cap(4) "user", cap(5) "pa:ss", cap(8) "host" and cap(9) "8080".
    // On a mismatch *proxy keeps its value.
    if (!re.exactMatch(value))
        return false;
    if (proxy) {
        *proxy = QNetworkProxy(QNetworkProxy::HttpProxy, re.cap(8), quint16(re.cap(9).toUInt()), re.cap(4), re.cap(5));
    }
    return true;
}

QString ProxyChecker::withoutCredentials(const QString& value)
{
    // The last "@" counts, since a password may hold one: "a:b@c@host:1" becomes "host:1". Without
    // any, lastIndexOf() gives -1 and the whole value is returned.
    return value.mid(value.lastIndexOf(QLatin1Char('@')) + 1);
}

QString ProxyChecker::withoutPassword(const QString& value)
{
    QNetworkProxy proxy;
    if (parseHttpProxy(value, &proxy) && !proxy.user().isEmpty())
        return describe(proxy);
    // Whatever precedes an "@" may hold credentials.
    return withoutCredentials(value);
}

// The text goes into the log, so the password is left out.
QString ProxyChecker::describe(const QNetworkProxy& proxy)
{
    if (proxy.type() == QNetworkProxy::NoProxy)
        return QStringLiteral("NoProxy");
    QString who = proxy.user();
    if (!who.isEmpty())
        who += QLatin1Char('@');
    return QStringLiteral("http://%1%2:%3").arg(who, proxy.hostName()).arg(proxy.port());
}

void ProxyChecker::nextStepLater()
{
    // Through the event loop and not by a direct call, so replyRecieved() has returned before the
    // next request starts. The timer is bound to this object and does not fire once it is deleted.
    QTimer::singleShot(50, this, &ProxyChecker::checkNextMethod);
}

void ProxyChecker::checkNextMethod()
{
    QNetworkProxy proxy;
    switch (step) {
    case 0:
        qDebug() << "NoProxy Check";
        log(checkPlace, QStringLiteral("NoProxy Check"));
        proxy = QNetworkProxy(QNetworkProxy::NoProxy);
        break;
    case 1: {
        qDebug() << "SystemProxy Check";
        log(checkPlace, QStringLiteral("System Proxy Check"));
        // The query holds the address to be fetched, because system settings can name different
        // proxies for different hosts.
        const QNetworkProxyQuery query(pingUrl());
        const QList<QNetworkProxy> found =
            options.systemProxyQuery ? options.systemProxyQuery(query) : platform::systemProxyForQuery(query);
        for (int i = 0; i < found.size(); ++i) {
            debugAndLog(
                checkPlace,
                QStringLiteral("%3 - http://%1:%2").arg(found.at(i).hostName()).arg(found.at(i).port()).arg(i + 1));
        }
        // A lone NoProxy entry would repeat step 0, so the step is set to 2 without sending a
        // request.
        if (found.isEmpty() || (found.size() == 1 && found.first().type() == QNetworkProxy::NoProxy)) {
            debugAndLog(checkPlace, QStringLiteral("No System Proxies found. Step Skipped."));
            step = 2;
            nextStepLater();
            return;
        }
        // The whole list is logged, but only its first entry is tried.
        proxy = found.first();
        break;
    }
    case 2: {
        qDebug() << "HttpProxy EnvVar Check";
        log(checkPlace, QStringLiteral("Http Proxy Environment Variable Check"));
        const QString value = QProcessEnvironment::systemEnvironment().value(QStringLiteral("http_proxy"));
        // An unset variable reads as an empty string, which does not match. The default proxy then
        // stands in, which means the application-wide setting, and the ping is still sent.
        if (!parseHttpProxy(value, &proxy))
            proxy = QNetworkProxy();
        log(checkPlace, options.describeUserProxy ? withoutPassword(value) : withoutCredentials(value));
        break;
    }
    default:
        // Reached when step 2 has failed as well: the application's proxy goes back to the default
        // before the failure is reported.
        QNetworkProxy::setApplicationProxy(QNetworkProxy());
        emit checkFinished(false);
        return;
    }
    send(proxy);
}

void ProxyChecker::send(const QNetworkProxy& proxy)
{
    networkManager->setProxy(proxy);
    QNetworkRequest request(pingUrl());
    // A server that never answers must not hold the probe for good.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = networkManager->get(request);
    // Listed while it runs so that the application can abort it at quit. replyRecieved() takes it
    // off before deleting it, so the list keeps no dangling pointer.
    if (options.pendingReplies)
        options.pendingReplies->append(reply);
    connect(reply, &QNetworkReply::finished, this, &ProxyChecker::replyRecieved);
}

void ProxyChecker::replyRecieved()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    if (options.pendingReplies)
        options.pendingReplies->removeAll(reply);
    reply->deleteLater();

    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << (QStringLiteral("Proxy Check: connection error. ") + reply->errorString());
        log(replyPlace, QStringLiteral("Proxy Check. connection error. %1").arg(reply->errorString()));
        // Only an error of the connection leads to the next way: a failure at step 0 goes on to
        // the system's proxy.
        ++step;
        nextStepLater();
        return;
    }

    QByteArray body = reply->readAll();
    BinDataStream in(&body, QIODevice::ReadOnly);
    // Version and byte order have to be set before the read, as both govern how the bytes are
    // taken apart.
    in.setVersion(QDataStream::Qt_4_6);
    in.setByteOrder(QDataStream::LittleEndian);
    QByteArray bytes;
    in >> bytes;
    // A body that is cut short or is no such array counts as empty and so fails the comparison
    // with "OK".
    if (in.status() != QDataStream::Ok)
        bytes.clear();
    const int zero = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
    log(replyPlace, QStringLiteral("Proxy Check: response:- %1").arg(text));

    if (text == QLatin1String("OK")) {
        const QNetworkProxy proxy = networkManager->proxy();
        // Set before the signal goes out, because the receiver may send its own request at once
        // and needs this proxy for it.
        QNetworkProxy::setApplicationProxy(proxy);
        qDebug() << "proxy check successfull";
        const QString description = describe(proxy);
        qDebug() << description;
        log(replyPlace, QStringLiteral("Proxy Check successfull: %1").arg(description));
        emit checkFinished(true);
        return;
    }
    log(replyPlace, QStringLiteral("Proxy Check: invalid server response"));
    qDebug() << "ProxyChecker::replyRecieved(). Invalid server response.";
    // The server was reached but did not answer as expected, so the remaining ways are not tried.
    emit checkFinished(false);
}

/*
 * Probes the ways to reach the update server one at a time and makes the first that answers "OK"
 * the application-wide proxy. checkNextMethod() picks the proxy for methodIndex and sends the
 * ping; replyRecieved() judges the answer and, on a network error, advances methodIndex and
 * schedules the next try. The manager's proxy is state the two share: set before the request, read
 * back on success. The work runs on the event loop, so start() returns before the outcome arrives
 * as checkFinished().
 */
#include "updater/client/proxychecker.h"

#include "core/bindatastream.h"
#include "core/log.h"
#include "platform/systemproxy.h"
#include "updater/settings/updaterfiles.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QRegExp>
#include <QTimer>

namespace zvnu {

namespace {

// QRegExp on purpose: its longest-match alternatives split the value the
// way this pattern was written for. The user name ends at the first
    // ":", so a password may hold one and never shows as the user.
QRegExp httpProxyPattern()
{
    // Captures used by parseHttpProxy(): 4 user, 5 password, 8 host, 9 port. "user:pw@host:8080"
    // gives "user", "pw", "host" and "8080".
    return QRegExp(QStringLiteral("(http://)?((?!//)(([^:]*):(.*)|(.*))@)?((.*):(\\d{1,5}))/?"));
}

} // namespace

ProxyChecker::ProxyChecker(QObject* parent)
    : QObject(parent), networkManager(new QNetworkAccessManager(this))
{
}

QUrl ProxyChecker::pingUrl()
{
    return QUrl(updaterServerBase() + QStringLiteral("/ping.aspx"));
}

// The port is required, so an empty value or a bare "host" returns false and leaves *proxy as it
// was. A null proxy only tests the value.
bool ProxyChecker::parseHttpProxy(const QString& value, QNetworkProxy* proxy)
{
    QRegExp re = httpProxyPattern();
    if (re.indexIn(value) < 0)
        return false;
    if (proxy)
        *proxy = QNetworkProxy(QNetworkProxy::HttpProxy, re.cap(8), quint16(re.cap(9).toUInt()), re.cap(4),
                               re.cap(5));
    return true;
}

QString ProxyChecker::describe(const QNetworkProxy& proxy)
{
    if (proxy.type() == QNetworkProxy::NoProxy)
        return QStringLiteral("NoProxy");
    QString who = proxy.user();
    if (!who.isEmpty())
        who += QLatin1Char('@');
    return QStringLiteral("http://%1%2:%3").arg(who, proxy.hostName()).arg(proxy.port());
}

QString ProxyChecker::withoutPassword(const QString& value)
{
    QNetworkProxy proxy;
    // With no "@" lastIndexOf() gives -1, so mid(0) returns the whole value.
    if (parseHttpProxy(value, &proxy) && !proxy.user().isEmpty())
        return describe(proxy);
    // Whatever precedes an "@" may hold credentials.
    return value.mid(value.lastIndexOf(QLatin1Char('@')) + 1);
}

void ProxyChecker::start()
{
    // Nothing sets started back to false, so one object makes one probe.
    if (started)
        return;
    started = true;
    methodIndex = 0;
    checkNextMethod();
}

void ProxyChecker::nextMethodLater()
{
    // Going through the timer lets the finished reply's handler return before the next request
    // starts.
    QTimer::singleShot(50, this, &ProxyChecker::checkNextMethod);
}

void ProxyChecker::checkNextMethod()
{
    QNetworkProxy proxy;
    switch (methodIndex) {
    case 0:
        qDebug() << "NoProxy Check";
        writeLog(QStringLiteral("NoProxy Check"));
        proxy = QNetworkProxy(QNetworkProxy::NoProxy);
        break;
    case 1: {
        qDebug() << "SystemProxy Check";
        writeLog(QStringLiteral("System Proxy Check"));
        const QList<QNetworkProxy> found =
            platform::systemProxyForQuery(QNetworkProxyQuery(pingUrl(), QNetworkProxyQuery::UrlRequest));
        for (int i = 0; i < found.size(); ++i) {
            const QString line =
                QStringLiteral("%3 - http://%1:%2").arg(found.at(i).hostName()).arg(found.at(i).port()).arg(i + 1);
            qDebug() << line;
            writeLog(line);
        }
        // A lone NoProxy entry would only repeat step 0. No request is sent here, so no reply can
        // advance methodIndex; it is set by hand. The return also guarantees that found.first()
        // below has an entry.
        if (found.isEmpty() || (found.size() == 1 && found.first().type() == QNetworkProxy::NoProxy)) {
            qDebug() << "No System Proxies found. Step Skipped.";
            writeLog(QStringLiteral("No System Proxies found. Step Skipped."));
            methodIndex = 2;
            nextMethodLater();
            return;
        }
        proxy = found.first();
        break;
    }
    case 2: {
        qDebug() << "HttpProxy EnvVar Check";
        writeLog(QStringLiteral("Http Proxy Environment Variable Check"));
        const QString value = QProcessEnvironment::systemEnvironment().value(QStringLiteral("http_proxy"));
        if (!parseHttpProxy(value, &proxy))
            proxy = QNetworkProxy();
        // The variable may carry credentials, so it reaches the log only through
        // withoutPassword().
        writeLog(withoutPassword(value));
        break;
    }
    // Reached once the ping of step 2 has failed too: no method is left.
    default:
        QNetworkProxy::setApplicationProxy(QNetworkProxy());
        emit checkFinished(false);
        return;
    }

    // Requests never overlap, so when a reply comes in the manager still holds the proxy that
    // reply went through.
    networkManager->setProxy(proxy);
    QNetworkRequest request(pingUrl());
    // A server that never answers must not hold the run for good.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = networkManager->get(request);
    connect(reply, &QNetworkReply::finished, this, &ProxyChecker::replyRecieved);
}

void ProxyChecker::replyRecieved()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    // A transfer timeout aborts the reply and lands here as well, so a silent server costs one
    // timeout and then the next method gets its turn.
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "Proxy Check: connection error. " << reply->errorString();
        writeLog(QStringLiteral("Proxy Check. connection error. %1").arg(reply->errorString()));
        ++methodIndex;
        nextMethodLater();
        return;
    }

    QByteArray body = reply->readAll();
    BinDataStream in(&body, QIODevice::ReadOnly);
    in.setVersion(QDataStream::Qt_4_6);
    in.setByteOrder(QDataStream::LittleEndian);
    QByteArray bytes;
    in >> bytes;
    if (in.status() != QDataStream::Ok)
        bytes.clear();
    // Text ends at the first NUL, so "OK" followed by a terminator still compares equal. A body
    // that did not decode becomes empty text and counts as an invalid response.
    const int zero = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
    writeLog(QStringLiteral("Proxy Check: response:- %1").arg(text));

    if (text == QLatin1String("OK")) {
        const QNetworkProxy proxy = networkManager->proxy();
        // Set before the signal, so whoever handles checkFinished(true) can already connect
        // through it.
        QNetworkProxy::setApplicationProxy(proxy);
        const QString description = describe(proxy);
        writeLog(QStringLiteral("Proxy Check successfull: %1").arg(description));
        qDebug() << "proxy check successfull";
        qDebug() << description;
        emit checkFinished(true);
        return;
    }
    // An answer other than "OK" ends the probe with false; the remaining methods are not tried.
    writeLog(QStringLiteral("Proxy Check: invalid server response"));
    qDebug() << "ProxyChecker::replyRecieved(). Invalid server response.";
    emit checkFinished(false);
}

} // namespace zvnu

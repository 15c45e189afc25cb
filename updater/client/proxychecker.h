#pragma once
// Finds how the updater reaches the update server before the protocol
// starts: no proxy, the system's proxy, then "http_proxy"; the first way
// whose ping page answers "OK" becomes the application-wide proxy.
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace zvnu {

// Every probe request gives up after this long.
constexpr int ProxyCheckTimeoutMs = 30000;

class ProxyChecker : public QObject
{
    Q_OBJECT
public:
    explicit ProxyChecker(QObject* parent);

    // Begins the probe; a second call does nothing.
    void start();
    void setTransferTimeout(int ms) { timeoutMs = ms; }

    // The update server's ping page.
    static QUrl pingUrl();
    // Reads an "http_proxy" value; false when it names no proxy.
    static bool parseHttpProxy(const QString& value, QNetworkProxy* proxy);
    // "NoProxy", or an http address with user, host and port; never the password.
    static QString describe(const QNetworkProxy& proxy);
    // An "http_proxy" value fit for the log: any password left out.
    static QString withoutPassword(const QString& value);

signals:
    void checkFinished(bool ok);

private slots:
    void replyRecieved();
    void checkNextMethod();

private:
    void nextMethodLater();

    qint32 methodIndex = 0;
    QNetworkAccessManager* networkManager;
    bool started = false;
    int timeoutMs = ProxyCheckTimeoutMs;
};

} // namespace zvnu

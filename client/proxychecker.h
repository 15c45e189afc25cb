#pragma once
// Finds how this machine reaches the update server: no proxy, the system's
// proxy, then "http_proxy"; the first way whose ping is answered with "OK"
// becomes the application-wide proxy. The viewer and the updater both probe;
// what differs between them is in ProxyCheckerOptions.
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The update server's base address: the built-in one unless ZVN_UPDATE_BASE
// names another. No trailing "/".
QString updateServerBase();

// Every request to the update server gives up after this long.
constexpr int UpdateRequestTimeoutMs = 30000;

struct ProxyCheckerOptions {
    // When given, holds the requests in flight so the application can abort them at quit.
    QList<QNetworkReply*>* pendingReplies = nullptr;
    // The viewer's log lines name the function that wrote them; the updater's carry no place.
    bool logPlaces = true;
    // The updater logs an "http_proxy" with a user as its description; the viewer
    // logs the value without what precedes its last "@".
    bool describeUserProxy = false;
    // The system's proxies for a request; empty: the platform's answer (tests
    // give their own).
    std::function<QList<QNetworkProxy>(const QNetworkProxyQuery&)> systemProxyQuery;
};

// The updater's way of probing: its own log, no pending list.
inline ProxyCheckerOptions updaterProxyCheckerOptions()
{
    ProxyCheckerOptions o;
    o.logPlaces = false;
    o.describeUserProxy = true;
    return o;
}

class ProxyChecker : public QObject {
    Q_OBJECT
public:
    explicit ProxyChecker(QObject* parent, QList<QNetworkReply*>* pendingReplies = nullptr);
    ProxyChecker(QObject* parent, const ProxyCheckerOptions& options);

    void start();
    void setTransferTimeout(int ms) { timeoutMs = ms; }

    // Reads an "http_proxy" value; false when it names no proxy.
    static bool parseHttpProxy(const QString& value, QNetworkProxy* proxy);
    // The update server's ping page.
    static QUrl pingUrl();
    // The value without anything up to its last "@", for the log.
    static QString withoutCredentials(const QString& value);
    // A value with a user as its description (never the password); else withoutCredentials.
    static QString withoutPassword(const QString& value);
    // "NoProxy", or user, host and port; never the password.
    static QString describe(const QNetworkProxy& proxy);

signals:
    void checkFinished(bool ok);

private slots:
    void replyRecieved();
    void checkNextMethod();

private:
    void send(const QNetworkProxy& proxy);
    void nextStepLater();
    void log(const QString& place, const QString& text) const;
    void debugAndLog(const QString& place, const QString& text) const;

    int step = 0;
    QNetworkAccessManager* networkManager;
    bool started = false;
    ProxyCheckerOptions options;
    int timeoutMs = UpdateRequestTimeoutMs;
};

#pragma once
// Finds how this machine reaches the update server: no proxy, the system's
// proxy, then "http_proxy"; the first way whose ping is answered with "OK"
// becomes the application-wide proxy.
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The update server's base address: the built-in one unless ZVN_UPDATE_BASE
// names another. No trailing "/".
QString updateServerBase();

// Every request to the update server gives up after this long.
constexpr int UpdateRequestTimeoutMs = 30000;

class ProxyChecker : public QObject
{
    Q_OBJECT
public:
    // pendingReplies, when given, holds the requests in flight so the
    // application can abort them at quit.
    explicit ProxyChecker(QObject* parent, QList<QNetworkReply*>* pendingReplies = nullptr);

    void start();
    void setTransferTimeout(int ms) { timeoutMs = ms; }

    // Reads an "http_proxy" value; false when it names no proxy.
    static bool parseHttpProxy(const QString& value, QNetworkProxy* proxy);
    // The value without anything up to its last "@", for the log.
    static QString withoutCredentials(const QString& value);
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

    int step = 0;
    QNetworkAccessManager* networkManager;
    bool started = false;
    QList<QNetworkReply*>* pending;
    int timeoutMs = UpdateRequestTimeoutMs;
};

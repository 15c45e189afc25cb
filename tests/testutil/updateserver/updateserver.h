#pragma once
// A small stand-in for the update server, for tests and local runs. It
// listens on 127.0.0.1 only and answers HTTP/1.1 requests from handlers
// registered per path. Requests in proxy form ("GET http://host/path") are
// served as well, so it doubles as the proxy that a probe goes through.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>

class QTcpSocket;

class UpdateServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target; // as sent on the request line
        QString path;
        QUrlQuery query;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        bool proxyForm = false; // the target was an absolute URL
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        bool hang = false; // keep the connection open and never answer
        // After the body, this many more bytes (announced in the length),
        // sent as the client takes them, or one every dripMs when set.
        qint64 streamBytes = 0;
        int dripMs = 0;
    };

    using Handler = std::function<Response(const Request&)>;

    explicit UpdateServer(QObject* parent = nullptr);
    ~UpdateServer() override;

    // Port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseAddress() const;

    void setHandler(const QString& path, Handler handler);

    // The ping page: the probe's request (no query) and the update check
    // ("ZVNUC" in the query) share "/ping.aspx".
    void setPingResponse(const Response& response) { ping = response; }
    void setUpdateCheckResponse(const Response& response) { updateCheck = response; }

    const QList<Request>& requests() const { return received; }
    // Stream bytes sent so far, over all connections.
    qint64 streamedBytes() const { return streamed; }
    void clearRequests() { received.clear(); }

    // A byte array in a little-endian data stream: 32-bit length, then bytes.
    static QByteArray lengthPrefixed(const QByteArray& bytes);
    // The ping answer that a probe accepts.
    static QByteArray pingOk();
    // <update><next-update>TEXT</next-update></update>
    static QByteArray updateCheckReply(const QString& nextUpdate);

signals:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    Response respond(const Request& request);

    QTcpServer server;
    QMap<QString, Handler> handlers;
    QMap<QTcpSocket*, QByteArray> buffers;
    QList<Request> received;
    Response ping;
    Response updateCheck;
    qint64 streamed = 0;

    void stream(QTcpSocket* socket, qint64 left, int dripMs);
};

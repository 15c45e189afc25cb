#include "updateserver.h"

#include <QTimer>

#include <memory>

#include <QDataStream>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

UpdateServer::UpdateServer(QObject* parent) : QObject(parent)
{
    ping.body = pingOk();
    updateCheck.body = updateCheckReply(QStringLiteral("none"));
    updateCheck.contentType = "text/xml; charset=utf-8";
    connect(&server, &QTcpServer::newConnection, this, &UpdateServer::onNewConnection);
}

UpdateServer::~UpdateServer()
{
    // Sockets die with the listening server, after the members their
    // handlers use; cut them loose first.
    const QList<QTcpSocket*> sockets = server.findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
    buffers.clear();
    server.close();
}

bool UpdateServer::listen(quint16 port)
{
    return server.listen(QHostAddress::LocalHost, port);
}

quint16 UpdateServer::port() const
{
    return server.serverPort();
}

QString UpdateServer::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void UpdateServer::setHandler(const QString& path, Handler handler)
{
    handlers.insert(path, std::move(handler));
}

QByteArray UpdateServer::lengthPrefixed(const QByteArray& bytes)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_4_6);
    s.setByteOrder(QDataStream::LittleEndian);
    s << bytes;
    return out;
}

QByteArray UpdateServer::pingOk()
{
    return lengthPrefixed("OK");
}

QByteArray UpdateServer::updateCheckReply(const QString& nextUpdate)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><update><next-update>" + nextUpdate.toHtmlEscaped().toUtf8()
           + "</next-update></update>";
}

void UpdateServer::onNewConnection()
{
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void UpdateServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const int headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        Request request;
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                       lines.at(i).mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length", "0").toInt();
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);

        request.proxyForm = request.target.startsWith("http://");
        const QUrl url = request.proxyForm ? QUrl::fromEncoded(request.target)
                                           : QUrl::fromEncoded("http://127.0.0.1" + request.target);
        request.path = url.path();
        request.query = QUrlQuery(url);
        received << request;

        const Response response = respond(request);
        emit requestReceived();
        if (response.hang)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status)
                         + "\r\nContent-Type: " + response.contentType
                         + "\r\nContent-Length: " + QByteArray::number(response.body.size() + response.streamBytes)
                         + "\r\nConnection: close\r\n\r\n" + response.body;
        socket->write(out);
        if (response.streamBytes > 0) {
            stream(socket, response.streamBytes, response.dripMs);
            return;
        }
        socket->disconnectFromHost();
        return;
    }
}

void UpdateServer::stream(QTcpSocket* socket, qint64 left, int dripMs)
{
    auto remaining = std::make_shared<qint64>(left);
    if (dripMs > 0) {
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket, remaining, timer] {
            if (*remaining <= 0 || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            socket->write("x", 1);
            --*remaining;
            ++streamed;
        });
        timer->start(dripMs);
        return;
    }
    // Only as fast as the client reads, so the server side stays small too.
    auto feed = [this, socket, remaining] {
        static const QByteArray block(64 * 1024, 'x');
        while (*remaining > 0 && socket->bytesToWrite() < 256 * 1024
               && socket->state() == QAbstractSocket::ConnectedState) {
            const qint64 n = qMin<qint64>(*remaining, block.size());
            socket->write(block.constData(), n);
            *remaining -= n;
            streamed += n;
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, feed);
    feed();
}

UpdateServer::Response UpdateServer::respond(const Request& request)
{
    const auto handler = handlers.constFind(request.path);
    if (handler != handlers.constEnd())
        return (*handler)(request);
    if (request.path == QLatin1String("/ping.aspx"))
        return request.query.hasQueryItem(QStringLiteral("ZVNUC")) ? updateCheck : ping;
    Response missing;
    missing.status = 404;
    return missing;
}

#include "packageservice.h"

#include "core/bindatastream.h"
#include "packagetools.h"

#include <QCryptographicHash>
#include <QDataStream>

namespace {

QDataStream& pinned(QDataStream& s)
{
    s.setVersion(QDataStream::Qt_4_6);
    s.setByteOrder(QDataStream::LittleEndian);
    return s;
}

QString valueOf(const QString& field)
{
    return field.mid(field.indexOf(QLatin1Char('=')) + 1);
}

} // namespace

PackageService::PackageService(UpdateServer& server)
{
    server.setHandler(QStringLiteral("/update.aspx"),
                      [this](const UpdateServer::Request& request) { return answer(request); });
}

QByteArray PackageService::status(quint32 word)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    pinned(s) << word;
    return out;
}

QByteArray PackageService::md5Frame(const QByteArray& data)
{
    return status(16) + QCryptographicHash::hash(data, QCryptographicHash::Md5) + data;
}

const PackageService::Package* PackageService::find(const QString& version) const
{
    for (const Package& p : packages) {
        if (p.version == version)
            return &p;
    }
    return nullptr;
}

UpdateServer::Response PackageService::answer(const UpdateServer::Request& request)
{
    QDataStream in(request.body);
    pinned(in);
    QByteArray field;
    QStringList texts;
    for (int i = 0; i < 3; ++i) {
        in >> field;
        texts << QString::fromUtf8(field);
    }
    const QString command = valueOf(texts.value(0));
    const int call = commands.count(command);
    commands << command;
    qint32 offset = -1;
    UpdateServer::Response response;

    if (command == QLatin1String("AvailList")) {
        QString xml = QStringLiteral("<update-list>");
        for (const Package& p : packages)
            xml += QStringLiteral("<update version='%1'/>").arg(p.version);
        xml += QStringLiteral("</update-list>");
        QByteArray list;
        BinDataStream s(&list, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_4_6);
        s.setByteOrder(QDataStream::LittleEndian);
        s.writeString(xml);
        response.body = status() + md5Frame(list);
    } else if (command == QLatin1String("UpdateFile")) {
        const Package* p = find(valueOf(texts.value(2)));
        if (!p) {
            response.body = status(0x7777);
        } else {
            QByteArray description;
            QDataStream s(&description, QIODevice::WriteOnly);
            pinned(s) << p->name << (p->announcedSize >= 0 ? p->announcedSize : qint64(p->bytes.size()));
            response.body = status() + description + md5Frame(testpackage::chunkTable(p->bytes));
        }
    } else if (command == QLatin1String("GetUpdatePackage")) {
        qint32 size = 0;
        in >> offset >> size;
        chunkOffsets << offset;
        const Package* p = find(valueOf(texts.value(2)));
        response.body = p && offset >= 0 ? status() + md5Frame(p->bytes.mid(offset, size)) : status(0x7777);
    } else {
        response.body = status();
    }
    if (tamper)
        tamper(command, offset, call, response);
    return response;
}

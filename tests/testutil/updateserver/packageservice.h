#pragma once
// The update protocol on "/update.aspx" of an UpdateServer: the list of
// updates, package descriptions with their chunk tables, and chunks of at
// most the asked size. A tamper hook lets a test turn any answer hostile.
#include "updateserver.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PackageService {
public:
    struct Package {
        QString version;           // "1.2.4"
        QByteArray name;           // file name in the description
        QByteArray bytes;          // what the chunks serve
        qint64 announcedSize = -1; // -1: the real size
    };

    // command: "AvailList", "UpdateFile", "GetUpdatePackage", "ErrReport";
    // call counts that command's requests from 0.
    using Tamper = std::function<void(const QString& command, qint32 offset, int call, UpdateServer::Response& answer)>;

    explicit PackageService(UpdateServer& server);

    void setPackages(const QList<Package>& list) { packages = list; }
    Tamper tamper;

    int count(const QString& command) const { return commands.count(command); }
    QStringList commands;
    QList<qint32> chunkOffsets;

    // Reply pieces.
    static QByteArray status(quint32 word = 0x4321);
    static QByteArray md5Frame(const QByteArray& data);

private:
    UpdateServer::Response answer(const UpdateServer::Request& request);
    const Package* find(const QString& version) const;

    QList<Package> packages;
};

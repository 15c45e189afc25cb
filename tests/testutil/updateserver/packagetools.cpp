#include "packagetools.h"

#include "storage/archive/rxzip.h"
#include "updater/download/safefile.h"
#include "updater/package/packagesignature.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

namespace testpackage {

QByteArray testSeed()
{
    return QByteArray::fromHex("7a766e2d746573742d6b65792d6f6e6c792d666f722d746573747321212121aa");
}

QByteArray otherSeed()
{
    return QByteArray::fromHex("6e6f742d7468652d72656c656173652d6b65792d6174616c6c2d2d2d2d2d2d55");
}

void useTestKey()
{
    qputenv("ZVN_UPDATE_PUBLIC_KEY", PackageSignature::publicKeyOf(testSeed()).toHex());
}

QByteArray scramble(const QByteArray& document, const QByteArray& key)
{
    QByteArray bytes = document;
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    return bytes.toBase64();
}

bool build(const QString& archivePath, const QMap<QString, QByteArray>& files, const QByteArray& seed)
{
    QTemporaryDir staging;
    if (!staging.isValid())
        return false;
    QDir().mkpath(QFileInfo(archivePath).absolutePath());
    {
        RXZip archive;
        if (!archive.create(archivePath, true))
            return false;
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            const QStringList parts = it.key().split(QLatin1Char('/'));
            Ref<IArchiveFolder> folder;
            for (int i = 0; i + 1 < parts.size(); ++i)
                folder = archive.getFolder(parts.at(i), folder);
            const QString source = staging.filePath(it.key());
            QDir().mkpath(QFileInfo(source).absolutePath());
            QFile f(source);
            if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size())
                return false;
            f.close();
            if (archive.addFile(source, folder).isNull())
                return false;
        }
        const bool saved = archive.save();
        archive.close();
        if (!saved)
            return false;
    }
    return seed.isEmpty() || sign(archivePath, seed);
}

bool sign(const QString& archivePath, const QByteArray& seed)
{
    return PackageSignature::sign(archivePath, seed, nullptr);
}

QByteArray chunkTable(const QByteArray& bytes, int chunk)
{
    QByteArray table;
    for (int i = 0, at = 0; at < bytes.size(); ++i, at += chunk)
        table += SafeFile::journalRecord(i, bytes.mid(at, chunk));
    return table;
}

QMap<QString, QString> listing(const QString& root, const QStringList& skip)
{
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString rel = QDir(root).relativeFilePath(info.filePath());
        bool skipped = false;
        for (const QString& s : skip)
            skipped = skipped || rel == s || rel.startsWith(s + QLatin1Char('/'));
        if (skipped)
            continue;
        if (info.isSymLink()) {
            out.insert(rel, QStringLiteral("link ") + info.symLinkTarget());
            continue;
        }
        QByteArray bytes;
        if (!info.isDir()) {
            QFile f(info.filePath());
            bytes = f.open(QIODevice::ReadOnly) ? f.readAll().toHex() : QByteArray("unreadable");
        }
        out.insert(rel, QStringLiteral("%1 %2 %3")
                            .arg(info.isDir() ? QStringLiteral("dir") : QStringLiteral("file"))
                            .arg(int(info.permissions()), 0, 16)
                            .arg(QString::fromLatin1(bytes)));
    }
    return out;
}

} // namespace testpackage

#include "protoutil.h"
#include "tests/testutil/testdata.h"

#include "core/bindatastream.h"
#include "core/log.h"
#include "storage/archive/rxzip.h"
#include "updater/download/safefile.h"
#include "packagetools.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

void ensureApplication()
{
    testutil::coreApplication();
    testpackage::useTestKey();
}

LogFile::LogFile(const QString& p) : path(p)
{
    setLogFilePath(p);
}

QString LogFile::text() const
{
    return QString::fromUtf8(fileBytes(path));
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

namespace reply {

QByteArray status(quint32 word)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << word;
    return out;
}

QByteArray md5Frame(const QByteArray& data)
{
    return status(16) + QCryptographicHash::hash(data, QCryptographicHash::Md5) + data;
}

QByteArray listString(const QString& xml)
{
    QByteArray out;
    BinDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_4_6);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeString(xml);
    return out;
}

QByteArray description(const QByteArray& name, qint64 size)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_4_6);
    s.setByteOrder(QDataStream::LittleEndian);
    s << name << size;
    return out;
}

} // namespace reply

RequestFields readRequest(const QByteArray& body, int textCount, int numberCount, bool trailingArray)
{
    RequestFields fields;
    QDataStream s(body);
    s.setVersion(QDataStream::Qt_4_6);
    s.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < textCount; ++i) {
        QByteArray b;
        s >> b;
        fields.texts << QString::fromUtf8(b);
    }
    for (int i = 0; i < numberCount; ++i) {
        qint32 n = 0;
        s >> n;
        fields.numbers << n;
    }
    if (trailingArray)
        s >> fields.trailingBytes;
    return fields;
}

QByteArray scramble(const QByteArray& document, const QByteArray& key)
{
    return testpackage::scramble(document, key);
}

bool buildArchive(const QString& archivePath, const QMap<QString, QByteArray>& files, bool signIt)
{
    return testpackage::build(archivePath, files, signIt ? testpackage::testSeed() : QByteArray());
}

QByteArray chunkTableOf(const QByteArray& bytes, int chunk)
{
    QByteArray table;
    for (int i = 0, at = 0; at < bytes.size(); ++i, at += chunk)
        table += SafeFile::journalRecord(i, bytes.mid(at, chunk));
    return table;
}

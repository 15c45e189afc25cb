/*
 * Exchanges binary messages with an update server by HTTP POST, driven by the event loop: a
 * request method starts an exchange and a finished slot carries it on. List and package requests
 * share one set of watched-reply fields, so the busy flag admits one such exchange at a time.
 * While it runs, readyRead gathers its bytes and a timer aborts it on cancel, deadline or low
 * rate. A package download goes from its description to chunk after chunk until offset equals the
 * total size. Replies must be read in order: status word, then name and size for a description,
 * then the digest frame. Settings must be non-null before anything is sent.
 */
#include "updater/protocol/trans.h"

#include "core/bindatastream.h"
#include "core/digits.h"
#include "core/log.h"
#include "updater/download/safefile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QDomDocument>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtEndian>

#include <QElapsedTimer>

#include <climits>

namespace {

const quint32 StatusOk = 0x4321;
const quint32 DigestLength = 16;

const char* const DownloadCaption = "التحميل:";

QDataStream& pinned(QDataStream& stream)
{
    // Both settings are part of the wire format. QDataStream otherwise writes big-endian and in
    // the version of the Qt it is built with, so a Qt upgrade could change the bytes.
    stream.setVersion(QDataStream::Qt_4_6);
    stream.setByteOrder(QDataStream::LittleEndian);
    return stream;
}

// Each key travels with its value as one length-prefixed UTF-8 field.
void writeField(QDataStream& out, const QString& keyAndValue)
{
    // As a QByteArray the text goes out as a 32-bit byte count and the raw bytes; streaming the
    // QString itself would send UTF-16. "command=ErrReport" becomes 11 00 00 00 and then its 17
    // bytes.
    out << keyAndValue.toUtf8();
}

// "%L1ك.ب من %L2ك.ب": kilobytes in the locale's digits, no decimals.
QString sizeText(qint64 held, qint64 total)
{
    return QStringLiteral("%L1ك.ب من %L2ك.ب")
        .arg(double(held) / 1024.0, 0, 'f', 0)
        .arg(double(total) / 1024.0, 0, 'f', 0);
}

// Milliseconds since the first call. Only differences between two readings mean anything, and a
// change of the system clock does not disturb them.
qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Whole percent, rounded down: 1999 of 2000 gives 99, so 100 shows only once the part reaches the
// whole. An unknown or zero whole gives 0 instead of a division by zero.
qint32 percent(double part, double whole)
{
    if (whole <= 0)
        return 0;
    return qint32(100.0 * part / whole);
}

// For display only, in the locale's digits. Request bodies use versionString() instead, so the
// user's locale does not reach the server.
QString localVersion(const Version& v)
{
    return QStringLiteral("%L1.%L2.%L3").arg(v.major).arg(v.minor).arg(v.build);
}

} // namespace

QString TransDiskFullText()
{
    return QStringLiteral("فشلت الكتابة على القرص: لا توجد مساحة خالية كافية لحفظ التحديث.");
}

// The returned list is not null even on failure; callers must look at its result. A well-formed
// list without "update" children is a success with no entries.
Ref<AvailableUpdates> parseAvailableUpdates(const QByteArray& data, Ref<UpdateSettings> settings)
{
    BinDataStream in(data);
    in.setVersion(QDataStream::Qt_4_6);
    in.setByteOrder(QDataStream::LittleEndian);
    const QString text = in.readString();

    Ref<AvailableUpdates> list(new AvailableUpdates);
    QDomDocument document;
    if (text.isEmpty() || !document.setContent(text, false)
        || document.documentElement().nodeName() != QLatin1String("update-list")) {
        list->result = Result(true, 0, QStringLiteral("error parsing available list"));
        return list;
    }

    // An entry whose version does not read keeps the one before it.
    Version version;
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.nodeName() != QLatin1String("update"))
            continue;
        const QStringList parts =
            node.toElement().attribute(QStringLiteral("version")).split(QLatin1Char('.'), Qt::SkipEmptyParts);
        if (parts.size() >= 3) {
            bool ok1 = false, ok2 = false, ok3 = false;
            const int major = parseNumber(parts.at(0), &ok1);
            const int minor = parseNumber(parts.at(1), &ok2);
            const int build = parseNumber(parts.at(2), &ok3);
            if (ok1 && ok2 && ok3)
                version = Version(major, minor, build);
        }
        Ref<Update> update(new Update);
        update->version = version;
        update->settings = settings;
        list->updates.append(update);
    }
    list->result = Result();
    return list;
}

Trans::Trans(Ref<UpdateSettings> settings, QObject* parent)
    : QObject(parent), availableUpdates(new AvailableUpdates), networkManager(new QNetworkAccessManager(this)),
      cancelWatch(new QTimer(this))
{
    // The timer is only prepared here; postWatched() starts it and checkCancel() stops it once
    // there is nothing left to watch.
    cancelWatch->setInterval(TransCancelPollMs);
    connect(cancelWatch, &QTimer::timeout, this, &Trans::checkCancel);
    setSettings(settings);
}

// The network manager and the timer are QObject children, so they are deleted along with this
// object.
Trans::~Trans() = default;

void Trans::setSettings(Ref<UpdateSettings> newSettings)
{
    settings = newSettings;
    // Null settings are accepted here, but the request methods dereference them, so real ones must
    // be set before a request.
    if (settings.isNull())
        return;
    QDir().mkpath(settings->appDir + QLatin1Char('/') + settings->downloadsDir);
    QDir().mkpath(settings->appDir + QLatin1Char('/') + settings->tempDir);
}

QByteArray Trans::listRequestBody(const QString& softwareID, const Version& current)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    pinned(out);
    writeField(out, QStringLiteral("command=AvailList"));
    writeField(out, QStringLiteral("softwareID=%1").arg(softwareID));
    writeField(out, QStringLiteral("currentVersion=%1").arg(current.versionString()));
    return body;
}

QByteArray Trans::updateFileRequestBody(const QString& softwareID, const Version& version)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    pinned(out);
    writeField(out, QStringLiteral("command=UpdateFile"));
    writeField(out, QStringLiteral("softwareID=%1").arg(softwareID));
    writeField(out, QStringLiteral("version=%1").arg(version.versionString()));
    return body;
}

QByteArray Trans::chunkRequestBody(const QString& softwareID, const Version& version, qint32 offset, qint32 size)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    pinned(out);
    writeField(out, QStringLiteral("command=GetUpdatePackage"));
    writeField(out, QStringLiteral("softwareID=%1").arg(softwareID));
    writeField(out, QStringLiteral("version=%1").arg(version.versionString()));
    // Two bare 32-bit integers, without key or length prefix. An offset of 1048576 goes out as 00
    // 00 10 00.
    out << offset << size;
    return body;
}

QByteArray Trans::errorReportRequestBody(const QString& softwareID, const Version& current, const QByteArray& report)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    pinned(out);
    writeField(out, QStringLiteral("command=ErrReport"));
    writeField(out, QStringLiteral("softwareID=%1").arg(softwareID));
    writeField(out, QStringLiteral("currentVersion=%1").arg(current.versionString()));
    // The report goes as a length-prefixed byte array without a "key=" in front, unlike the fields
    // before it.
    out << report;
    return body;
}

// Consumes exactly four bytes of a good reply, which leaves the device at the start of whatever
// follows. It must therefore be called once, before any other read.
Result Trans::readReplyStatus(QIODevice* reply)
{
    // The cast gives null for a plain buffer, which has no network error to look at. A failed
    // exchange is handed in as the QNetworkReply itself and is caught here.
    auto* network = qobject_cast<QNetworkReply*>(reply);
    if (!reply || (network && network->error() != QNetworkReply::NoError)) {
        writeLog(QStringLiteral("error in connection"));
        return Result(true, 0, QStringLiteral("error in connection"));
    }
    const QByteArray word = reply->read(4);
    if (word.size() < 4) {
        writeLog(QStringLiteral("Server response unrecognized."));
        return Result(true, 0, QStringLiteral("Server response unrecognized."));
    }
    // The word is little-endian on the wire, so an accepted reply starts with the bytes 21 43 00
    // 00. The size check above must come first, since this reads four bytes from the array.
    const quint32 status = qFromLittleEndian<quint32>(word.constData());
    if (status == StatusOk)
        return Result();
    writeLog(QStringLiteral("server response not error and not ok: 0x%1").arg(status, 0, 16));
    return Result(true, 0, QStringLiteral("Server side error."));
}

// The frame is a 32-bit length that must be 16, the 16 digest bytes, and then everything left in
// the device as data. It has to be the last part of a reply, because there is no length for the
// data itself. On an error, data is left empty.
Result Trans::readMd5Frame(QIODevice* reply, QByteArray& data)
{
    data.clear();
    const Result frameError(true, 0, QStringLiteral("transErr::Error reading chunk md5"));
    const QByteArray length = reply->read(4);
    if (length.size() < 4 || qFromLittleEndian<quint32>(length.constData()) != DigestLength)
        return frameError;
    const QByteArray expected = reply->read(DigestLength);
    if (expected.size() != int(DigestLength))
        return frameError;
    const QByteArray rest = reply->readAll();
    // An empty payload with the matching digest passes as a success with no data. The chunk loop
    // counts such replies separately.
    if (QCryptographicHash::hash(rest, QCryptographicHash::Md5) != expected)
        return Result(true, 0, QStringLiteral("md5 check failed; transmission error"));
    data = rest;
    return Result();
}

// Both separators are refused whatever the platform. The dot names are compared as a whole, so
// "a..b" passes while ".." does not.
bool Trans::isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && name != QLatin1String(".") && name != QLatin1String("..");
}

// Sends the body without watching it. The finished slot of the request is responsible for
// releasing the reply with deleteLater().
QNetworkReply* Trans::post(const QByteArray& body)
{
    QNetworkRequest request(QUrl(settings->updateUrl));
    // Without a limit a silent server would hold the run for good.
    request.setTransferTimeout(timeoutMs);
    return networkManager->post(request, body);
}

// Starts the one watched exchange and resets what the previous one left: byte counts, the limit
// that was hit, both start times and the gathered data. Callers must have set busy already, or the
// first timer tick would stop the watch.
QNetworkReply* Trans::postWatched(const QByteArray& body, qint64 maxBytes)
{
    QNetworkReply* reply = post(body);
    watchedReply = reply;
    watchedMax = maxBytes;
    watchedBytes = 0;
    windowBytes = 0;
    limitHit = Limit::None;
    // The first rate window opens with the request, not with the first byte, so time the server
    // spends before answering counts towards it.
    requestStarted = windowStarted = monotonicMs();
    watchedData.clear();
    // The network thread stops reading once this much waits unread, so a
    // reply of any size costs at most this plus the reply's own limit.
    reply->setReadBufferSize(256 * 1024);
    connect(reply, &QNetworkReply::readyRead, this, &Trans::watchedProgress);
    cancelWatch->start();
    return reply;
}

void Trans::watchedProgress()
{
    // Ignores signals from a reply that is no longer the watched one, and any bytes that come
    // after a limit has been hit.
    if (sender() != watchedReply || limitHit != Limit::None)
        return;
    // Reading the bytes out also empties the reply's bounded buffer, which lets the network go on
    // receiving.
    const QByteArray piece = watchedReply->readAll();
    windowBytes += piece.size();
    watchedBytes += piece.size();
    // Refused as it arrives, so an endless reply never sits in memory.
    if (watchedBytes > watchedMax) {
        // The limit must be recorded before abort(), because abort() emits finished() at once and
        // failOnLimit() in that slot has to find the reason.
        limitHit = Limit::Oversized;
        watchedData.clear();
        watchedReply->abort();
        return;
    }
    watchedData += piece;
}

QByteArray Trans::takeWatchedData(QNetworkReply* reply)
{
    // Adds the bytes that arrived after the last readyRead was handled, so the end of the reply is
    // not lost.
    QByteArray data = watchedData + reply->readAll();
    watchedData.clear();
    return data;
}

// A finished watched reply, ready to read: one that failed answers for
// itself; otherwise its bytes were read out as they came.
struct Trans::FinishedReply {
    QNetworkReply* reply = nullptr;
    QBuffer buffered;
    // Points either to the reply or to the buffer inside this same struct, so it is valid only
    // while the struct lives, which is the run of one finished slot.
    QIODevice* in = nullptr;
};

bool Trans::openFinishedReply(FinishedReply& finished)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return false;
    // Deletion is deferred because this runs inside a signal of the reply; the caller still reads
    // its error and text afterwards.
    reply->deleteLater();
    finished.reply = reply;
    finished.buffered.setData(takeWatchedData(reply));
    finished.buffered.open(QIODevice::ReadOnly);
    // A failed reply is passed on as itself so that readReplyStatus() sees its network error. The
    // buffer would hide the failure.
    finished.in = reply->error() != QNetworkReply::NoError ? static_cast<QIODevice*>(reply) : &finished.buffered;
    return true;
}

// Runs on each timer tick while a watched request is in flight. Cancel is looked at first, then
// the deadline, then the rate.
void Trans::checkCancel()
{
    if (!busy || !watchedReply) {
        cancelWatch->stop();
        return;
    }
    // The reply then finishes with a network error, and the exchange ends
    // through its usual failure path.
    if (cancelled()) {
        watchedReply->abort();
        return;
    }
    if (limitHit != Limit::None)
        return;
    const qint64 now = monotonicMs();
    // With the default limits, the request ends soon after 50 seconds, before the 60 second
    // silence time-out. Otherwise each full window of 10 seconds must have brought at least 40960
    // bytes, about 4 KiB a second.
    if (now - requestStarted > limits.deadlineMs) {
        limitHit = Limit::Deadline;
    } else if (now - windowStarted >= limits.rateWindowMs) {
        // A drip of bytes keeps a silence time-out from ever firing.
        if (windowBytes < limits.minBytesPerWindow)
            limitHit = Limit::Slow;
        // The count starts again with each window, so a fast start does not make up for a later
        // stall.
        windowBytes = 0;
        windowStarted = now;
    }
    if (limitHit != Limit::None)
        watchedReply->abort();
}

// Must run before the reply's error is looked at: an aborted reply also carries a network error
// and would be reported as a plain connection failure. It ends the whole package download, so a
// caller that gets true must simply return.
bool Trans::failOnLimit()
{
    QString line;
    QString message;
    switch (limitHit) {
    case Limit::None:
        return false;
    case Limit::Oversized:
        line = QStringLiteral("فشلت عملية التحميل: أرسل الخادم بيانات أكثر من المطلوبة.");
        message = QStringLiteral("reply larger than asked");
        break;
    case Limit::Deadline:
        line = QStringLiteral("فشلت عملية التحميل: انقضت المهلة المحددة للطلب.");
        message = QStringLiteral("request deadline passed");
        break;
    case Limit::Slow:
        line = QStringLiteral("فشلت عملية التحميل: سرعة النقل أقل من الحد الأدنى.");
        message = QStringLiteral("transfer slower than the minimum rate");
        break;
    }
    // Cleared before the failure signal goes out, so the same limit is not reported twice.
    limitHit = Limit::None;
    writeLog(QStringLiteral("[Trans] %1").arg(message));
    if (progress) {
        progress->addNewLine();
        progress->addDescriptionLine(line);
    }
    closeDownloadFile();
    lastResult = Result(true, 0, message);
    failUpdateFile(lastResult);
    return true;
}

bool Trans::cancelled() const
{
    // A name before "::" is looked up among namespaces and types only, so this calls the function
    // in the progress namespace and passes it the member of the same name.
    return progress::cancelled(progress);
}

bool Trans::requestAvailableUpdates(QPointer<OperationProgress> channel)
{
    if (busy)
        return false;
    busy = true;
    progress = channel;
    if (progress) {
        progress->addNewLine();
        progress->addDescription(QStringLiteral(" الاتصال بالخادم وتحميل التحديثات المتوفرة .. "));
        progress->reportCaption(QString::fromUtf8(DownloadCaption));
        progress->reportProgress(0, QString());
        emit progress->busyIndicatorProgress();
    }
    QNetworkReply* reply = postWatched(listRequestBody(settings->softwareID, settings->version), limits.otherReplyMax);
    connect(reply, &QNetworkReply::finished, this, &Trans::availableUpdatesDownloadFinished);
    return true;
}

// The failure signal carries no reason. Each failing path therefore stores a list whose result
// holds the error, for lastAvailableUpdates() to return.
void Trans::availableUpdatesDownloadFinished()
{
    FinishedReply finished;
    if (!openFinishedReply(finished))
        return;
    QNetworkReply* reply = finished.reply;
    QIODevice* in = finished.in;
    Ref<AvailableUpdates> failed(new AvailableUpdates);

    // A cancel and a limit also end here, since both abort the reply; for a list they are reported
    // as a connection error.
    if (reply->error() != QNetworkReply::NoError) {
        if (progress) {
            progress->addNewLine();
            progress->addDescriptionLine(QStringLiteral("فشلت عملية تحميل التحديثات المتوفرة نتيجة خطأ فى الاتصال !"));
        }
        writeLog(reply->errorString());
        failed->result = Result(true, 0, QStringLiteral("connection error"));
        availableUpdates = failed;
        // Cleared before the signal, so that a directly connected listener can start the next
        // exchange from inside it. The other endings keep the same order.
        busy = false;
        emit availableUpdatesDownloadFailed();
        return;
    }
    const Result status = readReplyStatus(in);
    if (status.isError) {
        if (progress) {
            progress->addNewLine();
            progress->addDescriptionLine(
                QStringLiteral("فشلت عملية تحميل التحديثات المتوفرة نتيجة خطأ فى استجابة الخادم!"));
        }
        failed->result = status;
        availableUpdates = failed;
        busy = false;
        emit availableUpdatesDownloadFailed();
        return;
    }
    if (progress) {
        progress->addDescriptionLine(QStringLiteral("تم"));
        progress->addDescription(QStringLiteral("فحص قائمة التحديثات .."));
        progress->reportCaption(QString::fromUtf8(DownloadCaption));
        progress->reportProgress(100, QString());
    }
    QByteArray data;
    const Result frame = readMd5Frame(in, data);
    if (frame.isError) {
        if (progress) {
            progress->addNewLine();
            progress->addDescription(QStringLiteral("قائمة التحديثات غير صالحة"));
        }
        failed->result = frame;
        availableUpdates = failed;
        busy = false;
        emit availableUpdatesDownloadFailed();
        return;
    }
    availableUpdates = parseAvailableUpdates(data, settings);
    if (availableUpdates->result.isError) {
        if (progress) {
            progress->addNewLine();
            progress->addDescriptionLine(QStringLiteral("قائمة التحديثات غير صالحة"));
        }
        busy = false;
        emit availableUpdatesDownloadFailed();
        return;
    }
    if (progress) {
        progress->addDescriptionLine(QStringLiteral("تم"));
        progress->reportCaption(QString::fromUtf8(DownloadCaption));
        progress->reportProgress(100, QString());
    }
    busy = false;
    emit availableUpdatesDownloadSuccess(availableUpdates);
}

bool Trans::requestUpdateFile(Ref<Update> update, QPointer<OperationProgress> channel)
{
    if (busy || update.isNull())
        return false;
    progress = channel;
    busy = true;
    if (progress) {
        progress->addNewLine();
        progress->addDescription(QStringLiteral("تحميل التحديث ") + localVersion(update->version)
                                 + QStringLiteral(" ..") + QStringLiteral("\r\n"));
        progress->addDescription(QStringLiteral("تحميل معلومات التحديث .. "));
        progress->reportCaption(QString::fromUtf8(DownloadCaption));
        progress->reportProgress(0, QString());
        emit progress->busyIndicatorProgress();
    }
    // Kept for the whole download: every chunk request names its version, and the description's
    // file name and table are stored in it.
    currentUpdate = update;
    // Both counters cover one run and start from zero here, not with each chunk.
    emptyChunks = 0;
    chunkRequests = 0;
    QNetworkReply* reply =
        postWatched(updateFileRequestBody(settings->softwareID, update->version), limits.otherReplyMax);
    connect(reply, &QNetworkReply::finished, this, &Trans::updateFileInfoDownloadFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &Trans::downloadProgress);
    return true;
}

// Common ending of a failed package download. Where a file is open, callers close it first,
// because a listener may start a new run from inside the signal.
void Trans::failUpdateFile(const Result& result)
{
    busy = false;
    emit updateFileDownloadFailed(result);
}

void Trans::closeDownloadFile()
{
    // A download can fail before any file object exists, for example when the description request
    // hits a limit.
    if (downloadFile)
        downloadFile->close();
}

// Reads the package description, decides how much of an earlier download can be kept, and then
// either starts the chunk loop or finishes at once.
void Trans::updateFileInfoDownloadFinished()
{
    FinishedReply finished;
    if (!openFinishedReply(finished))
        return;
    QNetworkReply* reply = finished.reply;
    QIODevice* in = finished.in;
    const QString serverFailure = QStringLiteral("فشلت عملية التحميل نتيجة خطأ فى استجابة الخادم.");
    if (failOnLimit())
        return;

    if (reply->error() != QNetworkReply::NoError) {
        if (progress) {
            progress->addNewLine();
            progress->addDescriptionLine(QStringLiteral("فشلت عملية التحميل نتيجة خطأ فى الاتصال."));
        }
        failUpdateFile(Result(true, 0, QStringLiteral("connection error.")));
        return;
    }
    const Result status = readReplyStatus(in);
    if (status.isError) {
        if (progress) {
            progress->addNewLine();
            progress->addDescriptionLine(serverFailure);
        }
        failUpdateFile(status);
        return;
    }

    QByteArray nameBytes;
    qint64 size64 = -1;
    {
        // The stream takes just the name and the size from the device, so the digest frame can be
        // read from the same device right after it.
        QDataStream stream(in);
        pinned(stream);
        stream >> nameBytes >> size64;
        // A truncated description gives an empty name, which isPlainFileName() refuses below, so
        // it shares the failure path of a bad name.
        if (stream.status() != QDataStream::Ok)
            nameBytes.clear();
    }
    // The name ends at its first zero byte, if it has one. The cut comes before the check, so that
    // what is checked is exactly what becomes the path.
    const int zero = nameBytes.indexOf('\0');
    const QString name = QString::fromUtf8(zero < 0 ? nameBytes : nameBytes.left(zero));
    // The table is read last in the condition below, only once the name and size have passed; it
    // is whatever remains of the reply under its digest.
    QByteArray table;
    // The name becomes a path in the downloads folder: nothing but a plain
    // file name, and a size that fits the 32-bit offsets.
    if (!isPlainFileName(name) || size64 < 0 || size64 > INT_MAX || readMd5Frame(in, table).isError) {
        if (progress) {
            progress->addNewLine();
            progress->addDescriptionLine(serverFailure);
        }
        lastResult = Result(true, 0, QStringLiteral("Error reading server response."));
        failUpdateFile(lastResult);
        return;
    }

    packageName = name;
    totalSize = qint32(size64);
    currentUpdate->packageFileName = packageName;
    currentUpdate->chunkTable = table;
    if (progress) {
        progress->addDescriptionLine(QStringLiteral("تم"));
        progress->addDescriptionLine(QStringLiteral("الإعداد للتحميل .."));
    }

    const QString path = settings->appDir + QLatin1Char('/') + settings->downloadsDir + QLatin1Char('/') + packageName;
    // The file on disk is checked against the table just received, before it is opened for
    // appending.
    const int proven = SafeFile::verifyWithTable(path, table);

    downloadFile = new SafeFile(path, this);
    if (!downloadFile->open()) {
        if (progress) {
            progress->addNewLine();
            progress->addDescriptionLine(QStringLiteral("خطأ: لم يتمكن البرنامج من حفظ ملف التحديث إلى القرص الصلب."));
        }
        lastResult = Result(true, 0, QStringLiteral("Error opening file for download."));
        failUpdateFile(lastResult);
        return;
    }
    if (progress) {
        progress->addDescription(QStringLiteral(" تحميل ملف التحديث .. "));
        progress->reportCaption(QString::fromUtf8(DownloadCaption));
        progress->reportProgress(0, QString());
    }

    int held = downloadFile->size();
    // Earlier bytes are kept only if every one of them is proven and they fit the package. With
    // 3145728 bytes held and 2097152 proven, the file is removed and the download starts from 0;
    // with 2097152 held and proven, it resumes there.
    if (held > totalSize || proven < held) {
        downloadFile->remove();
        held = 0;
    }
    offset = held;
    // A package already held in full, or one of size zero, needs no chunk request and goes
    // straight to success.
    if (qint64(held) != size64) {
        // The ceiling allows for short replies. With 2621440 bytes left and chunks of 1048576,
        // three chunks are needed; one is added and the sum multiplied by 4, giving 16 requests.
        // The cap at half of INT_MAX keeps the counter from overflowing before it passes the
        // ceiling.
        const qint64 chunk = qMax<qint64>(1, limits.chunkSize);
        chunkRequestCeiling =
            int(qMin<qint64>(INT_MAX / 2, limits.requestsPerChunk * ((size64 - held + chunk - 1) / chunk + 1)));
        requestNextChunk();
        return;
    }
    closeDownloadFile();
    if (progress) {
        progress->addDescriptionLine(QStringLiteral("تم"));
        progress->reportCaption(QString::fromUtf8(DownloadCaption));
        progress->reportProgress(100, QString());
    }
    busy = false;
    emit updateFileDownloadSuccess(lastResult);
}

// One step of the download loop. Each finished chunk calls this again from its own slot, so just
// one chunk is in flight and the calls do not nest.
void Trans::requestNextChunk()
{
    if (cancelled()) {
        closeDownloadFile();
        if (progress) {
            progress->addNewLine();
            progress->addDescriptionLine(QStringLiteral("تم إلغاء التحميل."));
        }
        lastResult = Result(true, 0, QStringLiteral("Update file download canceled."));
        failUpdateFile(lastResult);
        return;
    }
    // A server that hands out crumbs would keep the run asking for hours.
    if (++chunkRequests > chunkRequestCeiling) {
        closeDownloadFile();
        // The refused request has already been counted, hence the minus one.
        writeLog(QStringLiteral("[Trans] too many chunk requests: %1").arg(chunkRequests - 1));
        if (progress) {
            progress->addNewLine();
            progress->addDescriptionLine(QStringLiteral("فشلت عملية التحميل: تجاوز عدد الطلبات الحد المسموح به."));
        }
        lastResult = Result(true, 0, QStringLiteral("too many chunk requests"));
        failUpdateFile(lastResult);
        return;
    }
    // The size asked for is the same for the last chunk, even where it reaches past the package's
    // end; the reply may be shorter. At least 1 is asked for, whatever the limits say.
    const qint32 asked = qMax<qint32>(1, limits.chunkSize);
    // The reply may hold the status word, the digest length, the digest, the chunk and the margin:
    // 4 + 4 + 16 + 1048576 + 4096 = 1052696 bytes with the default limits.
    QNetworkReply* reply = postWatched(chunkRequestBody(settings->softwareID, currentUpdate->version, offset, asked),
                                       4 + 4 + DigestLength + qint64(asked) + limits.replyMargin);
    connect(reply, &QNetworkReply::finished, this, &Trans::updateChunkDownloadFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &Trans::updateChunkDownloadProgress);
}

void Trans::updateChunkDownloadFinished()
{
    FinishedReply finished;
    if (!openFinishedReply(finished))
        return;
    QIODevice* in = finished.in;
    if (failOnLimit())
        return;

    // No separate check for a network error is needed here: a failed reply arrives as the
    // QNetworkReply and comes back as an error status.
    const Result status = readReplyStatus(in);
    if (status.isError) {
        if (progress) {
            progress->addNewLine();
            progress->addDescriptionLine(QStringLiteral("فشلت عملية التحميل لخطأ فى الاتصال بالخادم"));
        }
        closeDownloadFile();
        failUpdateFile(status);
        return;
    }
    QByteArray data;
    Result frame = readMd5Frame(in, data);
    // More bytes than the package has left would carry the offset past its
    // size and the loop would never end.
    if (!frame.isError && qint64(offset) + data.size() > qint64(totalSize))
        frame = Result(true, 0, QStringLiteral("chunk runs past the package size"));
    // Fewer bytes than announced, or none at all: asking again would never end.
    emptyChunks = data.isEmpty() ? emptyChunks + 1 : 0;
    // With a limit of 3, two empty replies in a row are asked again and the third fails the
    // download. A reply with data sets the count back to zero.
    if (!frame.isError && emptyChunks >= TransEmptyChunkLimit)
        frame = Result(true, 0, QStringLiteral("chunk replies bring no data"));
    if (frame.isError) {
        if (progress) {
            progress->addNewLine();
            progress->addDescriptionLine(QStringLiteral("فشلت عملية التحميل نتيجة خطأ فى البيانات المحملة من الخادم."));
        }
        closeDownloadFile();
        failUpdateFile(frame);
        return;
    }
    if (!data.isEmpty()) {
        bool written;
        {
            // The lock covers the append alone and is released before any signal is emitted.
            QMutexLocker lock(&mutex);
            written = downloadFile->appendChunk(data);
        }
        if (!written) {
            // A full disk: stop asking at once. The proven part stays, with
            // its journal, for a later run to resume from.
            writeLog(QStringLiteral("[Trans] writing the package failed: %1").arg(downloadFile->packagePath()));
            closeDownloadFile();
            if (progress) {
                progress->addNewLine();
                progress->addDescriptionLine(QStringLiteral("فشلت عملية التحميل ملف التحديث."));
            }
            lastResult = Result(true, 0, QStringLiteral("disk full: the package could not be written."));
            failUpdateFile(lastResult);
            return;
        }
    }
    // Moves on only after the bytes are written, and by what really came: 600000 bytes at offset
    // 1048576 make the next request start at 1648576. The size check above keeps the sum within
    // totalSize, so it cannot overflow and the equality test below is enough to end the loop.
    offset += data.size();
    if (offset == totalSize) {
        closeDownloadFile();
        busy = false;
        if (progress)
            progress->addDescriptionLine(QStringLiteral("تم."));
        emit updateFileDownloadSuccess(Result());
        return;
    }
    if (progress)
        progress->reportProgress(percent(offset, totalSize), sizeText(offset, totalSize));
    requestNextChunk();
}

void Trans::updateChunkDownloadProgress(qint64 received, qint64 /*total*/)
{
    if (!progress)
        return;
    // The percentage includes the bytes of the chunk in flight, while the size text counts
    // finished chunks only.
    progress->reportProgress(percent(double(offset) + double(received), totalSize), sizeText(offset, totalSize));
    if (cancelled()) {
        // Aborting brings up the chunk's finished slot, which closes the file and reports the
        // failure.
        if (auto* reply = qobject_cast<QNetworkReply*>(sender()))
            reply->abort();
    }
}

void Trans::downloadProgress(qint64 received, qint64 total)
{
    if (!progress)
        return;
    // Qt gives a total of -1 when the reply's length is unknown; the percentage then stays at 0.
    progress->reportProgress(total > 0 ? percent(received, total) : 0, sizeText(received, total));
}

// Leaves busy and the watched reply alone, which is what lets it run beside a download. The rate
// and deadline limits do not apply to it; only the silence time-out set in post() does.
void Trans::sendErrorReport(const QByteArray& report, QPointer<OperationProgress> channel)
{
    progress = channel;
    if (progress) {
        progress->reportCaption(QStringLiteral("إرسال التقرير:"));
        progress->reportProgress(0, QString());
    }
    QNetworkReply* reply = post(errorReportRequestBody(settings->softwareID, settings->version, report));
    connect(reply, &QNetworkReply::finished, this, &Trans::errorReportSendFinished);
    // Queued: a listener that runs the event loop from inside the reply's own
    // upload signal (the window does, to repaint) stalls the upload after its
    // first 16 KiB block, and the report never arrives.
    connect(reply, &QNetworkReply::uploadProgress, this, &Trans::errorReportSendProgress, Qt::QueuedConnection);
}

void Trans::errorReportSendFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    // This reply is not gathered in a buffer, so the status word is read from it directly.
    if (reply->error() != QNetworkReply::NoError || readReplyStatus(reply).isError) {
        emit errorReportSendFailed();
        return;
    }
    if (progress) {
        progress->reportCaption(QString());
        progress->reportProgress(100, QString());
    }
    emit errorReportSendSuccess();
}

// Delivered through the event queue, so it may run some time after the bytes were sent; a total of
// zero or less shows as 0 percent.
void Trans::errorReportSendProgress(qint64 sent, qint64 total)
{
    if (!progress)
        return;
    progress->reportProgress(total > 0 ? percent(sent, total) : 0, QStringLiteral("تقدم العملية"));
}

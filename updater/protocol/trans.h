#pragma once
// The updater's client of the update server: the list of available updates,
// one package's description and its download in resumable 1 MiB chunks, and
// error reports. Every exchange is an HTTP POST of a little-endian data
// stream to "/update.aspx"; replies start with a status word and carry their
// data under an MD5 digest.
#include "core/ref.h"
#include "storage/archive/operationprogress.h"
#include "updater/records/updaterecords.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class SafeFile;

// Bytes asked for by one chunk request.
constexpr qint32 TransChunkSize = 1048576;
// A request that sees no traffic for this long fails as a connection error.
constexpr int TransRequestTimeoutMs = 60000;
// Chunk replies in a row that bring no new byte before the download fails:
// a server that under-delivers would otherwise be asked again for good.
constexpr int TransEmptyChunkLimit = 3;
// How often a request in flight looks for the user's cancel and its limits.
constexpr int TransCancelPollMs = 100;

// What a server may take of a run. A reply past any limit ends the download
// with an error; the package held so far stays for the next run to resume.
struct TransLimits {
    qint32 chunkSize = TransChunkSize;
    // Status word, MD5 frame and slack a chunk reply may carry beyond the chunk.
    qint64 replyMargin = 4096;
    // Any other reply (list, description) is small.
    qint64 otherReplyMax = 4 * 1024 * 1024;
    // Each request ends by then, however busy the line.
    int deadlineMs = 50000;
    // At least this many bytes in every window of this length.
    int rateWindowMs = 10000;
    qint64 minBytesPerWindow = 40 * 1024;
    // Chunk requests a run may make for each chunk the package needs.
    int requestsPerChunk = 4;
};

// The window's line when a file of the update cannot be written.
QString TransDiskFullText();

// The list XML of a list reply's data: "update-list" with "update" children.
Ref<AvailableUpdates> parseAvailableUpdates(const QByteArray& data, Ref<UpdateSettings> settings);

class Trans : public QObject {
    Q_OBJECT
public:
    explicit Trans(Ref<UpdateSettings> settings, QObject* parent = nullptr);
    ~Trans() override;

    // Keeps the settings and makes the downloads and temp folders.
    void setSettings(Ref<UpdateSettings> settings);

    // False, sending nothing, while an exchange is under way.
    bool requestAvailableUpdates(QPointer<OperationProgress> progress);
    bool requestUpdateFile(Ref<Update> update, QPointer<OperationProgress> progress);
    // The UTF-8 report XML. Runs beside any exchange.
    void sendErrorReport(const QByteArray& report, QPointer<OperationProgress> progress);

    bool isBusy() const { return busy; }
    Ref<AvailableUpdates> lastAvailableUpdates() const { return availableUpdates; }
    void setRequestTimeout(int ms) { timeoutMs = ms; }
    void setLimits(const TransLimits& l) { limits = l; }
    const TransLimits& currentLimits() const { return limits; }

    // Request bodies, as sent (tests build the server's side from them).
    static QByteArray listRequestBody(const QString& softwareID, const Version& current);
    static QByteArray updateFileRequestBody(const QString& softwareID, const Version& version);
    static QByteArray chunkRequestBody(const QString& softwareID, const Version& version, qint32 offset, qint32 size);
    static QByteArray errorReportRequestBody(const QString& softwareID, const Version& current,
                                             const QByteArray& report);

    // Reply parts, exposed for tests. The status word, then the MD5 frame.
    static Result readReplyStatus(QIODevice* reply);
    static Result readMd5Frame(QIODevice* reply, QByteArray& data);
    // A name the server gave that can be used as a file name in one folder.
    static bool isPlainFileName(const QString& name);

signals:
    void availableUpdatesDownloadSuccess(Ref<AvailableUpdates> updates);
    void availableUpdatesDownloadFailed();
    void updateFileDownloadSuccess(Result result);
    void updateFileDownloadFailed(Result result);
    void errorReportSendFailed();
    void errorReportSendSuccess();

private slots:
    void availableUpdatesDownloadFinished();
    void updateFileInfoDownloadFinished();
    void updateChunkDownloadFinished();
    void updateChunkDownloadProgress(qint64 received, qint64 total);
    void downloadProgress(qint64 received, qint64 total);
    void errorReportSendFinished();
    void errorReportSendProgress(qint64 sent, qint64 total);
    void checkCancel();
    void watchedProgress();

private:
    QNetworkReply* post(const QByteArray& body);
    // A list or package request: aborted as soon as the user cancels.
    QNetworkReply* postWatched(const QByteArray& body, qint64 maxBytes);
    // The download's failure for a reply the limits ended; false if none did.
    bool failOnLimit();
    // Everything the watched reply brought, read out as it came.
    QByteArray takeWatchedData(QNetworkReply* reply);
    // The opening of every finished slot: the reply that sent the signal,
    // scheduled for deletion, and what to read it from; false if none sent it.
    struct FinishedReply;
    bool openFinishedReply(FinishedReply& finished);
    void requestNextChunk();
    bool cancelled() const;
    void failUpdateFile(const Result& result);
    void closeDownloadFile();

    QMutex mutex;
    Ref<AvailableUpdates> availableUpdates;
    Ref<Update> currentUpdate;
    qint32 offset = 0;
    QString packageName;
    qint32 totalSize = 0;
    Result lastResult;
    SafeFile* downloadFile = nullptr;
    Ref<UpdateSettings> settings;
    QNetworkAccessManager* networkManager;
    QPointer<OperationProgress> progress;
    bool busy = false;
    int timeoutMs = TransRequestTimeoutMs;
    int emptyChunks = 0;
    TransLimits limits;
    enum class Limit { None, Oversized, Deadline, Slow };
    Limit limitHit = Limit::None;
    qint64 watchedMax = 0;
    qint64 watchedBytes = 0;
    QByteArray watchedData;
    qint64 windowBytes = 0;
    qint64 requestStarted = 0; // ms on the monotonic clock
    qint64 windowStarted = 0;
    int chunkRequests = 0;
    int chunkRequestCeiling = 0;
    QPointer<QNetworkReply> watchedReply;
    QTimer* cancelWatch;
};

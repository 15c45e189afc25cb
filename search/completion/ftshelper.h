#pragma once
// Suggestions for the full-text search line: completions of the word being
// typed (from a character index over the corpus's words) and continuations of
// the line by one word (from a counting model of word runs). Both indexes are
// kept in "<name>.ng" in the data folder and built from the texts when missing.
#include "query/ngram/ngram.h"
#include "query/ngram/ngram2.h"
#include "storage/db/apphost.h"

#include <QFuture>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class PreferencesFile;
class ProgressProxy;

// What the helper needs of the application beyond its connection and data folder.
class IFTSHelperHost : public virtual IAppHost {
public:
    virtual ~IFTSHelperHost();
    // Null: suggestions on with runs of three words, nothing stored.
    virtual PreferencesFile* preferences() = 0;
};

class FTSHelper : public QObject {
    Q_OBJECT
public:
    // The host is borrowed and must outlive the helper.
    FTSHelper(const QString& name, QObject* parent, IFTSHelperHost* host);
    // Waits for the loading job, which works on this helper.
    ~FTSHelper() override;

    // n = -1 takes the run length (and whether suggestions are on) from the
    // preferences; otherwise n is the run length. Builds the file when asked
    // or when it does not load.
    bool initialize(qint32 n, bool rebuild);
    // The start-up's form: as initialize(-1, false), except that the file is
    // loaded (or, missing or refused, built) by a background job on the
    // host's pool, which emits loadFailed when neither works. Suggestions are
    // empty until it is done.
    bool initializeInBackground();
    // True once the indexes are loaded (or suggestions are off).
    bool isReady() const { return ready.load(); }
    // Asks a running build to stop (the quit): it answers false soon after,
    // leaving no file, and the next start builds it. No load failure is told.
    void stopBuilding() { stopping = true; }
    QStringList getSuggestions(bool completeWord, QStringList words, qint32 index, bool anywhere);
    bool build();
    bool load();

    // The helper keeps the host and frees it with itself.
    void adoptHost(std::unique_ptr<IFTSHelperHost> owned);

    static int editDistance(const QString& a, const QString& b);
    QStringList wordsForIds(const QList<int>& ids) const;

    static constexpr qint16 fileMagic = -3936;
    static constexpr int progressBatch = 500;
    static constexpr int maxNextWords = 255;

    QString indexPath;
    QString name;
    QMap<qint32, QString> wordsById;
    NGram<QChar> charIndex;
    NGram2 wordModel;
    int order = 0;
    ProgressProxy* progressProxy = nullptr;

signals:
    void progress(qint32 done, qint32 total);
    // From the background job: the file could neither be loaded nor built.
    void loadFailed(const QString& reason);

private:
    // Reports a batch; false when the user cancelled.
    bool reportProgress(int done, int total);

    IFTSHelperHost* host;
    std::unique_ptr<IFTSHelperHost> ownedHost;
    // Held while the indexes are replaced and while they are read.
    mutable QMutex indexes{QMutex::Recursive};
    std::atomic<bool> ready{true};
    std::atomic<bool> stopping{false};
    QFuture<bool> job;
};

// Preference key of the suggestion flag and run length.
extern const char* const ftsHelperSettingsKey;

// The start-up's completion step: the helper "fth" as a child of `parent`,
// its progress passed to `progress`, initialised from the preferences. A
// file its job can neither load nor build goes to `failed`, on the job's
// thread; it is connected before the job starts, so a job that fails at
// once is heard too.
using FtsHelperFailure = std::function<void(const QString& reason)>;
FTSHelper* startFtsHelper(QObject* parent, std::unique_ptr<IFTSHelperHost> host,
                          std::function<void(qint32, qint32)> progress, FtsHelperFailure failed = nullptr);
// The same over a borrowed host, which must outlive the helper.
FTSHelper* startFtsHelper(QObject* parent, IFTSHelperHost* host, std::function<void(qint32, qint32)> progress,
                          FtsHelperFailure failed = nullptr);

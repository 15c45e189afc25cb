#pragma once
// "2.bin": the five word strings of every text (dtXmlText), derived from the
// database once and read back per request. Layout, little endian: the mark
// "ZW64", the layout version and N (32-bit each); N entries of {TextNumber
// (32-bit), offset of the text's strings (64-bit), the stored size of each of
// the five strings (32-bit)} in ascending text number; then each text's
// strings in the 16-bit-count UTF-8 form. The directory is checked once and
// searched in place, mapped; the strings are read on every call from the file, kept
// open between calls. A record that fails its checksum has the file built
// again at once (and at the next start, should that build fail).
#include "storage/cache/buildahead.h"
#include "storage/cache/cachedirectory.h"
#include "storage/cache/recordfile.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>

class IAppHost;

class HadithDataCache : public QObject {
    Q_OBJECT
public:
    HadithDataCache(IAppHost* host, const QString& path);
    ~HadithDataCache() override;

    QString filePath() const { return path; }

    // The start-up step: an existing file that passes the check is used as it
    // is; a missing or damaged one is built again. False when the file exists
    // but cannot be opened, or the build fails.
    bool open();
    // Starts open()'s check of an existing file on a thread, for open() to take.
    void checkAhead() { directory.checkAhead(path); }
    // Starts open()'s build of a missing file on a thread (the first start),
    // for open() to take: it waits, sending the build's progress meanwhile.
    void buildAhead();

    // Writes the file at `path` from the database (through a temporary file).
    bool build(const QString& path);
    // Why the last open() or build() failed, the file named; for the start-up
    // step's log line.
    QString lastFailure() const { return failure; }

    // Null pointers skip strings. False, with the outputs untouched, when the
    // text is not in the file or the file cannot be read.
    bool getTextData(qint32 textNumber, QString* tokenizedWords, QString* headWords, QString* clearedText,
                     QString* ctHeadWords, QString* subtokens) const;
    // The file holds the text's words: it is a text of the corpus.
    bool hasText(qint32 textNumber) const
    {
        Entry found;
        quint32 sum = 0;
        return directory.find(path, textNumber, &found, &sum);
    }

    struct Entry {
        qint64 offset; // of the first string
        qint32 textNumber;
        quint32 sizes[5]; // each string's stored size, its count included
    };
    // Checks the directory of a file as open() does (its mark and version,
    // entry count against the size, ascending text numbers, records in file
    // order inside the file, the last one ending it, the checksums) and
    // gives its entries. `why` gets the reason of a refusal.
    // `threads` pieces are checked at once.
    static bool readDirectory(const QString& path, QVector<Entry>* entries, QString* why,
                              int threads = cachefile::checkThreads());

    static const char* const progressText; // "تهيئة النص .."

signals:
    void progress(QString text, qint32 done, qint32 total);

private:
    enum class Read { Found, Missing, Damaged };
    Read readOnce(qint32 textNumber, QString* const outputs[5], int* generation) const;

    IAppHost* host;
    QString path;
    cachefile::Directory<Entry> directory;
    cachefile::RecordFile file;
    QString failure;
    // The build started by buildAhead(); its progress is kept, not sent, and
    // open() sends it from its own thread.
    std::atomic<bool> keepingProgress{false};
    std::atomic<qint32> aheadDone{0}, aheadTotal{0};
    BuildAhead ahead; // last: it goes first, waiting for the build
};

#pragma once
// "2.bin": the five word strings of every text (dtXmlText), derived from the
// database once and read back per request. Layout, all integers 32-bit little
// endian: N; N entries of {TextNumber, five string offsets, end offset} in
// ascending text number; then each text's strings in the 16-bit-count UTF-8
// form. The directory is read once and searched in memory; the strings are
// read on every call from the file, kept open between calls.
#include "storage/cache/cachedirectory.h"
#include "storage/cache/recordfile.h"

#include <QObject>
#include <QString>
#include <QVector>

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

    // Writes the file at `path` from the database (through a temporary file).
    bool build(const QString& path);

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
        qint32 textNumber;
        qint32 offsets[6]; // five strings, then the end
    };
    // Reads and checks the directory of a file: entry count against the size,
    // ascending text numbers, offsets back to back inside the file. `why` gets
    // the reason of a refusal.
    static bool readDirectory(const QString& path, QVector<Entry>* entries, QString* why);

    static const char* const progressText; // "تهيئة النص .."

signals:
    void progress(QString text, qint32 done, qint32 total);

private:
    IAppHost* host;
    QString path;
    cachefile::Directory<Entry> directory;
    cachefile::RecordFile file;
};

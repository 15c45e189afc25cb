#include "storage/cache/hadithdatacache.h"

#include "core/log.h"
#include "storage/cache/cachefile.h"
#include "storage/cache/cachehost.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

ICacheHost::~ICacheHost() = default;

const char* const HadithDataCache::progressText = "تهيئة النص ..";

namespace {
const qint64 kEntrySize = 28;
const char* const kPlace = "bool HadithDataCache::build(const QString&)";
} // namespace

HadithDataCache::HadithDataCache(ICacheHost* host, const QString& path) : host(host), path(path) {}

HadithDataCache::~HadithDataCache() = default;

bool HadithDataCache::open()
{
    if (QFileInfo::exists(path)) {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            return false;
        probe.close();
        QString why;
        QVector<Entry> read;
        if (readDirectory(path, &read, &why)) {
            // Kept for the look-ups, so the file is not read twice.
            QMutexLocker lock(&directoryLock);
            directory = read;
            directoryRead = directoryValid = true;
            return true;
        }
        logMessage(QStringLiteral("bool HadithDataCache::open()"),
                   QStringLiteral("%1 is damaged (%2); building it again").arg(path, why));
    }
    return build(path);
}

bool HadithDataCache::build(const QString& target)
{
    cachefile::Writer out(target);
    if (!out.open()) {
        qDebug() << "failed to open destination file for writing.\r\n";
        return false;
    }
    bool opened = false;
    QSqlDatabase db = host ? host->cacheDatabase(&opened) : QSqlDatabase();
    if (!opened) {
        qDebug() << "failed to open database connection.\r\n";
        return false;
    }
    // Both queries skip rows without a text number, so every row counted gets
    // its entry and no row is written where nothing can reach it.
    QSqlQuery count(db);
    count.exec(QStringLiteral("select count(textNumber) from dtXmlText where textNumber is not null"));
    if (count.lastError().type() != QSqlError::NoError) {
        qDebug() << "error in database query execution.\r\n";
        return false;
    }
    if (!count.next())
        return false;
    const qint32 n = count.value(0).toInt();
    count.finish();
    if (n <= 0) {
        qDebug() << "nothing to export; table is empty.\r\n";
        return false;
    }
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("select textNumber, tokenizedWords, headWords, clearedText, ctHeadWords, "
                                  "subtokens from dtXmlText where textNumber is not null order by textNumber"))) {
        qDebug() << "error in database query execution.\r\n";
        return false;
    }

    out.writeInt32(n);
    out.write(QByteArray(int(kEntrySize * n), '\0'));
    QByteArray dir;
    dir.reserve(int(kEntrySize * n));
    qint32 k = 0;
    QByteArray strings;
    while (rows.next()) {
        if (k >= n) // rows added since the count
            break;
        const qint32 textNumber = rows.value(0).toInt();
        qint64 pos = out.position();
        cachefile::putInt32(dir, textNumber);
        for (int c = 1; c <= 5; ++c) {
            strings.clear();
            const QString text = rows.value(c).toString();
            if (!cachefile::putString(strings, text)) {
                logMessage(QLatin1String(kPlace), QStringLiteral("text %1: a word string of %2 bytes does not fit "
                                                                 "the 16-bit length; the cache is not written")
                                                      .arg(textNumber)
                                                      .arg(text.toUtf8().size()));
                return false;
            }
            if (pos > 0x7fffffff - strings.size()) {
                logMessage(QLatin1String(kPlace), QStringLiteral("the cache would pass 2 GB; not written"));
                return false;
            }
            cachefile::putInt32(dir, qint32(pos));
            out.write(strings);
            pos += strings.size();
        }
        cachefile::putInt32(dir, qint32(pos));
        ++k;
        emit progress(QString::fromUtf8(progressText), k, n);
    }
    if (rows.lastError().type() != QSqlError::NoError) {
        qDebug() << "error in database query execution.\r\n";
        return false;
    }
    if (k < n) {
        logMessage(QLatin1String(kPlace),
                   QStringLiteral("%1 rows counted but %2 read; the cache is not written").arg(n).arg(k));
        return false;
    }
    out.writeAt(4, dir);
    if (!out.commit()) {
        logMessage(QLatin1String(kPlace), QStringLiteral("could not write %1").arg(target));
        return false;
    }
    if (target == path) {
        QMutexLocker lock(&directoryLock);
        directoryRead = false;
    }
    return true;
}

bool HadithDataCache::readDirectory(const QString& file, QVector<Entry>* entries, QString* why)
{
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be opened"));
    const qint64 size = f.size();
    const QByteArray head = f.read(4);
    if (head.size() != 4)
        return refuse(QStringLiteral("no entry count"));
    const qint32 n = cachefile::getInt32(head.constData());
    if (n <= 0 || 4 + kEntrySize * n > size)
        return refuse(QStringLiteral("entry count %1 does not fit %2 bytes").arg(n).arg(size));
    const QByteArray raw = f.read(kEntrySize * n);
    if (raw.size() != kEntrySize * n)
        return refuse(QStringLiteral("short directory"));
    QVector<Entry> list(n);
    qint64 expected = 4 + kEntrySize * n;
    for (qint32 i = 0; i < n; ++i) {
        Entry& e = list[i];
        const char* p = raw.constData() + kEntrySize * i;
        e.textNumber = cachefile::getInt32(p);
        if (i > 0 && e.textNumber <= list[i - 1].textNumber)
            return refuse(QStringLiteral("text numbers out of order at entry %1").arg(i));
        for (int s = 0; s < 6; ++s) {
            e.offsets[s] = cachefile::getInt32(p + 4 + 4 * s);
            if (s == 0 ? e.offsets[s] != expected : e.offsets[s] < e.offsets[s - 1] + 2)
                return refuse(QStringLiteral("offsets out of place at entry %1").arg(i));
        }
        expected = e.offsets[5];
    }
    if (expected != size)
        return refuse(QStringLiteral("the strings end at %1 in a file of %2 bytes").arg(expected).arg(size));
    if (entries)
        *entries = list;
    return true;
}

bool HadithDataCache::ensureDirectory() const
{
    QMutexLocker lock(&directoryLock);
    if (!directoryRead) {
        if (!QFileInfo::exists(path)) {
            qDebug() << "failed to open file for reading.\r\n";
            return false; // not remembered: a later build may create it
        }
        QString why;
        directoryValid = readDirectory(path, &directory, &why);
        directoryRead = true;
        if (!directoryValid)
            logMessage(QStringLiteral("bool HadithDataCache::getTextData(...)"),
                       QStringLiteral("%1 refused: %2").arg(path, why));
    }
    return directoryValid;
}

bool HadithDataCache::getTextData(qint32 textNumber, QString* tokenizedWords, QString* headWords,
                                  QString* clearedText, QString* ctHeadWords, QString* subtokens) const
{
    if (!ensureDirectory())
        return false;
    // The directory never changes once read, so it is searched without the lock.
    auto it = std::lower_bound(directory.constBegin(), directory.constEnd(), textNumber,
                               [](const Entry& e, qint32 n) { return e.textNumber < n; });
    if (it == directory.constEnd() || it->textNumber != textNumber)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qDebug() << "failed to open file for reading.\r\n";
        return false;
    }
    const qint64 start = it->offsets[0];
    const qint64 length = qint64(it->offsets[5]) - start;
    if (!f.seek(start))
        return false;
    const QByteArray bytes = f.read(length);
    if (bytes.size() != length)
        return false;
    QString values[5];
    for (int s = 0; s < 5; ++s) {
        const qint64 at = it->offsets[s] - start;
        const qint64 span = qint64(it->offsets[s + 1]) - it->offsets[s];
        const uchar* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        const qint64 count = qint64(p[0]) | qint64(p[1]) << 8;
        if (count + 2 != span)
            return false; // the count disagrees with the directory
        values[s] = QString::fromUtf8(bytes.constData() + at + 2, int(count));
    }
    QString* outputs[5] = {tokenizedWords, headWords, clearedText, ctHeadWords, subtokens};
    for (int s = 0; s < 5; ++s) {
        if (outputs[s])
            *outputs[s] = values[s];
    }
    return true;
}

/*
 * Builds a file of word strings from the database and serves single texts from it. At start-up
 * open() either takes the result of a build begun by buildAhead() or has the directory check the
 * file and build it if needed. build() streams rows in runs, appending strings to the file while
 * it collects their entries and checksums in memory. getTextData() finds an entry, reads the
 * record in one piece and verifies it; a damaged record leads to a rebuild and one more try.
 * Readers and build() share the `file` object, which keeps a lookup and its read on the same file.
 */
#include "storage/cache/hadithdatacache.h"

#include "core/checksumfile.h"
#include "storage/cache/buildahead.h"
#include "storage/cache/cachefile.h"
#include "storage/cache/wordrows.h"
#include "storage/db/apphost.h"
#include "storage/db/textruns.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

const char* const HadithDataCache::progressText = "تهيئة النص ..";

namespace {
// 4 bytes of text number, 8 of offset and five sizes of 4 bytes each.
const qint64 kEntrySize = 32;
const char* const kMark = "ZW64";
const char* const kPlace = "bool HadithDataCache::build(const QString&)";

// The offset just past an entry's five strings: offset 1000 with sizes 10, 2, 2, 2 and 4 gives
// 1020. Sizes are taken as unsigned, so a damaged one cannot move the end backwards.
qint64 recordEnd(const char* p)
{
    qint64 end = cachefile::getInt64(p + 4);
    for (int s = 0; s < 5; ++s)
        end += quint32(cachefile::getInt32(p + 12 + 4 * s));
    return end;
}

// The writer puts the records back to back; a reader only needs them in
// order and inside the file.
bool checkEntries(const char* table, qint32 count, qint32 from, qint32 to, qint64 size, qint32* filledEnd, QString* why)
{
    *filledEnd = to;
    // The test below is i > 0, not i > from, so a piece's first entry is compared with the last
    // one of the piece before. That entry is mapped as well, so pieces need not wait for each
    // other. Equal text numbers are refused too, as the binary search relies on a strict order.
    for (qint32 i = from; i < to; ++i) {
        const char* p = table + kEntrySize * i;
        const qint32 textNumber = cachefile::getInt32(p);
        const qint64 offset = cachefile::getInt64(p + 4);
        if (i > 0 && textNumber <= cachefile::getInt32(p - kEntrySize)) {
            *why = QStringLiteral("text numbers out of order at entry %1").arg(i);
            return false;
        }
        // The first record may not begin before the end of the directory; any later one not before
        // the end of its predecessor.
        const qint64 previousEnd = i > 0 ? recordEnd(p - kEntrySize) : cachefile::kHeaderSize + kEntrySize * count;
        if (offset < previousEnd || offset > size) {
            *why = QStringLiteral("offsets out of place at entry %1").arg(i);
            return false;
        }
        for (int s = 0; s < 5; ++s) {
            const quint32 length = quint32(cachefile::getInt32(p + 12 + 4 * s));
            // A stored size includes its 2-byte count, so an empty string takes 2 bytes and the
            // longest one 65537.
            if (length < 2 || length > 0xffff + 2) {
                *why = QStringLiteral("string sizes out of range at entry %1").arg(i);
                return false;
            }
        }
        // The offset alone was compared with the file size so far; here the strings behind it must
        // fit as well.
        if (recordEnd(p) > size) {
            *why = QStringLiteral("offsets out of place at entry %1").arg(i);
            return false;
        }
    }
    return true;
}

bool checkEnd(const char* table, qint32 filled, qint64 size, QString* why)
{
    // checkEntries() reports every piece as filled, so this is the last entry of the directory.
    // Its record must end exactly at the end of the file, which catches a file cut short or with
    // bytes added.
    const qint64 end = recordEnd(table + kEntrySize * (filled - 1));
    if (end == size)
        return true;
    *why = QStringLiteral("the strings end at %1 in a file of %2 bytes").arg(end).arg(size);
    return false;
}

const cachefile::DirectoryLayout kLayout{kMark, kEntrySize, "entry", checkEntries, checkEnd};

HadithDataCache::Entry decodeEntry(const char* p)
{
    HadithDataCache::Entry e;
    e.textNumber = cachefile::getInt32(p);
    e.offset = cachefile::getInt64(p + 4);
    for (int s = 0; s < 5; ++s)
        e.sizes[s] = quint32(cachefile::getInt32(p + 12 + 4 * s));
    return e;
}

} // namespace

HadithDataCache::HadithDataCache(IAppHost* host, const QString& path)
    : host(host), path(path),
      directory(host, kLayout, decodeEntry, "bool HadithDataCache::open()", "bool HadithDataCache::getTextData(...)"),
      file(path)
{
}

HadithDataCache::~HadithDataCache() = default;

void HadithDataCache::buildAhead()
{
    // An existing file is left to the check in open(), even if it turns out to be damaged.
    if (ahead.started() || QFileInfo::exists(path))
        return;
    // Set before the thread starts; otherwise build() could emit progress from the worker thread.
    keepingProgress = true;
    ahead.start([this]() { return build(path); });
}

bool HadithDataCache::open()
{
    if (ahead.started()) {
        // Sent from here, so the step's progress stays in its turn.
        qint32 sent = -1;
        // Sends a count only when it has changed, and nothing before the build has stored a total.
        const bool built = ahead.take([this, &sent]() {
            const qint32 done = aheadDone;
            if (done != sent && aheadTotal > 0)
                emit progress(QString::fromUtf8(progressText), sent = done, aheadTotal);
        });
        keepingProgress = false;
        // The last texts may be finished after the final call of the function above, so the end
        // count is sent once more here.
        if (built && aheadTotal > 0)
            emit progress(QString::fromUtf8(progressText), aheadDone, aheadTotal);
        if (!built && failure.isEmpty())
            failure = QStringLiteral("%1: the build failed").arg(path);
        return built;
    }
    failure.clear();
    QString why;
    if (directory.openOrBuild(
            path, [this]() { return build(path); }, &why))
        return true;
    // A message left by build() names the actual cause and is kept; `why` serves when build() left
    // none.
    if (failure.isEmpty())
        failure = why;
    return false;
}

namespace {

// One run of texts: their strings back to back as the file holds them, and
// each text's number and the sizes of its five strings.
struct TextRun {
    QByteArray strings;
    QVector<qint32> textNumbers;
    // String c of text t is at 5 * t + c, so the second string of the third text (t = 2, c = 1) is
    // at 11.
    QVector<qint32> sizes; // five per text
    QVector<quint32> sums; // one per text, over its five strings
    QString refusal;       // why the run cannot be written
};

// The order of the five string columns becomes their order in the file, and getTextData() lists
// its outputs in the same order. Changing one without the other would hand out the wrong strings.
// Both bounds of a run are included.
const char* const kRunSql = "select textNumber, tokenizedWords, headWords, clearedText, ctHeadWords, "
                            "subtokens from dtXmlText where textNumber between ? and ? order by textNumber";

bool readRun(QSqlDatabase& db, qint32 first, qint32 last, TextRun* run)
{
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    rows.prepare(QString::fromLatin1(kRunSql));
    rows.addBindValue(first);
    rows.addBindValue(last);
    if (!rows.exec()) {
        qDebug() << "error in database query execution.\r\n";
        return false;
    }
    QByteArray one;
    while (rows.next()) {
        const qint32 textNumber = rows.value(0).toInt();
        run->textNumbers.append(textNumber);
        quint32 sum = 0;
        for (int c = 1; c <= 5; ++c) {
            one.clear();
            const QString text = rows.value(c).toString();
            if (!cachefile::putString(one, text)) {
                run->refusal = QStringLiteral("text %1: a word string of %2 bytes does not fit "
                                              "the 16-bit length; the cache is not written")
                                   .arg(textNumber)
                                   .arg(text.toUtf8().size());
                // Still true, because the query itself did not fail: the consumer in build() looks
                // at `refusal` first and reports it. False would lose this reason and leave only
                // the general message about unreadable rows.
                return true;
            }
            run->sizes.append(one.size());
            run->strings.append(one);
            // Continues the sum over all five strings, so it equals the checksum of the whole
            // record that readOnce() computes in one go.
            sum = checksum::crcOf(one, sum);
        }
        run->sums.append(sum);
    }
    // next() returns false both at the end of the rows and on an error; only lastError() tells
    // them apart.
    if (rows.lastError().type() != QSqlError::NoError) {
        qDebug() << "error in database query execution.\r\n";
        return false;
    }
    return true;
}

// The same rows straight from SQLite's UTF-8 where every value allows it.
bool readRunDirect(QSqlDatabase& db, qint32 first, qint32 last, TextRun* run)
{
    wordrows::Run raw;
    // On any other outcome the rows are read again through Qt's conversion. `run` is still empty
    // then, as the direct read fills only `raw`.
    if (wordrows::read(db, kRunSql, first, last, &raw) != wordrows::Outcome::Read)
        return readRun(db, first, last, run);
    run->strings = std::move(raw.strings);
    run->textNumbers = std::move(raw.textNumbers);
    run->sizes = std::move(raw.sizes);
    run->sums = std::move(raw.sums);
    run->refusal = std::move(raw.refusal);
    return true;
}

} // namespace

bool HadithDataCache::build(const QString& target)
{
    failure.clear();
    // The text numbers in order, rows added since the count left out. Each
    // query walks the whole table; on a host with a connection per thread the
    // numbers are read beside the count, not after it.
    const QString numbersSql =
        QStringLiteral("select textNumber from dtXmlText where textNumber is not null order by textNumber");
    QVector<qint32> keys;
    QString numbersError;
    bool numbersRead = false;
    // A negative limit reads all numbers, for use while the count is not yet known. The connection
    // is passed in because Qt allows one to be used only from its own thread.
    auto readNumbers = [&numbersSql, &keys, &numbersError, &numbersRead](QSqlDatabase db, qint32 limit) {
        QSqlQuery numbers(db);
        numbers.setForwardOnly(true);
        if (!numbers.exec(numbersSql)) {
            numbersError = numbers.lastError().text();
            return false;
        }
        if (limit >= 0)
            keys.reserve(limit);
        while (numbers.next() && (limit < 0 || keys.size() < limit))
            keys.append(numbers.value(0).toInt());
        numbersRead = true;
        return true;
    };
    BuildAhead numbersAhead; // waited for on every way out, before what it fills goes
    // host->database() is called inside the job, so it is asked for on the thread that runs the
    // query.
    if (textruns::parallel(host))
        numbersAhead.start([this, &readNumbers]() { return readNumbers(host->database(), -1); });

    cachefile::Writer out(target);
    // Both queries skip rows without a text number, so every row counted gets
    // its entry and no row is written where nothing can reach it.
    QSqlDatabase db;
    qint32 n = 0;
    if (!cachefile::startBuild(out, host,
                               QStringLiteral("select count(textNumber) from dtXmlText where textNumber is not null"),
                               &db, &n, &failure))
        return false;
    // Must come before numbersRead and keys are looked at, since the job writes both. Its answer
    // can be dropped, as numbersRead carries it.
    if (numbersAhead.started())
        numbersAhead.take();
    if (!numbersRead) { // not read beside the count: read here, failing as it always did
        keys.clear();
        readNumbers(db, n);
    }
    if (!numbersRead) {
        qDebug() << "error in database query execution.\r\n";
        failure = QStringLiteral("%1: the text numbers could not be read (%2)").arg(target, numbersError);
        return false;
    }
    // The directory has room for n entries. If 1000 rows were counted and 1002 numbers read beside
    // the count, the two highest numbers are dropped.
    if (keys.size() > n)
        keys.resize(n);

    out.write(cachefile::header(kMark, n));
    // Zeros hold the directory's place, because offsets and sizes become known only as the strings
    // are written. The real entries gather in `dir` and go to finishBuild().
    out.write(QByteArray(int(kEntrySize * n), '\0'));
    QByteArray dir;
    dir.reserve(int(kEntrySize * n));
    qint32 k = 0;
    qint64 pos = out.position();
    QVector<quint32> recordSums;
    recordSums.reserve(n);
    const auto runs = textruns::cut(host, keys, 1000);
    // k, pos and dir carry over from run to run, so the runs have to arrive in ascending text
    // number for the entries to be in order and the offsets right.
    const bool written = textruns::forRuns<TextRun>(host, runs, readRunDirect, [&](TextRun& run) {
        if (!run.refusal.isEmpty()) {
            failure = target + QStringLiteral(": ") + run.refusal;
            host->logMessage(QLatin1String(kPlace), run.refusal);
            return false;
        }
        const qint32* size = run.sizes.constData();
        const qint64 start = pos;
        for (int t = 0; t < run.textNumbers.size(); ++t) {
            if (k >= n) // rows added since the count
                break;
            const qint32 textNumber = run.textNumbers.at(t);
            recordSums.append(run.sums.at(t));
            cachefile::putInt32(dir, textNumber);
            cachefile::putInt64(dir, pos);
            // `size` walks through the run's sizes without a reset, five steps per text, while pos
            // moves on to where the next string begins.
            for (int c = 0; c < 5; ++c) {
                cachefile::putInt32(dir, *size);
                pos += *size++;
            }
            ++k;
            if (keepingProgress) {
                // The total is stored before the count, and open() reads the count first, so it
                // never sees a new count without its total.
                aheadTotal = n;
                aheadDone = k;
            } else {
                emit progress(QString::fromUtf8(progressText), k, n);
            }
        }
        // When the loop stopped at n, the run holds strings that have no entry. With three texts
        // of 50 bytes and room for two, pos - start is 100 and the last 50 bytes are left out.
        // Written along, they would make checkEnd() refuse the file.
        if (out.write(pos - start == run.strings.size() ? run.strings : run.strings.left(int(pos - start))))
            return true;
        failure = QStringLiteral("could not write %1 (%2)").arg(target, out.error());
        host->logMessage(QLatin1String(kPlace), failure);
        return false;
    });
    if (!written) {
        if (failure.isEmpty())
            failure = QStringLiteral("%1: the rows could not be read from the database").arg(target);
        return false;
    }
    // With fewer rows than counted, the header's n would promise entries that `dir` does not have.
    if (k < n) {
        failure = target + QStringLiteral(": ")
                  + QStringLiteral("%1 rows counted but %2 read; the cache is not written").arg(n).arg(k);
        host->logMessage(QLatin1String(kPlace), failure);
        return false;
    }
    // `file` and `directory` belong to `path`; a build to another target leaves them alone and
    // needs no waiting readers.
    if (target != path)
        return cachefile::finishBuild(out, kMark, n, dir, cachefile::kHeaderSize + kEntrySize * n, recordSums, target,
                                      kPlace, host, &failure);
    // Readers wait while the file and its checksums are replaced, then read
    // both anew, also after a failure half-way.
    const cachefile::RecordFile::Replacing replacing = file.replacing();
    const bool finished = cachefile::finishBuild(out, kMark, n, dir, cachefile::kHeaderSize + kEntrySize * n,
                                                 recordSums, target, kPlace, host, &failure);
    // Done while `replacing` is still held; after its release a reader could otherwise use an old
    // offset in the new file.
    directory.forget();
    return finished;
}

bool HadithDataCache::readDirectory(const QString& file, QVector<Entry>* entries, QString* why, int threads)
{
    // The mapping lasts only for this call: the entries are decoded into the caller's vector,
    // which stays untouched on a refusal. With null `entries` the file is only checked.
    cachefile::MappedDirectory mapped;
    QString reason;
    if (!cachefile::checkDirectory(file, kLayout, threads, &mapped, &reason)) {
        if (why)
            *why = reason;
        return false;
    }
    if (entries) {
        entries->resize(mapped.filled);
        for (qint32 i = 0; i < mapped.filled; ++i)
            (*entries)[i] = decodeEntry(mapped.entry(i));
    }
    return true;
}

// Missing means that no entry was found, Damaged that an entry exists but its record cannot be
// read or fails a check. Only Damaged makes the caller rebuild. `generation` is filled by the
// lookup and tells repair() which state of the file this reader met.
HadithDataCache::Read HadithDataCache::readOnce(qint32 textNumber, QString* const outputs[5], int* generation) const
{
    // Held until the bytes are read, so that they come from the file the
    // entry was found in.
    const cachefile::RecordFile::Reading reading = file.reading();
    Entry found;
    quint32 recordSum = 0;
    if (!directory.find(path, textNumber, &found, &recordSum, generation))
        return Read::Missing;
    qint64 length = 0;
    // The five strings lie back to back, so one read of their total size fetches the record.
    for (quint32 size : found.sizes)
        length += size;
    QByteArray bytes;
    if (!reading.read(found.offset, length, &bytes)) {
        qDebug() << "failed to open file for reading.\r\n";
        host->logMessage(QStringLiteral("bool HadithDataCache::getTextData(...)"),
                         QStringLiteral("%1: the record of text %2 cannot be read").arg(path).arg(textNumber));
        return Read::Damaged;
    }
    // The sum comes from the same lookup as the offset, so both describe the same state of the
    // file.
    if (checksum::crcOf(bytes) != recordSum) {
        host->logMessage(
            QStringLiteral("bool HadithDataCache::getTextData(...)"),
            QStringLiteral("%1: the record of text %2 does not match its checksum").arg(path).arg(textNumber));
        return Read::Damaged;
    }
    // Every count is checked before any output is touched; only the strings
    // asked for are decoded.
    qint64 at = 0;
    for (quint32 size : found.sizes) {
        const uchar* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        // The count is stored low byte first and leaves out its own 2 bytes: bytes 5 and 1 mean 5
        // + 256 = 261, so the directory must say 263.
        if ((qint64(p[0]) | qint64(p[1]) << 8) + 2 != size)
            return Read::Damaged; // the count disagrees with the directory
        at += size;
    }
    at = 0;
    for (int s = 0; s < 5; ++s) {
        if (outputs[s])
            *outputs[s] = QString::fromUtf8(bytes.constData() + at + 2, int(found.sizes[s]) - 2);
        // Advances for skipped strings too, or the next one would be decoded from the wrong place.
        at += found.sizes[s];
    }
    return Read::Found;
}

bool HadithDataCache::getTextData(qint32 textNumber, QString* tokenizedWords, QString* headWords, QString* clearedText,
                                  QString* ctHeadWords, QString* subtokens) const
{
    QString* const outputs[5] = {tokenizedWords, headWords, clearedText, ctHeadWords, subtokens};
    int generation = 0;
    const Read first = readOnce(textNumber, outputs, &generation);
    // A text without an entry is an ordinary answer and starts no rebuild.
    if (first != Read::Damaged)
        return first == Read::Found;
    // A damaged record: the file is built again from the database, once for
    // every reader that met the same file, and read anew.
    HadithDataCache* self = const_cast<HadithDataCache*>(this);
    // readOnce() has let go of its Reading by now, which matters because build() replaces the same
    // file. The cast is needed because a lookup is const while a rebuild changes the cache.
    if (!directory.repair(path, generation, [self]() { return self->build(self->path); }))
        return false;
    // There is no second repair: a record still damaged after the rebuild counts as not found, so
    // a lasting fault cannot cause an endless loop.
    return readOnce(textNumber, outputs, nullptr) == Read::Found;
}

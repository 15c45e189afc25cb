/*
 * Validates a cache file's directory in place and searches it by text number. checkDirectory()
 * maps the head and the entries, lets worker threads claim pieces through a shared counter, then
 * joins their results on the calling thread. What an entry must look like is left to the layout's
 * two callbacks. Only after every check does the caller receive the mapping, which find() then
 * searches.
 */
#include "storage/cache/directoryfile.h"

#include "storage/cache/cachefile.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>
#include <vector>

namespace cachefile {

qint32 MappedDirectory::find(qint32 textNumber) const
{
    // Narrows to the first entry not below textNumber. When all are smaller, low ends at filled,
    // which is no entry in use, so the bound is tested before the entry is read.
    qint32 low = 0, high = filled;
    while (low < high) {
        const qint32 mid = low + (high - low) / 2;
        if (getInt32(entry(mid)) < textNumber)
            low = mid + 1;
        else
            high = mid;
    }
    return low < filled && getInt32(entry(low)) == textNumber ? low : -1;
}

int checkThreads()
{
    return qBound(1, QThread::idealThreadCount(), 8);
}

namespace {

struct Piece {
    bool ok = true;
    QString why;
    qint32 to = 0;
    qint32 filledEnd = 0;
    quint32 crc = 0;
    qint64 length = 0;
};

} // namespace

bool checkDirectory(const QString& path, const DirectoryLayout& layout, int threads, MappedDirectory* out, QString* why)
{
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Filled locally and moved to `out` at the very end, so a refusal leaves `out` as it was.
    MappedDirectory d;
    if (!d.file.open(path))
        return refuse(QStringLiteral("cannot be opened"));
    const qint64 size = d.file.fileSize();
    char head[kHeaderSize];
    if (!d.file.readAt(0, kHeaderSize, head))
        return refuse(QStringLiteral("no header"));
    if (QByteArray(head, 4) != QByteArray(layout.mark, 4))
        return refuse(QStringLiteral("no layout mark: a file of the 32-bit layout or no cache"));
    if (getInt32(head + 4) != kLayoutVersion)
        return refuse(QStringLiteral("layout version %1, not %2").arg(getInt32(head + 4)).arg(kLayoutVersion));
    const qint32 n = getInt32(head + 8);
    // entrySize is 64-bit, so the product is computed in 64 bits even for a huge count from a
    // damaged head.
    const qint64 tableEnd = kHeaderSize + layout.entrySize * n;
    if (n <= 0 || tableEnd > size)
        return refuse(
            QStringLiteral("%1 count %2 does not fit %3 bytes").arg(QLatin1String(layout.noun)).arg(n).arg(size));
    if (!d.file.map(tableEnd))
        return refuse(QStringLiteral("short directory"));
    d.table = d.file.data() + kHeaderSize;
    d.entrySize = layout.entrySize;

    // Pieces of about a megabyte, each checked, summed and given back in turn
    // so that a pass over the whole leaves no more than a few in memory.
    const qint32 perPiece = qint32(qMax<qint64>(1, (qint64(1) << 20) / layout.entrySize));
    // Rounds up. With 32-byte entries a piece holds 32768 of them, so 70000 entries make 3 pieces,
    // the last one short.
    const qint32 pieceCount = qint32((qint64(n) + perPiece - 1) / perPiece);
    std::vector<Piece> pieces(static_cast<size_t>(pieceCount));
    std::atomic<qint32> next{0};
    std::atomic<qint32> firstBad{INT_MAX};
    auto work = [&]() {
        for (;;) {
            const qint32 k = next.fetch_add(1);
            if (k >= pieceCount)
                return;
            // Pieces before the lowest bad one are still checked, so the reason reported does not
            // depend on thread timing.
            if (k > firstBad.load())
                continue; // a refusal before it is the answer
            Piece& p = pieces[size_t(k)];
            const qint32 from = k * perPiece;
            const qint32 to = qint32(qMin<qint64>(n, qint64(from) + perPiece));
            p.to = to;
            p.ok = layout.checkPiece(d.table, n, from, to, size, &p.filledEnd, &p.why);
            // Piece 0 also sums the header, so the pieces together cover exactly the bytes from 0
            // to tableEnd.
            const qint64 start = k == 0 ? 0 : kHeaderSize + layout.entrySize * from;
            p.length = kHeaderSize + layout.entrySize * to - start;
            if (p.ok)
                p.crc = checksum::crcOf(d.file.data() + start, p.length);
            d.file.release(start, p.length);
            if (!p.ok) {
                // Lowers firstBad to k unless a smaller index is already there; a failed exchange
                // reloads `seen`.
                qint32 seen = firstBad.load();
                while (k < seen && !firstBad.compare_exchange_weak(seen, k)) {
                }
            }
        }
    };
    std::vector<std::thread> workers;
    // The calling thread works too, hence one less: 8 threads and 3 pieces start 2 helpers.
    const int helpers = qMin(qMax(1, threads), pieceCount) - 1;
    for (int t = 0; t < helpers; ++t)
        workers.emplace_back(work);
    checksum::Sums stored;
    const bool sumsRead = checksum::readSums(path, &stored);
    work();
    for (std::thread& t : workers)
        t.join();

    if (firstBad.load() != INT_MAX)
        return refuse(pieces[size_t(firstBad.load())].why);
    qint32 filled = n;
    quint32 crc = 0;
    // Goes by position in the file, not by order of completion, because combining checksums
    // depends on the order.
    for (const Piece& p : pieces) {
        if (p.filledEnd < p.to) // the filled part ends in it or before it
            filled = qMin(filled, p.filledEnd);
        crc = checksum::combine(crc, p.crc, p.length);
    }
    if (!layout.checkEnd(d.table, filled, size, why))
        return false;
    if (!sumsRead)
        return refuse(QStringLiteral("its checksum file is missing or damaged"));
    // The writer sums exactly the head and the directory; a sum of another
    // length is checked the long way.
    const bool headSame = stored.headLength == tableEnd ? crc == stored.headCrc : checksum::headMatches(path, stored);
    // One checksum per entry in use is required because recordSums goes by the same index as the
    // entries.
    if (stored.records.size() != filled || !headSame)
        return refuse(QStringLiteral("its directory does not match its checksum"));
    d.filled = filled;
    d.recordSums = stored.records;
    d.file.closeHandle(); // the records are read through a handle of their own
    *out = std::move(d);
    return true;
}

} // namespace cachefile

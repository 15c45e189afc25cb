/*
 * Reads rows through SQLite's C interface and packs them into one Run. read() borrows the
 * connection from the Qt driver, has roundTrips() vet each string, and appends it behind its
 * length while extending the text's checksum. Declined leaves the caller's run untouched, whereas
 * a string that is too long gives Read with `refusal` set, so callers have to look at both.
 */
#include "storage/cache/wordrows.h"

#include "core/checksumfile.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <limits>

namespace wordrows {

// QString's decoding drops a leading byte order mark and replaces malformed sequences, so such
// bytes would not come back the same.
bool roundTrips(const char* bytes, int size)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + size;
    if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return false;
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        quint32 cp = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The whole sequence has to lie before the end; checked before the loop below reads the
        // following bytes.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (p[i] & 0x3F);
        }
        // Smallest code point allowed for each count of following bytes. C0 80 decodes to 0, which
        // is below 0x80, so it is refused as overlong.
        static const quint32 least[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
}

namespace {

sqlite3* connectionOf(QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The type name is compared before the cast, since another driver's handle would be read as
    // the wrong pointer type.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Finalizes the statement on each way out of read(); SQLite accepts a null statement here, as
// after a failed prepare.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

} // namespace

Outcome read(QSqlDatabase& db, const char* sql, qint32 first, qint32 last, Run* run)
{
    sqlite3* connection = connectionOf(db);
    if (!connection)
        return Outcome::Declined;
    Statement st;
    if (sqlite3_prepare_v2(connection, sql, -1, &st.s, nullptr) != SQLITE_OK || sqlite3_column_count(st.s) != 6
        || sqlite3_bind_int(st.s, 1, first) != SQLITE_OK || sqlite3_bind_int(st.s, 2, last) != SQLITE_OK)
        return Outcome::Declined;
    Run out;
    int step = 0;
    while ((step = sqlite3_step(st.s)) == SQLITE_ROW) {
        // Checked first because SQLite would convert text to an integer without any error.
        if (sqlite3_column_type(st.s, 0) != SQLITE_INTEGER)
            return Outcome::Declined;
        const sqlite3_int64 number = sqlite3_column_int64(st.s, 0);
        if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
            return Outcome::Declined;
        out.textNumbers.append(qint32(number));
        quint32 sum = 0;
        for (int c = 1; c <= 5; ++c) {
            const int type = sqlite3_column_type(st.s, c);
            const char* text = nullptr;
            int size = 0;
            if (type == SQLITE_TEXT) {
                text = reinterpret_cast<const char*>(sqlite3_column_text(st.s, c));
                size = sqlite3_column_bytes(st.s, c);
                if (!roundTrips(text, size))
                    return Outcome::Declined;
            } else if (type != SQLITE_NULL) {
                return Outcome::Declined;
            }
            // The length field has two bytes, so 65535 is the limit. The run handed back is
            // incomplete: it ends within this text, without its checksum.
            if (size > 0xffff) {
                out.refusal = QStringLiteral("text %1: a word string of %2 bytes does not fit "
                                             "the 16-bit length; the cache is not written")
                                  .arg(qint32(number))
                                  .arg(size);
                *run = out;
                return Outcome::Read;
            }
            // An offset, not a pointer, since appending may move the buffer. The low byte of the
            // length goes first: 300 is stored as 2C 01. NULL is stored like an empty string, as
            // two zero bytes.
            const int at = out.strings.size();
            out.strings.append(char(size & 0xff)).append(char(size >> 8));
            out.strings.append(text, size);
            out.sizes.append(size + 2);
            sum = checksum::crcOf(out.strings.constData() + at, size + 2, sum);
        }
        out.sums.append(sum);
    }
    // A step that ended in an error discards the rows read so far.
    if (step != SQLITE_DONE)
        return Outcome::Declined;
    *run = std::move(out);
    return Outcome::Read;
}

} // namespace wordrows

/*
 * Reads the binary code file into tables indexed by glyph number, by code or by a packed key, and
 * brings glyph names into one spelling. load is the entry: it clears the tables, reads the header,
 * whose counts size the blocks that follow, and takes glyphs, codes, ligatures and aliases
 * strictly in file order before readMarkPlaces reads the optional rest. Names are normalised at
 * the end, since normalizeName needs the aliases. A failed check clears the tables again, so no
 * half-loaded data stays behind.
 */
#include "shaper/codes/glyphnametable.h"

#include "core/bindatastream.h"

#include <QIODevice>
#include <QTextCodec>
#include <QVarLengthArray>

namespace RXZomelShaper {

GlyphNameTable::GlyphNameTable() : codec(QTextCodec::codecForName("windows-1252"))
{
    // Bytes map to themselves unless a range below overrides them. The table is built once here,
    // and reset leaves it alone.
    for (int i = 0; i < 256; ++i)
        foldTable[i] = uchar(i);
    // Accented Latin-1 letters fold to their base letter; Æ, Ç, Ð, Ñ, Ø, Þ, ß stay.
    auto fold = [this](int from, int to, char base) {
        for (int i = from; i <= to; ++i)
            foldTable[i] = uchar(base);
    };
    fold(0xC0, 0xC5, 'A');
    fold(0xC8, 0xCB, 'E');
    fold(0xCC, 0xCF, 'I');
    fold(0xD2, 0xD6, 'O');
    fold(0xD9, 0xDC, 'U');
    fold(0xDD, 0xDD, 'Y');
    fold(0xE0, 0xE5, 'a');
    fold(0xE8, 0xEB, 'e');
    fold(0xEC, 0xEF, 'i');
    fold(0xF2, 0xF6, 'o');
    fold(0xF9, 0xFC, 'u');
    fold(0xFD, 0xFD, 'y');
    fold(0xFF, 0xFF, 'y');
    reset();
}

// Called by the constructor, at the start of load and on each of its failures. Glyph tables get
// one slot more than maxGlyphs because glyph numbers start at 1.
void GlyphNameTable::reset()
{
    codeName = QVector<QString>(256);
    codeGlyph = codeKind = codeWidth = codeHeight = QVector<int>(256, 0);
    codeStacks = QVector<bool>(256, false);
    codeHang = codeShift = QVector<int>(256, 0);
    glyphName = QVector<QString>(maxGlyphs + 1);
    glyphCode = glyphProperties = glyphSlots = glyphWidth = QVector<int>(maxGlyphs + 1, 0);
    for (int j = 0; j < 4; ++j)
        dotCode[j] = dotX[j] = dotY[j] = QVector<int>(maxGlyphs + 1, 0);
    for (int j = 0; j < 6; ++j)
        anchor1[j] = anchor2[j] = anchor3[j] = anchor4[j] = QVector<int>(maxGlyphs + 1, 0);
    glyphCount = pairCount = ligatureCount = ligatureRecordCount = aliasCount = 0;
    pairs.clear();
    ligatures.clear();
    for (auto& row : firstEntry)
        for (int& v : row)
            v = 0;
    switchCode1 = switchCode2 = lamCode = lamAlefBase = 0;
    aliases.clear();
    codeNamed.clear();
    markPlaces.clear();
    markStacks.clear();
    markPairs.clear();
    markContexts.clear();
    markNextContexts.clear();
    nextContextCodes = afterTwoCodes = pairAfterCodes = QVector<std::bitset<256>>(maxGlyphs + 1);
    markAfterTwo.clear();
    markPairsAfter.clear();
    plainRecord = QVector<int>(maxGlyphs + 1, 0);
}

void GlyphNameTable::readRecord(QDataStream& in, CodeRecord& out) const
{
    // One read a record: the stream reads two bytes at a time otherwise, and a
    // code file holds thousands of records.
    char bytes[recordBytes] = {0};
    // A short read marks the stream and zeroes the rest, so the fields are still defined and the
    // caller can check the status later; a failed read returns -1, hence the lower bound of 0.
    const int got = in.readRawData(bytes, recordBytes);
    if (got != recordBytes) {
        in.setStatus(QDataStream::ReadPastEnd);
        for (int i = qMax(got, 0); i < recordBytes; ++i)
            bytes[i] = 0;
    }
    char raw[34];
    int length = 0;
    // The name ends at the first zero byte, or fills all 34 bytes with no terminator.
    while (length < int(sizeof raw) && bytes[length] != 0) {
        raw[length] = char(foldTable[uchar(bytes[length])]);
        ++length;
    }
    // Names are ASCII but for a few; windows-1252 agrees with Latin-1 there, and
    // the codec would open a converter for every record.
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i)
        ascii = uchar(raw[i]) < 0x80;
    out.name = ascii ? QString::fromLatin1(raw, length) : codec->toUnicode(raw, length);
    // The bytes are decoded by hand, so the stream's byte order has to be honoured here.
    const bool little = in.byteOrder() == QDataStream::LittleEndian;
    int at = 34;
    auto read = [&](int* values, int n) {
        for (int i = 0; i < n; ++i, at += 2) {
            const uchar lo = uchar(bytes[little ? at : at + 1]), hi = uchar(bytes[little ? at + 1 : at]);
            // The cast through qint16 keeps the sign: bytes FE FF in little-endian order give -2.
            values[i] = qint16(quint16(lo) | quint16(hi) << 8);
        }
    };
    // The lambda moves the offset on, so the order of these calls is the layout of the record.
    // They take 33 numbers from byte 34 on and so need a record of at least 100 bytes.
    read(out.h, 4);
    read(out.a, 3);
    read(out.b, 3);
    read(out.c, 3);
    read(out.d, 5);
    read(out.e, 5);
    read(out.f, 5);
    read(out.g, 5);
}

bool GlyphNameTable::load(QIODevice* codeFile)
{
    reset();
    BinDataStream in(codeFile);
    in.setVersion(QDataStream::Qt_4_6);
    in.setByteOrder(QDataStream::LittleEndian);
    // Counted before the first read, while the header is still among the available bytes.
    const qint64 records = codeFile->bytesAvailable() / recordBytes;

    CodeRecord header;
    readRecord(in, header);
    const int n = header.h[0], l = header.h[1], m = header.h[2];
    // The tables hold maxGlyphs entries, so a larger count would write past them. With 2 glyphs, 3
    // ligatures and 4 aliases the file needs 1 + 2 + 255 + 3 + 4 = 265 records.
    if (in.status() != QDataStream::Ok || n < 0 || n > maxGlyphs || l < 0 || m < 0
        || 1 + qint64(n) + 255 + l + m > records) {
        reset();
        return false;
    }
    switchCode1 = header.a[0];
    switchCode2 = header.a[1];
    lamCode = header.a[2];
    lamAlefBase = header.b[1];
    glyphCount = n;

    for (int i = 1; i <= n; ++i) {
        CodeRecord r;
        readRecord(in, r);
        glyphName[i] = r.name.trimmed();
        glyphCode[i] = r.h[0];
        glyphProperties[i] = r.h[1];
        glyphSlots[i] = r.h[2];
        glyphWidth[i] = r.h[3];
        // A record has room for three dots and five anchors, whatever its slot count says: a count
        // of 4 fills three dots and four anchors, and one of 0 or less fills none.
        for (int j = 1; j <= qMin(r.h[2], 3); ++j) {
            dotCode[j][i] = r.a[j - 1];
            dotX[j][i] = r.b[j - 1];
            dotY[j][i] = r.c[j - 1];
        }
        for (int j = 1; j <= qMin(r.h[2], 5); ++j) {
            anchor1[j][i] = r.d[j - 1];
            anchor2[j][i] = r.e[j - 1];
            anchor3[j][i] = r.f[j - 1];
            anchor4[j][i] = r.g[j - 1];
        }
    }
    for (int c = 1; c <= 255; ++c) {
        CodeRecord r;
        readRecord(in, r);
        // A record named "leer" leaves its code with the empty name and zeros set by reset; the
        // loop after the blocks skips such codes.
        if (r.name == QLatin1String("leer"))
            continue;
        codeName[c] = r.name.trimmed();
        codeGlyph[c] = r.h[0];
        codeKind[c] = r.h[1];
        codeWidth[c] = r.h[3];
        codeHeight[c] = r.h[2];
        codeStacks[c] = r.a[0] == 1;
        codeHang[c] = r.a[1];
        codeShift[c] = r.a[2];
    }
    // The key is made of three digits a component, so components 64 and 5 give "064005".
    // Two-component records go to pairs, those with one or three to ligatures.
    for (int k = 1; k <= l; ++k) {
        CodeRecord r;
        readRecord(in, r);
        const int components = r.h[2];
        bool valid = components >= 1 && components <= 3;
        QString key;
        for (int j = 0; valid && j < components; ++j) {
            // The first component also indexes firstEntry below, so a code out of range must be
            // refused before that.
            valid = r.a[j] >= 0 && r.a[j] <= maxComponentCode;
            key += QString::asprintf("%03d", r.a[j]);
        }
        QVector<LigatureEntry>& list = components == 2 ? pairs : ligatures;
        if (!valid || list.size() >= (components == 2 ? maxPairs : maxLigatures)) {
            reset();
            return false;
        }
        list.append(LigatureEntry{key.trimmed(), r.h[0], r.h[1]});
        // Holds the position counted from 1 of the first entry that begins with this code, since 0
        // means there is none; later entries with the same start leave it unchanged.
        if (firstEntry[components][r.a[0]] == 0)
            firstEntry[components][r.a[0]] = list.size();
    }
    pairCount = pairs.size();
    ligatureCount = ligatures.size();
    ligatureRecordCount = l;
    for (int k = 1; k <= m; ++k) {
        CodeRecord r;
        readRecord(in, r);
        // A record "a=b" makes b the replacement for a, split at the first equals sign; a record
        // without one maps the name to itself.
        const int eq = r.name.indexOf(QLatin1Char('='));
        if (eq < 0)
            aliases.insert(r.name, r.name);
        else
            aliases.insert(r.name.left(eq), r.name.mid(eq + 1));
    }
    aliasCount = m;
    if (in.status() != QDataStream::Ok || !readMarkPlaces(in, records - (1 + qint64(n) + 255 + l + m))) {
        reset();
        return false;
    }
    // The three trailing blocks carry nothing the shaper uses.
    for (int i = 1; i <= n; ++i)
        glyphName[i] = normalizeName(glyphName[i]).toLower();
    // Normalising waits until here because the alias records stand after the names in the file.
    // codeNamed gets the normalised form, so lookups must use that form too.
    for (int c = 1; c <= 255; ++c)
        if (!codeName[c].isEmpty()) {
            codeName[c] = normalizeName(codeName[c]).toLower();
            codeNamed.insert(codeName[c]);
        }
    // Set after the code block has been read, so these two numbers override whatever the file
    // holds for the codes.
    codeGlyph[121] = 950;
    codeGlyph[122] = 951;
    // The font chooses a letter's form by the letters, whichever record draws them.
    QHash<QString, int> byName;
    // Running downward lets the lowest glyph number win when several records share a name.
    for (int i = n; i >= 1; --i)
        byName.insert(glyphName[i], i);
    for (int i = 1; i <= n; ++i) {
        QString name = glyphName[i];
        // The name "x-a.c-b" is looked up as "a-b"; when no record bears the stripped name, the
        // glyph stands for itself.
        if (name.startsWith(QLatin1String("x-")))
            name.remove(0, 2);
        name.replace(QLatin1String(".c-"), QLatin1String("-"));
        plainRecord[i] = byName.value(name, i);
    }
    return true;
}

bool GlyphNameTable::readMarkPlaces(QDataStream& in, qint64 recordsLeft)
{
    // Files without the block end after the trailing blocks.
    const int trailing = 3 * 255;
    // A file without mark places is valid: the tables stay empty as reset left them and the load
    // succeeds.
    if (recordsLeft <= trailing)
        return true;
    CodeRecord r;
    if (in.skipRawData(trailing * recordBytes) != trailing * recordBytes)
        return false;
    readRecord(in, r);
    recordsLeft -= trailing + 1;
    // The letters-after block came last: files without it hold 0 there.
    const int anchorRecords = r.h[0], stackRecords = r.h[1], pairRecords = r.h[2], contextRecords = r.h[3],
              nextRecords = r.a[0], twoRecords = r.a[1], pairAfterRecords = r.a[2];
    // The counts come from the file, so negative ones are refused before their sum is compared
    // with the records that remain.
    if (in.status() != QDataStream::Ok || r.name != QLatin1String("mark-places") || anchorRecords < 0
        || stackRecords < 0 || pairRecords < 0 || contextRecords < 0 || nextRecords < 0 || twoRecords < 0
        || pairAfterRecords < 0
        || anchorRecords + qint64(stackRecords) + pairRecords + contextRecords + nextRecords + twoRecords
                   + pairAfterRecords
               > recordsLeft)
        return false;
    markPlaces.reserve(5 * anchorRecords);
    markStacks.reserve(5 * stackRecords);
    markPairs.reserve(3 * pairRecords);
    markContexts.reserve(3 * contextRecords);
    // Anchor and stack records share one layout and one loop; the index tells which block a record
    // belongs to.
    for (int k = 0; k < anchorRecords + stackRecords; ++k) {
        readRecord(in, r);
        if (r.h[0] < 0 || r.h[0] > 5)
            return false;
        for (int e = 0; e < r.h[0]; ++e) {
            // The slot sits in the high byte and the code in the low one: 0x0340 is slot 3, code
            // 64. A negative number yields a negative slot and fails the range check.
            const int slot = r.e[e] >> 8, code = r.e[e] & 0xFF;
            if (k < anchorRecords) {
                if (r.d[e] < 1 || r.d[e] > glyphCount || slot < 1 || slot > 5 || code < 1)
                    return false;
                markPlaces.insert(markPlaceKey(r.d[e], slot, code), QPoint(r.f[e], r.g[e]));
            } else {
                // In the stack block both numbers are whole codes from 1 to 255, so each fits its
                // own byte of the key.
                if (r.d[e] < 1 || r.d[e] > 255 || r.e[e] < 1 || r.e[e] > 255)
                    return false;
                markStacks.insert(quint32(r.d[e]) << 8 | quint32(r.e[e]), QPoint(r.f[e], r.g[e]));
            }
        }
    }
    for (int k = 0; k < pairRecords; ++k) {
        readRecord(in, r);
        if (r.h[0] < 0 || r.h[0] > 3)
            return false;
        for (int e = 0; e < r.h[0]; ++e) {
            const int slot = r.b[e] >> 8, first = r.b[e] & 0xFF, second = r.c[e];
            if (r.a[e] < 1 || r.a[e] > glyphCount || slot < 1 || slot > 5 || first < 1 || second < 1 || second > 255)
                return false;
            markPairs.insert(markPairKey(r.a[e], slot, first, second), QPoint(r.d[e], r.e[e]));
        }
    }
    for (int k = 0; k < contextRecords + nextRecords; ++k) {
        readRecord(in, r);
        const bool next = k >= contextRecords;
        // The record name is checked as well, so a block that is shorter or longer than its count
        // is noticed instead of being read as the next one.
        if (r.h[0] < 0 || r.h[0] > 3 || r.name != QLatin1String(next ? "mark-next" : "mark-context"))
            return false;
        for (int e = 0; e < r.h[0]; ++e) {
            const int slot = r.c[e] >> 8, code = r.c[e] & 0xFF;
            if (r.a[e] < 1 || r.a[e] > glyphCount || r.b[e] < 1 || r.b[e] > glyphCount || slot < 1 || slot > 5
                || code < 1)
                return false;
            (next ? markNextContexts : markContexts)
                .insert(markContextKey(r.a[e], r.b[e], slot, code), QPoint(r.d[e], r.e[e]));
            // Notes for the second glyph of the key which codes have an entry at all, so the bit
            // sets must be filled together with the hash.
            if (next)
                nextContextCodes[r.b[e]].set(code);
        }
    }
    for (int k = 0; k < twoRecords + pairAfterRecords; ++k) {
        readRecord(in, r);
        const bool two = k < twoRecords;
        if (r.h[0] < 0 || r.h[0] > 3 || r.name != QLatin1String(two ? "mark-after-two" : "mark-pair-after"))
            return false;
        for (int e = 0; e < r.h[0]; ++e) {
            if (r.a[e] < 1 || r.a[e] > glyphCount || r.b[e] < 1 || r.b[e] > glyphCount)
                return false;
            if (two) {
                const int slot = r.d[e] >> 8, code = r.d[e] & 0xFF;
                if (r.c[e] < 1 || r.c[e] > glyphCount || slot < 1 || slot > 5 || code < 1)
                    return false;
                markAfterTwo.insert(markAfterTwoKey(r.a[e], r.b[e], r.c[e], slot, code), QPoint(r.e[e], r.f[e]));
                // Here the bit belongs to the third glyph of the key, while pairs below mark the
                // second glyph with the code of the second mark.
                afterTwoCodes[r.c[e]].set(code);
            } else {
                const int slot = r.c[e] >> 8, first = r.c[e] & 0xFF, second = r.d[e];
                if (slot < 1 || slot > 5 || first < 1 || second < 1 || second > 255)
                    return false;
                markPairsAfter.insert(markPairAfterKey(r.a[e], r.b[e], slot, first, second), QPoint(r.e[e], r.f[e]));
                pairAfterCodes[r.b[e]].set(second);
            }
        }
    }
    // A record cut short reads as zeros, and a count of 0 passes the anchor, stack and pair loops,
    // so the stream status has to be checked at the end.
    return in.status() == QDataStream::Ok;
}

namespace {

bool isNameSeparator(ushort c)
{
    return c == ' ' || c == '/' || c == '-';
}

// Only the upper end is checked; callers must pass a start that is not negative.
bool matchesAt(const ushort* text, int size, int at, const char* pattern, int length)
{
    if (at + length > size)
        return false;
    for (int k = 0; k < length; ++k)
        if (text[at + k] != ushort(uchar(pattern[k])))
            return false;
    return true;
}

} // namespace

// Works in three passes: lower case with the two prefixes tied by a colon, alias replacement token
// by token, then removal of "dots-". Before the aliases are loaded the second pass does nothing.
QString GlyphNameTable::normalizeName(QString name) const
{
    if (name.isEmpty())
        return QString();
    // Names are ASCII but for the odd Latin-1 letter: only those need the full case mapping.
    bool ascii = true;
    for (int i = 0; i < name.size() && ascii; ++i)
        ascii = name.at(i).unicode() < 0x80;
    // Full lowering can change the length, so it comes before the pointer and the size are taken.
    if (!ascii)
        name = name.toLower();
    const ushort* raw = name.utf16();
    const int size = name.size();
    // Every word of a glyph word passes here: buffers on the stack, one string
    // at the end. Lowered, with "double-" and "kashida-" made "double:" and
    // "kashida:" (a '-' ends each, and neither holds one before it).
    QVarLengthArray<ushort, 512> lower(size);
    ushort* in = lower.data();
    for (int i = 0; i < size; ++i) {
        const ushort c = raw[i] >= 'A' && raw[i] <= 'Z' ? ushort(raw[i] + 32) : raw[i];
        in[i] = c;
        // The colon is no separator, so "double-x" becomes the single token "double:x" for the
        // alias lookup. The test looks back at characters already lowered.
        if (c == '-'
            && ((i >= 6 && matchesAt(in, size, i - 6, "double", 6))
                || (i >= 7 && matchesAt(in, size, i - 7, "kashida", 7))))
            in[i] = ':';
    }
    // Alias tokens replaced; only tokens as long as some alias key can be one.
    quint64 keyLengths = 0;
    // Bit n is set when some key has n characters, and lengths from 63 up share the top bit. Keys
    // of 3 and 5 characters give 40; with no aliases the mask is 0 and the scan is skipped.
    for (auto it = aliases.constBegin(); it != aliases.constEnd(); ++it)
        keyLengths |= quint64(1) << qMin(it.key().size(), 63);
    QVarLengthArray<ushort, 512> replaced;
    int copied = 0; // in[0, copied) is in replaced
    for (int p = 0; keyLengths != 0 && p < size;) {
        // Steps over a mark sign or a second separator in a row: in "shadd !e" the token after the
        // blank is "e", not "!e".
        if (isNameSeparator(in[p]) || in[p] == '!')
            ++p;
        int end = p;
        while (end < size && !isNameSeparator(in[end]))
            ++end;
        const int length = end - p;
        // Single characters and tokens opening with "<" are left as they are, even if an alias has
        // that key.
        if (length >= 2 && in[p] != '<' && (keyLengths >> qMin(length, 63)) & 1) {
            auto alias = aliases.constFind(QString::fromRawData(reinterpret_cast<const QChar*>(in + p), length));
            if (alias != aliases.constEnd()) {
                // First the untouched text since the last replacement, then the alias value. The
                // value is not scanned again, so aliases do not chain.
                replaced.append(in + copied, p - copied);
                replaced.append(alias.value().utf16(), alias.value().size());
                copied = end;
            }
        }
        p = end + 1;
    }
    const ushort* text = in;
    int textSize = size;
    // With no replacement made, the lowered buffer is used directly; otherwise the text after the
    // last replaced token still has to be added.
    if (copied > 0) {
        replaced.append(in + copied, size - copied);
        text = replaced.constData();
        textSize = replaced.size();
    }
    // "dots-i", "dots-m" and "dots-h" become "i", "m" and "h"; no two of them
    // overlap, so one pass does it.
    QString result(textSize, Qt::Uninitialized);
    ushort* out = reinterpret_cast<ushort*>(result.data());
    int kept = 0;
    for (int i = 0; i < textSize; ++i) {
        const ushort c = text[i];
        // The bound keeps the look at the sixth character inside the text. "b/dots-m-u" becomes
        // "b/m-u".
        if (c == 'd' && i + 5 < textSize && matchesAt(text, textSize, i, "dots-", 5)
            && (text[i + 5] == 'i' || text[i + 5] == 'm' || text[i + 5] == 'h')) {
            out[kept++] = text[i + 5];
            i += 5;
        } else {
            out[kept++] = c;
        }
    }
    // The string was made as long as the source, so the unwritten tail must be cut off before
    // trimming.
    result.resize(kept);
    return std::move(result).trimmed();
}

} // namespace RXZomelShaper

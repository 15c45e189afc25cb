/*
 * Turns text into one-byte codes and cuts those bytes into tokens by a table of byte classes.
 * ftsEncode folds and encodes, tokenize splits, and the alphabet indexes then number the letters
 * of a word; ftsDecode leads from bytes back to text. The tables are either built by standard or
 * read by load, and both finish with buildInverse so that byteOf agrees with them. The two control
 * bytes for the superscript alef and the madda tie standard, ByteTable and ftsDecode together and
 * must mean the same in all three.
 */
#include "search/fts/tokenizer.h"

#include "search/fts/ftsfold.h"

#include <QTextCodec>
#include <QtEndian>
#include <cstring>
#include <vector>

int TokenizerInputStreamImpl::getChar()
{
    // The position stays on a zero byte, so further calls keep answering -1.
    if (!data || position >= size || data[position] == 0)
        return -1;
    return data[position++];
}

void TokenizerTables::clear()
{
    lastCode = 0;
    for (int i = 0; i < 256; ++i) {
        // Being its own class below 256, a byte makes a token by itself until a table says
        // otherwise.
        charClass[i] = i;
        alphabetIndex[i] = -1;
        inverse[i] = -1;
    }
}

void TokenizerTables::buildInverse()
{
    for (int i = 0; i < 256; ++i)
        inverse[i] = -1;
    // Where several bytes share an index, the lowest one wins. Byte 0 is left out because it ends
    // a stream.
    for (int b = 1; b < 256; ++b) {
        int a = alphabetIndex[b];
        if (a >= 0 && a < 256 && inverse[a] < 0)
            inverse[a] = b;
    }
}

bool TokenizerTables::load(const QByteArray& image, QString* error)
{
    clear();
    if (image.size() < FileSize) {
        *error = QString("tokenizer table is %1 bytes, expected %2").arg(image.size()).arg(FileSize);
        return false;
    }
    const uchar* p = reinterpret_cast<const uchar*>(image.constData());
    // The classes start at byte 8 and the indexes at 8 + 4 * 256 = 1032, which ends the table at
    // 2056. The first integer is not looked at, and bytes beyond the table are ignored.
    qint32 last = qFromLittleEndian<qint32>(p + 4);
    if (last < 0 || last > 255) {
        *error = QString("last alphabet index %1 out of range").arg(last);
        return false;
    }
    for (int i = 0; i < 256; ++i) {
        qint32 c = qFromLittleEndian<qint32>(p + 8 + 4 * i);
        qint32 a = qFromLittleEndian<qint32>(p + 1032 + 4 * i);
        if (c < 0 || a < -1 || a > 255) {
            *error = QString("byte %1 has class %2 and alphabet index %3").arg(i).arg(c).arg(a);
            // Earlier bytes are already stored by now; clearing keeps a refused image from leaving
            // half a table.
            clear();
            return false;
        }
        charClass[i] = c;
        alphabetIndex[i] = a;
    }
    lastCode = last;
    buildInverse();
    return true;
}

QByteArray TokenizerTables::image() const
{
    QByteArray out(FileSize, '\0');
    uchar* p = reinterpret_cast<uchar*>(out.data());
    qToLittleEndian<qint32>(0, p);
    qToLittleEndian<qint32>(lastCode, p + 4);
    for (int i = 0; i < 256; ++i) {
        qToLittleEndian<qint32>(charClass[i], p + 8 + 4 * i);
        qToLittleEndian<qint32>(alphabetIndex[i], p + 1032 + 4 * i);
    }
    return out;
}

TokenizerTables TokenizerTables::standard(QTextCodec* codec, QByteArray* ignorable)
{
    TokenizerTables t;
    ignorable->fill('\0', 256);
    // Numbering starts at 1 because the index writer takes only indexes above 0 as letters.
    int next = 1;
    for (int b = 1; b < 256; ++b) {
        char c = char(b);
        QString s = codec->toUnicode(&c, 1);
        if (s.size() != 1)
            continue;
        QChar ch = s.at(0);
        bool mark = ch.category() == QChar::Mark_NonSpacing;
        if (!(ch.isLetterOrNumber() || mark))
            continue;
        t.charClass[b] = WordClass;
        t.alphabetIndex[b] = next;
        // The flags go by alphabet index, not by byte. The tatweel counts as a letter in Unicode,
        // so it has to be named here.
        if (mark || ch.unicode() == 0x0640)
            (*ignorable)[next] = 1;
        ++next;
    }
    // The order of this list fixes the indexes: if the loop above ended at 100, the superscript
    // alef gets 101 and the madda 102, and lastCode ends as 102.
    for (int b : {SuperscriptAlefByte, MaddaByte}) {
        t.charClass[b] = WordClass;
        t.alphabetIndex[b] = next;
        (*ignorable)[next] = 1;
        t.lastCode = next++;
    }
    t.buildInverse();
    return t;
}

QList<QByteArray> TokenizerTables::tokenize(ITokenizerInputStream* in) const
{
    QList<QByteArray> tokens;
    // The byte that ends a run is already read and the stream cannot step back, so it waits here
    // to start the next token. With the standard tables "ab, c" gives "ab", "," and "c".
    int pushed = -1;
    for (;;) {
        int c = pushed >= 0 ? pushed : in->getChar();
        pushed = -1;
        if (c <= 0)
            break;
        QByteArray token(1, char(c));
        int cls = charClass[c];
        if (cls > 255) {
            for (;;) {
                int d = in->getChar();
                if (d <= 0)
                    break;
                if (charClass[d] != cls) {
                    pushed = d;
                    break;
                }
                token.append(char(d));
            }
        }
        if (token.at(0) != ' ')
            tokens.append(token);
    }
    return tokens;
}

QList<QByteArray> TokenizerTables::tokenize(const QByteArray& bytes) const
{
    TokenizerInputStreamImpl in(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    return tokenize(&in);
}

bool TokenizerTables::isWordToken(const QByteArray& token) const
{
    if (token.isEmpty())
        return false;
    // One byte without an index is enough to refuse the whole token.
    for (char c : token)
        if (alphabetIndex[uchar(c)] < 0)
            return false;
    return true;
}

namespace {

// Unicode to byte through the codec's own decoding of every byte, built once:
// asking the codec for each character is far slower than the lookup.
struct ByteTable {
    int mib = 0;
    std::vector<qint16> byteOf = std::vector<qint16>(65536, -1);
    explicit ByteTable(QTextCodec* codec) : mib(codec->mibEnum())
    {
        for (int b = 255; b >= 1; --b) { // the lowest byte of a character wins
            char c = char(b);
            QString s = codec->toUnicode(&c, 1);
            if (s.size() == 1 && s.at(0) != QChar::ReplacementCharacter)
                byteOf[s.at(0).unicode()] = qint16(b);
        }
        byteOf[TokenizerTables::SuperscriptAlefByte] = -1; // the control characters, should a text hold them
        byteOf[TokenizerTables::MaddaByte] = -1;
        byteOf[fts::SuperscriptAlef] = TokenizerTables::SuperscriptAlefByte;
        byteOf[fts::Madda] = TokenizerTables::MaddaByte;
    }
};

} // namespace

QByteArray ftsEncode(QTextCodec* codec, const QString& raw)
{
    // Built from the codec of the first call; a codec with another MIB number takes the slower way
    // below.
    static const ByteTable table(codec);
    const QString text = fts::foldText(raw);
    if (table.mib != codec->mibEnum()) {
        QString kept;
        for (QChar ch : text)
            if (!(ch.category() == QChar::Mark_NonSpacing && !codec->canEncode(ch)))
                kept.append(ch);
        return codec->fromUnicode(kept);
    }
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        // The table holds -1 or a byte from 1 up, so no zero byte gets into the output, where it
        // would end the token stream early.
        const qint16 b = table.byteOf[ch.unicode()];
        if (b > 0)
            out.append(char(b));
        else if (ch.category() != QChar::Mark_NonSpacing)
            out.append('?'); // as the codec writes a character it has no byte for
    }
    return out;
}

QString ftsDecode(QTextCodec* codec, const QByteArray& bytes)
{
    // The marks must be put back before composeMadda, which looks for the real madda mark. The
    // folding is not undone: a final yeh stays alef maksura.
    QString s = codec->toUnicode(bytes);
    s.replace(QChar(TokenizerTables::SuperscriptAlefByte), QChar(fts::SuperscriptAlef));
    s.replace(QChar(TokenizerTables::MaddaByte), QChar(fts::Madda));
    return fts::composeMadda(s);
}

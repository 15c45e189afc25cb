#pragma once
// The one tokenizer of the full-text index: the index writer splits texts with
// it and the engine splits queries with it, over the same byte tables.
#include <QByteArray>
#include <QList>
#include <QString>

class QTextCodec;

class ITokenizerInputStream {
public:
    // Next byte 1..255, or -1 at the end or at a zero byte.
    virtual int getChar() = 0;
    virtual ~ITokenizerInputStream() = default;
};

class ITokenizerInputStringStream : public ITokenizerInputStream {
public:
    virtual const unsigned char* getData() = 0;
    virtual int getSize() = 0;
    virtual void setData(const unsigned char* data, int size) = 0;
    virtual void reset() = 0;
};

class TokenizerInputStreamImpl : public ITokenizerInputStringStream {
public:
    TokenizerInputStreamImpl() = default;
    TokenizerInputStreamImpl(const unsigned char* data, int size) : data(data), size(size) {}
    int getChar() override;
    const unsigned char* getData() override { return data; }
    int getSize() override { return size; }
    void setData(const unsigned char* d, int s) override
    {
        data = d;
        size = s;
    }
    void reset() override { position = 0; }

private:
    const unsigned char* data = nullptr;
    int size = 0;
    int position = 0;
};

// Byte classes and alphabet of the ".tok" file. Classes 0..255 make one-byte
// tokens; equal classes of 256 and above group runs of bytes into one token.
class TokenizerTables {
public:
    static const int FileSize = 2056;
    static const int WordClass = 256;
    // windows-1256 has no superscript alef: a control byte that no text holds
    // spells it, with the last alphabet index, so the other indexes stay as they were.
    static const int SuperscriptAlefByte = 0x1F;
    // Nor the madda mark (its alef with madda is a letter there): the control byte
    // before, with the index after the superscript alef's.
    static const int MaddaByte = 0x1E;

    TokenizerTables() { clear(); }
    void clear();

    // Reads the ".tok" image; false with a reason when it is short or out of range.
    bool load(const QByteArray& image, QString* error);
    QByteArray image() const;

    // The writer's alphabet: every windows-1256 byte that decodes to a letter,
    // a digit or a combining mark is a word byte with its own alphabet index
    // (1, 2, ... in byte order), then the superscript alef and the madda; harakat,
    // the superscript alef, the madda and the tatweel are ignorable.
    static TokenizerTables standard(QTextCodec* codec, QByteArray* ignorable);

    // Tokens in order; tokens that begin with a blank are dropped.
    QList<QByteArray> tokenize(ITokenizerInputStream* in) const;
    QList<QByteArray> tokenize(const QByteArray& bytes) const;

    // -1 when the byte has no alphabet index; never assigns one.
    int alphabetIndexOf(unsigned char byte) const { return alphabetIndex[byte]; }
    // The byte of an alphabet index, or -1.
    int byteOf(int index) const { return index >= 0 && index < 256 ? inverse[index] : -1; }
    bool isWordToken(const QByteArray& token) const;

    qint32 lastCode = 0;
    qint32 charClass[256];
    qint32 alphabetIndex[256];

private:
    void buildInverse();
    qint32 inverse[256];
};

// The query or text folded (ftsfold.h) and as windows-1256 bytes, the superscript
// alef and the madda as their own bytes; combining marks that the codec cannot write are left out
// (they would otherwise split the word as "?").
QByteArray ftsEncode(QTextCodec* codec, const QString& text);
// Bytes of the index back to text, alef and madda as the one letter.
QString ftsDecode(QTextCodec* codec, const QByteArray& bytes);

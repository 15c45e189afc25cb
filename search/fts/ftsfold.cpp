#include "search/fts/ftsfold.h"

namespace fts {

namespace {

bool isMark(QChar c)
{
    return c.category() == QChar::Mark_NonSpacing;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || isMark(c);
}

// What one character becomes; 0 leaves it out.
ushort mapped(ushort u)
{
    switch (u) {
    case 0x0671: // alef wasla
        return Alef;
    case 0x06E1: // small high dotless head of khah: the sukun of the Quranic script
        return 0x0652;
    case 0x08F0: // open fathatan, dammatan, kasratan
        return 0x064B;
    case 0x08F1:
        return 0x064C;
    case 0x08F2:
        return 0x064D;
    case 0x0640: // tatweel: it stretches a word, its marks belong to the letter before
    case 0x0656: // subscript alef
    case 0x06E5: // small waw
    case 0x06E6: // small yeh
    case 0x06E7: // small high yeh
    case 0x06E8: // small high noon
        return 0;
    default:
        break;
    }
    // Pause and recitation signs, small high and low letters.
    if ((u >= 0x06D6 && u <= 0x06DC) || (u >= 0x06DF && u <= 0x06E4) || (u >= 0x06EA && u <= 0x06ED))
        return 0;
    return u;
}

// The letter a hamza mark makes with its carrier, or 0.
ushort withHamza(ushort carrier, ushort hamza)
{
    if (hamza == 0x0655)
        return carrier == Alef ? 0x0625 : 0;
    switch (carrier) {
    case Alef:
        return 0x0623;
    case 0x0648:
        return 0x0624;
    case Yeh:
    case AlefMaksura:
        return 0x0626;
    default:
        return 0;
    }
}

} // namespace

QString composeMadda(QString text)
{
    return text.replace(QStringLiteral("\u0627\u0653"), QStringLiteral("\u0622"));
}

bool isFoldedLetter(QChar c)
{
    return c.isLetterOrNumber() && c.unicode() != 0x0640;
}

QString foldScript(const QString& text)
{
    QString out;
    out.reserve(text.size());
    int carrier = -1; // the letter that the marks since it sit on
    for (QChar ch : text) {
        if (ch.unicode() == AlefMadda) {
            // One spelling of the madda: alef and the mark, so that the madda is
            // a mark the typed-marks rule weighs like the harakat.
            carrier = out.size();
            out.append(QChar(Alef));
            out.append(QChar(Madda));
            continue;
        }
        const ushort u = mapped(ch.unicode());
        if (u == 0)
            continue;
        if (u == 0x0654 || u == 0x0655) {
            const ushort letter = carrier >= 0 ? withHamza(out.at(carrier).unicode(), u) : 0;
            if (letter)
                out[carrier] = QChar(letter);
            continue; // on any other letter the hamza mark is not written
        }
        const QChar c(u);
        if (!isMark(c))
            carrier = isFoldedLetter(c) ? out.size() : -1;
        out.append(c);
    }
    // Canonical order of each run of marks (stable, by combining class).
    QChar* d = out.data();
    const int n = out.size();
    for (int i = 1; i < n; ++i) {
        const int cc = d[i].combiningClass();
        if (cc == 0)
            continue;
        int j = i;
        const QChar c = d[i];
        while (j > 0 && d[j - 1].combiningClass() > cc) {
            d[j] = d[j - 1];
            --j;
        }
        d[j] = c;
    }
    return out;
}

QString foldText(const QString& text)
{
    QString out = foldScript(text);
    QChar* d = out.data();
    const int n = out.size();
    // A word's last letter: yeh and alef maksura alike.
    int lastLetter = -1;
    for (int i = 0; i <= n; ++i) {
        if (i < n && isWordChar(d[i])) {
            if (isFoldedLetter(d[i]))
                lastLetter = i;
            continue;
        }
        if (lastLetter >= 0 && d[lastLetter].unicode() == Yeh)
            d[lastLetter] = QChar(AlefMaksura);
        lastLetter = -1;
    }
    return out;
}

bool hasSearchWord(const QString& text)
{
    for (QChar c : foldText(text))
        if (isFoldedLetter(c))
            return true;
    return false;
}

} // namespace fts

/*
 * Cuts marked-up text into the glyph words that the renderer draws. toGlyphWords prepares the
 * formula table and the reference pattern, then glyphWordsOf walks the text once: Arabic runs
 * become formula glyphs or shaped words, Quran references become tags around their quotation, and
 * the rest goes through scanMarkupToken. A quotation's parts are walked by the same method
 * recursively. The formula lists and the pattern are shared by all calls on a processor and filled
 * once under cacheMutex.
 */
#include "shaper/renderer/zomelprocessor.h"

#include <QMutexLocker>

namespace {

// Letters, tatweel and the harakat, and the marks and letters of Quranic text
// (superscript alef, alef wasla, open tanween, the small high marks), so that a
// word is never cut at them; digits and punctuation are not.
bool isArabicChar(QChar c)
{
    const ushort u = c.unicode();
    if (u >= 0x0621 && u <= 0x065F)
        return true;
    // U+06DE and U+06E9 are left out on purpose of this range list: scanMarkupToken has glyph
    // words of its own for them.
    return u == 0x0670 || u == 0x0671 || (u >= 0x06D6 && u <= 0x06DC) || (u >= 0x06DF && u <= 0x06E8)
           || (u >= 0x06EA && u <= 0x06ED);
}

// Matches "@", seen, the surah number, alef with or without hamza, a verse or verse range, "@" and
// "(", as in "@س2أ255@(". Capture 1 is the surah and capture 2 the verses. The match includes the
// opening bracket, so it ends where the quotation starts. The letters are UTF-8 bytes and must be
// decoded with fromUtf8.
const char* const referencePattern =
    "\\@\\s*\xd8\xb3\\s*(\\d+)\\s*[\xd8\xa3\xd8\xa7]\\s*(\\d+\\s*(\\-\\s*\\d+\\s*)?)\\@\\s*\\(";

const QChar thinSpaceChar(0x2009);

bool marksFollowThinSpace(const QString& text, int i)
{
    return text[i] == thinSpaceChar && i + 1 < text.size() && isArabicChar(text[i + 1])
           && text[i + 1].category() == QChar::Mark_NonSpacing;
}

bool isAttachedSign(const QString& part)
{
    for (const QChar c : part)
        if (c != QChar(0x060C) && c != QLatin1Char(',') && c != QChar(0x061F))
            return false;
    return !part.isEmpty();
}

} // namespace

bool isMarkupArabic(QChar c)
{
    return isArabicChar(c);
}

// Writes the last digit first, each followed by a space, because glyph words are laid out from
// right to left: "12" gives "2 1 ". Arabic and Persian digits become ASCII ones, for example
// U+0665 - 0x630 = 0x35, which is "5"; a decimal point passes through.
void appendDigitsReversed(const QString& text, int start, int count, QString& out)
{
    for (int i = start + count - 1; i >= start; --i) {
        QChar c = text[i];
        const ushort u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(ushort(u - 0x630));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(ushort(u - 0x6C0));
        out += c;
        out += QLatin1Char(' ');
    }
}

// "255-257" gives "257-255"; a single verse comes back unchanged.
QString reverseVerseRange(QString range)
{
    QStringList parts = range.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    std::reverse(parts.begin(), parts.end());
    return parts.join(QLatin1Char('-'));
}

// Translates a token without Arabic letters sign by sign. For "(12)" the brackets swap and the
// digits reverse, giving ") 2 1 ( ".
QString scanMarkupToken(QString token)
{
    token.replace(QChar(0x060C), QLatin1Char(','));
    QString out;
    int i = 0;
    auto numeric = [](QChar c) { return c.isNumber() || c == QLatin1Char('.'); };
    while (i < token.size()) {
        const QChar c = token[i];
        if (numeric(c)) {
            int end = i;
            while (end < token.size() && numeric(token[end]))
                ++end;
            appendDigitsReversed(token, i, end - i, out);
            i = end;
            continue;
        }
        // Glyph words are drawn right to left without mirroring: brackets swap here.
        switch (c.unicode()) {
        case '(':
            out += QLatin1String(") ");
            break;
        case ')':
            out += QLatin1String("( ");
            break;
        case '[':
            out += QLatin1String("] ");
            break;
        case ']':
            out += QLatin1String("[ ");
            break;
        case '{':
            out += QLatin1String("} ");
            break;
        case '}':
            out += QLatin1String("{ ");
            break;
        case ',':
            out += QLatin1String("<302_44>");
            break;
        case 0x00D7:
            out += QLatin1String("<303_336> ");
            break;
        case 0x06DE:
            out += QLatin1String("<303_333> ");
            break;
        case 0x06E9:
            out += QLatin1String("<303_334> ");
            break;
        case 0x061F:
            out += QLatin1String("? ");
            break;
        default:
            out += c;
            out += QLatin1Char(' ');
        }
        ++i;
    }
    return out;
}

void ZomelProcessor::ensureHonorifics()
{
    QMutexLocker lock(&cacheMutex);
    // The filled list marks the setup as done. The pattern is set under the same lock, so a thread
    // that returns here finds it ready as well.
    if (!honorificFormulas.isEmpty())
        return;
    // The first matching row wins, so longer forms must stand before their prefixes: with "عنه"
    // ahead of "عنهما", the dual would be taken for the singular and leave its last letters as a
    // separate word.
    static const struct {
        const char* formula;
        int code;
    } table[] = {
        {"رضى الله عنهما", 526},      {"رضى الله عنهم", 527},       {"رضى الله عنها", 528},
        {"رضى الله عنهن", 531},       {"رضى الله عنه", 529},        {"رضى الله تعالى عنهما", 526},
        {"رضى الله تعالى عنهم", 527}, {"رضى الله تعالى عنها", 528}, {"رضى الله تعالى عنهن", 531},
        {"رضى الله تعالى عنه", 529},  {"عليهما السلام", 535},       {"عليهم السلام", 539},
        {"عليها السلام", 537},        {"عليهن السلام", 538},        {"عليه السلام", 536},
    };
    for (const auto& row : table) {
        honorificFormulas << QString::fromUtf8(row.formula);
        honorificCodes << row.code;
    }
    quranReferencePattern = QRegExp(QString::fromUtf8(referencePattern), Qt::CaseSensitive, QRegExp::RegExp2);
}

QStringList ZomelProcessor::toGlyphWords(QString text)
{
    ensureHonorifics();
    QRegExp reference;
    {
        // Each call matches with its own copy: the match state is per call.
        QMutexLocker lock(&cacheMutex);
        reference = quranReferencePattern;
    }
    return glyphWordsOf(text, reference);
}

QStringList ZomelProcessor::glyphWordsOf(QString text, QRegExp& reference)
{
    // One pass turns four spaces into two, so it repeats until no pair is left.
    while (text.contains(QLatin1String("  ")))
        text.replace(QLatin1String("  "), QLatin1String(" "));
    // The guillemets become square brackets, which scanMarkupToken later swaps; the added spaces
    // make them tokens of their own.
    text.replace(QChar(0x00AB), QLatin1String(" [ "));
    text.replace(QChar(0x00BB), QLatin1String(" ] "));

    QStringList items;
    int p = 0;
    while (p < text.size()) {
        if (isArabicChar(text[p])) {
            bool formula = false;
            // Formulas contain spaces, so they are tried before the run is cut at its first
            // non-Arabic character.
            for (int f = 0; f < honorificFormulas.size(); ++f) {
                if (text.midRef(p).startsWith(honorificFormulas[f])) {
                    items << QStringLiteral("<303_%1>").arg(f < honorificCodes.size() ? honorificCodes[f] : 0);
                    p += honorificFormulas[f].size();
                    formula = true;
                    break;
                }
            }
            if (formula)
                continue;
            int end = p;
            bool thinSpace = false;
            while (end < text.size() && (isArabicChar(text[end]) || marksFollowThinSpace(text, end))) {
                thinSpace = thinSpace || text[end] == thinSpaceChar;
                ++end;
            }
            QString word = text.mid(p, end - p);
            // A thin space before marks stays inside the word: the marks go on the
            // letter before it.
            if (thinSpace)
                word.remove(thinSpaceChar);
            items << toGlyphNames(word);
            p = end;
            continue;
        }

        int s = p;
        while (s < text.size() && text[s] == QLatin1Char(' '))
            ++s;
        // indexIn also finds matches further on; only one starting exactly at s counts, otherwise
        // the text in between would be lost.
        if (s < text.size() && text[s] == QLatin1Char('@') && reference.indexIn(text, s, QRegExp::CaretAtZero) == s) {
            const int matchEnd = s + reference.matchedLength();
            const QString surah = reference.cap(1);
            const QString verses = reference.cap(2);
            const QString tag = QStringLiteral("<vm2_sa_%1/%2>").arg(surah, reverseVerseRange(verses));
            // "@س2أ255@(a*b)" gives <vm2_bv>, the words of a, <vm2_mv>, the words of b and
            // <vm2_sa_2/255>. The quotation ends at the first closing bracket, so its parts never
            // contain one.
            const int q = text.indexOf(QLatin1Char(')'), matchEnd);
            if (q >= 0) {
                items << QStringLiteral("<vm2_bv>");
                const QStringList parts = text.mid(matchEnd, q - matchEnd).split(QLatin1Char('*'), Qt::SkipEmptyParts);
                for (int k = 0; k < parts.size(); ++k) {
                    QRegExp inner = reference;
                    items << glyphWordsOf(parts[k], inner);
                    if (k + 1 < parts.size())
                        items << QStringLiteral("<vm2_mv>");
                }
                items << tag;
                p = q + 1;
            } else {
                // Without a closing bracket only the tag is emitted, and the text after the
                // opening bracket is walked as ordinary text.
                items << tag;
                p = matchEnd;
            }
            continue;
        }
        if (text.midRef(s).startsWith(QString::fromUtf8("--ص--"))) {
            items << QStringLiteral("<303_530> ");
            // The marker is five characters long: two hyphens, the letter and two hyphens.
            p = s + 5;
            continue;
        }
        int e = s;
        // Stops before a later "@", which may open a reference. An "@" at s itself has already
        // failed to match and is consumed here, so the walk always moves forward.
        while (e < text.size() && !isArabicChar(text[e]) && !(text[e] == QLatin1Char('@') && e > s))
            ++e;
        const QStringList parts = text.mid(p, e - p).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A comma or question mark written against its word goes into that
        // word's glyph word, so it keeps the font's spacing.
        const bool againstWord = s == p && p > 0 && isArabicChar(text[p - 1]) && !items.isEmpty();
        for (int k = 0; k < parts.size(); ++k) {
            // An Arabic comma directly after a word adds " <302_44>" to that word's item; after a
            // space it becomes an item of its own.
            if (k == 0 && againstWord && isAttachedSign(parts[k]))
                items.last() += QLatin1Char(' ') + scanMarkupToken(parts[k]).trimmed();
            else
                items << scanMarkupToken(parts[k]);
        }
        p = e;
    }
    return items;
}

/*
 * Turns a word of Arabic text into a line of glyph names with spacing and kashida tokens between
 * them. Characters become internal codes, blanks cut the codes into segments, and a stretch of
 * joining letters with its marks becomes a Run. A Run passes through selectGlyphs, stack and
 * emitRun in that order, since the later steps read the glyph numbers settled by the earlier ones.
 * glyphNames then normalises the names, swaps mapped tokens and applies the name rules. The
 * constructor prepares the tables these steps read.
 */
#include "shaper/renderer/wordconverter.h"

#include "shaper/codes/codealphabet.h"
#include "shaper/codes/glyphcodetable.h"
#include "shaper/codes/lamalef.h"

#include <QDebug>
#include <QHash>
#include <QMutexLocker>
#include <QStringList>
#include <QTextCodec>
#include <QVarLengthArray>
#include <QVector>

#include <cstring>

namespace RXZomelShaper {

namespace {

const int blankCode = 0x20;
// Has its own branch in convertWord: when the table gives this code no class, it writes nodot
// instead of reporting an unassigned code.
const int nodotCode = 0xFF;
// This mark and the next can make emitRun put X- before a name that has the MeemBothForms flag.
const int kasraCode = 0x72;
const int kasratanCode = 0x73;
const int shaddaCode = 0x76;
const int tatweelCode = 0xDC;

bool inRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// The five decimal digits of a glyph's property number.
struct Digits {
    int d[5] = {0, 0, 0, 0, 0};
};

// The glyph word under construction: one buffer on the stack, one string at the end.
class NameBuffer {
public:
    // The 1024 units sit in the object itself; a longer text moves to the heap, so the size is no
    // limit.
    NameBuffer() { text.reserve(1024); }
    // The step through uchar stops sign extension: where char is signed, 0xE9 would otherwise
    // become 0xFFE9.
    void add(char c) { text.append(ushort(uchar(c))); }
    void add(const QString& s) { text.append(s.utf16(), s.size()); }
    void add(const char* latin1)
    {
        while (*latin1)
            text.append(ushort(uchar(*latin1++)));
    }
    QString toString() const { return QString(reinterpret_cast<const QChar*>(text.constData()), text.size()); }
    // Every "blank" a space, and every run of spaces one space.
    QString joined() const
    {
        QVarLengthArray<ushort, 1024> out;
        out.reserve(text.size());
        const ushort* in = text.constData();
        const int size = text.size();
        for (int i = 0; i < size; ++i) {
            ushort c = in[i];
            // The five letters count wherever they stand, inside a longer name too. The text "a
            // blank b" comes out as "a b", because the space made from blank and the one after it
            // both follow a space.
            if (c == 'b' && i + 5 <= size && in[i + 1] == 'l' && in[i + 2] == 'a' && in[i + 3] == 'n'
                && in[i + 4] == 'k') {
                c = ' ';
                i += 4;
            }
            if (c == ' ' && !out.isEmpty() && out.last() == ' ')
                continue;
            out.append(c);
        }
        return QString(reinterpret_cast<const QChar*>(out.constData()), out.size());
    }

private:
    QVarLengthArray<ushort, 1024> text;
};

// Glyphs of one run, at most one per letter.
using GlyphList = QVarLengthArray<int, WordConverter::maxRunLetters + 4>;

// Letters and marks share one index, so mark[n] belongs to letter[n]. Index 0 is unused, and the
// furthest look-ahead, made from the last letter of a full run, reads index maxRunLetters + 3, the
// last element.
struct Run {
    // 1-based letters, then two zero codes (and room for the look-ahead of x4).
    int letter[WordConverter::maxRunLetters + 4] = {0};
    // Slots 1 to 5 are filled from the front without gaps; slot 0 is unused. An empty slot 1
    // therefore means a letter without marks, and that is the test emitRun makes.
    int mark[WordConverter::maxRunLetters + 4][6] = {{0}};
    int count = 0;
};

// The steps for one call of convertWord. It borrows the name table and the converter by reference,
// so it must not outlive them, and its methods are const: the text built so far travels in the
// arguments.
class Conversion {
public:
    // Takes the name table without a test for null, so the caller has to check first, as
    // convertWord does.
    Conversion(const GlyphCodeTable& codes, const WordConverter& owner, bool marks)
        : t(*codes.nameTable()), owner(owner), marks(marks)
    {
    }

    // A mark that the glyph word cannot carry is counted, never lost unseen.
    void dropMark(int code, const char* why) const
    {
        // The offset keeps mark codes apart from characters, which convertWord reports under their
        // UTF-16 value, at most 0xFFFF.
        owner.reportOnce(0x10000 + code,
                         QStringLiteral(".***   Z-U-NM-LOGIK: Zeichen %1 %2").arg(code).arg(QLatin1String(why)));
    }

    int codeClass(int code) const
    {
        // Direct codes can bring values above 255 here; they get class 0 instead of an index
        // outside the table.
        if (code <= 0 || code > 255)
            return 0;
        return t.codeKind[code];
    }
    // The test for zero keeps the empty places after a run's last letter from matching a switch
    // code that is 0.
    bool isInRun(int code) const { return code != 0 && (code == t.switchCode1 || code == t.switchCode2); }
    // Class for the glyph selection: in-run codes shape as standalone items.
    int cls(int code) const
    {
        if (code == 0)
            return 0;
        if (isInRun(code))
            return CodeClass::Standalone;
        return codeClass(code);
    }
    const QString& codeName(int code) const { return code > 0 && code <= 255 ? t.codeName[code] : noName(); }
    const QString& glyphName(int g) const { return g > 0 && g < t.glyphName.size() ? t.glyphName[g] : noName(); }
    static const QString& noName()
    {
        // Callers get a reference, so the empty string has to live on after the call.
        static const QString none;
        return none;
    }
    int glyphInt(const QVector<int>& v, int g) const { return g > 0 && g < v.size() ? v[g] : 0; }
    Digits digits(int g) const
    {
        Digits r;
        if (g > 0 && g < t.glyphProperties.size()) {
            const signed char* d = owner.propertyDigits(g);
            for (int i = 0; i < 5; ++i)
                r.d[i] = d[i];
        }
        return r;
    }
    int codeGlyph(int code) const { return code > 0 && code <= 255 ? t.codeGlyph[code] : 0; }

    // "%03d" of each code, one after the other, without a formatted print; the
    // callers pass codes of three digits.
    struct Key {
        QChar digits[9];
        int size = 0;
        qint64 value = 0;
        void add(int code)
        {
            // Text and number grow together: codes 70 and 71 give the text 070071, the value 70071
            // and the size 6.
            value = value * 1000 + code;
            digits[size++] = QChar('0' + code / 100);
            digits[size++] = QChar('0' + code / 10 % 10);
            digits[size++] = QChar('0' + code % 10);
        }
        // A view of the digits for the lookup: no copy.
        QString text() const { return QString::fromRawData(digits, size); }
        // The size sits above the digits, which cannot reach bit 40, so keys of different length
        // never share a number. keyNumber packs the keys of the lists in the same way, and the two
        // must change together.
        qint64 number() const { return qint64(size) << 40 | value; }
    };
    static Key key(int a, int b, int c = -1)
    {
        Key k;
        k.add(a);
        k.add(b);
        if (c >= 0)
            k.add(c);
        return k;
    }

    // Entry number (1-based) taken for key in the list, 0 when none.
    int lookup(const QVector<LigatureEntry>& list, const QVector<qint64>& numbers, int components, int firstCode,
               const Key& key) const
    {
        // The walk relies on ascending keys from the first entry for this code on, because it
        // stops at the first larger key. Among entries with the same key the first positive rule
        // wins; failing that, the last of them counts if its rule is negative. Rules 0 then -1
        // give the second entry, rules -1 then 0 give none.
        const qint64 wanted = key.number();
        if (firstCode < 0 || firstCode > GlyphNameTable::maxComponentCode)
            return 0;
        const int start = t.firstEntry[components][firstCode];
        if (start <= 0)
            return 0;
        int lastEqual = 0;
        for (int e = start; e <= list.size(); ++e) {
            const LigatureEntry& entry = list[e - 1];
            const qint64 n = e - 1 < numbers.size() ? numbers[e - 1] : -1;
            // Digit strings of equal length sort like their values, so those are compared as
            // numbers. A key of another length, or one that keyNumber refused with -1, is compared
            // as text.
            const int order = n >= 0 && WordConverter::keyLength(n) == key.size ? (n > wanted) - (n < wanted)
                                                                                : entry.key.compare(key.text());
            if (order > 0)
                break;
            if (order == 0) {
                if (entry.rule > 0)
                    return e;
                lastEqual = e;
            }
        }
        if (lastEqual && list[lastEqual - 1].rule < 0)
            return lastEqual;
        return 0;
    }

    // Applies the rule of a taken entry; false when it refuses.
    bool applyRule(int rule, int glyph, int P, int L, int A, bool triple, int x3, int x4, int& out) const
    {
        // P is the class of the letter before, L that of the ligature's last letter, A that of the
        // code after it. P above 2 means a join to the letter before, A of 2 or more a join
        // onward. The records of a ligature stand side by side, and the rule says which forms
        // exist and in what order.
        const bool pHigh = P > 2;
        switch (rule) {
        case 1:
            if (!(P <= 2 && (L <= 2 || A <= 1)))
                return false;
            out = glyph;
            return true;
        case 2:
            if (!(pHigh && (L <= 2 || A <= 1)))
                return false;
            out = glyph;
            return true;
        case 3:
            if (!(P <= 2 && A >= 2))
                return false;
            out = glyph;
            return true;
        case 4:
            if (!(L <= 2 || A <= 1))
                return false;
            out = glyph + (pHigh ? 1 : 0);
            return true;
        case 5:
            if (!(P <= 2))
                return false;
            out = glyph + (A >= 2 ? 1 : 0);
            return true;
        case 6: {
            if (!(A >= 2))
                return false;
            out = glyph + (pHigh ? 1 : 0);
            // Refusing here leaves the ligature's last letter free for a later step. If that
            // letter is lamCode and 0x41 to 0x44 follows, the lam-alef branch of selectGlyphs can
            // then take the two.
            const QString& name = glyphName(out);
            if (!triple && name == QLatin1String("k/l-i") && inRange(x3, 0x41, 0x45))
                return false;
            if (triple && name.startsWith(QLatin1String("k/m/l-")) && inRange(x4, 0x41, 0x45))
                return false;
            return true;
        }
        case 7:
            if (!((pHigh && A <= 1) || (P <= 2 && A >= 2)))
                return false;
            // Final form first, initial form second: a glyph of 300 stays 300 after a joining
            // letter and becomes 301 at the start of a join.
            out = pHigh ? glyph : glyph + 1;
            return true;
        case 8:
            if (pHigh && A >= 2)
                return false;
            // Three records without a medial form: 100 alone, 101 final, 102 initial.
            out = glyph + (pHigh ? 1 : 0) + (P <= 2 && A >= 2 ? 2 : 0);
            return true;
        case 9:
            if (!(P <= 2 || A >= 2))
                return false;
            // Three records without a final form: 100 alone, 101 initial, 102 medial.
            out = P <= 2 ? glyph + (A >= 2 ? 1 : 0) : glyph + 2;
            return true;
        case 10:
            out = glyph + (pHigh ? 1 : 0) + (A >= 2 ? 2 : 0);
            return true;
        default:
            // Negative rules, which lookup can return too, end up here: the glyph is taken as it
            // stands, whatever its neighbours.
            out = glyph;
            return true;
        }
    }

    void selectGlyphs(const Run& run, GlyphList& glyphs) const
    {
        // At each letter the tries go from lam-alef over three letters and two letters to the
        // single glyph; trying pairs first would break up the longer ligatures. P carries the
        // class of the last letter used into the next choice. It starts at 1, so the first letter
        // joins to nothing before it.
        int i = 1;
        int P = 1;
        while (i <= run.count) {
            const int x1 = run.letter[i], x2 = run.letter[i + 1], x3 = run.letter[i + 2], x4 = run.letter[i + 3];
            if (cls(x1) == CodeClass::JoinsBoth && x1 == t.lamCode && inRange(x2, 0x41, 0x44)) {
                const int g = lamAlefGlyph(t.lamAlefBase, x2, P > 2, t.glyphCount);
                if (g > 0) {
                    glyphs.append(g);
                    // As the class before the next letter, 2 means no join, so that letter starts
                    // afresh.
                    P = 2;
                    i += 2;
                    continue;
                }
            }
            if (cls(x1) == CodeClass::JoinsBoth && inRange(x1, 0x46, 0x69) && inRange(x2, 0x41, 0x69)) {
                int g = 0;
                bool found = false;
                if (inRange(x3, 0x41, 0x69)) {
                    const int e = lookup(t.ligatures, owner.ligatureKeys(), 3, x1, key(x1, x2, x3));
                    const int L = cls(x3), A = cls(x4);
                    if (e && applyRule(t.ligatures[e - 1].rule, t.ligatures[e - 1].glyph, P, L, A, true, x3, x4, g)) {
                        glyphs.append(g);
                        P = L;
                        i += 3;
                        found = true;
                    }
                }
                if (!found) {
                    const int e = lookup(t.pairs, owner.pairKeys(), 2, x1, key(x1, x2));
                    const int L = cls(x2), A = cls(x3);
                    if (e && applyRule(t.pairs[e - 1].rule, t.pairs[e - 1].glyph, P, L, A, false, x3, x4, g)) {
                        glyphs.append(g);
                        P = L;
                        i += 2;
                        found = true;
                    }
                }
                if (found)
                    continue;
            }
            // The forms of a letter are consecutive records: alone, final, initial, medial. With
            // 50 as the first, a letter joined on both sides gets 50 + 1 + 2 = 53.
            int g = codeGlyph(x1);
            const int c1 = cls(x1);
            if (c1 > CodeClass::Standalone && !isLamAlefGlyph(t.lamAlefBase, g)) {
                if (P > 2)
                    g += 1;
                if (c1 == CodeClass::JoinsBoth && cls(x2) > CodeClass::Standalone)
                    g += 2;
            }
            glyphs.append(g);
            P = c1;
            i += 1;
        }
    }

    // Joins stacked letters: raises glyphs by two records where the categories ask for it.
    void stack(GlyphList& glyphs) const
    {
        const int count = glyphs.size();
        const int catSize = 41;
        // The category comes from the third property digit: 1 is B, 2 L, 3 S, 4 F, anything else a
        // space. Glyphs past the 41st get none and are not raised.
        char cat[catSize];
        std::memset(cat, ' ', catSize);
        static const char letters[] = " BLSF";
        bool pair = false;
        for (int k = 0; k < count && k < catSize; ++k) {
            const int d2 = digits(glyphs[k]).d[2];
            if (d2 >= 1 && d2 <= 4)
                cat[k] = letters[d2];
            pair = pair || (k > 0 && cat[k] == 'B' && cat[k - 1] == 'B');
        }
        // Without two B side by side the run stays as selected, even where a B stands next to an
        // S.
        if (!pair)
            return;
        auto at = [&](int p) { return p >= 0 && p < catSize ? cat[p] : '\0'; };
        auto clear = [&](int p) {
            if (p >= 0 && p < catSize)
                cat[p] = ' ';
        };
        auto raise = [&](int p) {
            if (p >= 0 && p < count)
                glyphs[p] += 2;
        };
        for (int p = 0; p < count; ++p) {
            if (at(p) != 'S')
                continue;
            // The raised B loses its category, so the second pass cannot raise it again.
            if (p >= 1 && at(p - 1) == 'B') {
                raise(p - 1);
                clear(p - 1);
            }
            if (p + 2 <= count - 1 && at(p + 1) == 'B') {
                const char c2 = at(p + 2);
                // A B in front of another S is left for now; the loop reaches that S later and
                // raises the B from there.
                if (c2 == ' ' || c2 == 'S')
                    continue;
                if (c2 == 'L') {
                    raise(p + 1);
                    clear(p + 1);
                    continue;
                }
                const char c3 = at(p + 3);
                if (c3 == 'L')
                    continue;
                if (c3 == 'B') {
                    const char c4 = at(p + 4);
                    if (c4 == ' ' || c4 == 'L' || c4 == 'S')
                        continue;
                }
                // Blanking the glyph after it breaks up the pair for the second pass. The
                // categories S B B F raise the first B and clear the second.
                raise(p + 1);
                clear(p + 2);
            }
        }
        // The second pass takes chains of B, or B after F, from the left and steps past what it
        // has settled. B B B and a space raise the middle B; F B B L raises the B next to the L.
        int q = 1;
        while (q + 1 < count) {
            const char before = at(q - 1);
            if ((before == 'B' || before == 'F') && at(q) == 'B') {
                if (at(q + 1) == 'L') {
                    raise(q);
                    q += 2;
                } else if (at(q + 1) == 'B') {
                    const char x = before == 'F' ? at(q + 1) : at(q + 2);
                    const char y = before == 'F' ? at(q + 2) : at(q + 3);
                    if (x == 'B' && (y == 'B' || y == 'L')) {
                        raise(q + 1);
                        q += 3;
                    } else {
                        raise(q);
                        q += 2;
                    }
                } else {
                    q += 1;
                }
            } else {
                q += 1;
            }
        }
    }

    void emitRun(const Run& given, GlyphList& glyphs, NameBuffer& out, int& previous, bool& hasPrevious) const
    {
        Run run = given; // a tatweel drawn with its superscript alef takes that mark off its list
        const int count = glyphs.size();
        // First letter of the current glyph. A ligature covers several letters, so this moves on
        // by the number covered, and through it the marks find their glyph.
        int letterAt = 1;
        for (int k = 0; k < count; ++k) {
            int cur = glyphs[k];
            const bool hasNext = k + 1 < count;
            int nxt = hasNext ? glyphs[k + 1] : 0;
            Digits dc = digits(cur);
            Digits dn;
            bool xPrefix = false;
            if (hasNext) {
                // Before a lam-alef glyph the digits count as zeros, which switches off the form
                // change, the first X- test and the kerning step for this join.
                dc = isLamAlefGlyph(t.lamAlefBase, nxt) ? Digits() : digits(cur);
                dn = digits(nxt);
                if ((dc.d[1] == 8 || dc.d[1] == 9) && inRange(dn.d[1], 1, 5)) {
                    // An 8 moves the glyph on by two records, a 9 by one, and the next glyph moves
                    // by its own digit. Both go back into the list, so the next round starts from
                    // the changed number; the digits are read again because they belong to other
                    // records now.
                    cur = cur + 10 - dc.d[1];
                    glyphs[k] = cur;
                    dc = digits(cur);
                    nxt = nxt + dn.d[1];
                    glyphs[k + 1] = nxt;
                    dn = digits(nxt);
                }
                xPrefix = ((dc.d[4] == 1 || dc.d[4] == 2) && dn.d[4] == 9)
                          || (dc.d[4] == 2 && (dn.d[4] == 8 || dn.d[4] == 6));
            }
            int covered = glyphInt(t.glyphSlots, cur);
            // Kept between 1 and the letters left: with 5 letters and letterAt at 4, a slot count
            // of 3 becomes 2. A slot count of 0 still moves letterAt on.
            covered = qBound(1, covered, qMax(1, run.count - letterAt + 1));
            const int lastLetter = letterAt + covered - 1;
            // The layout's kashida holds no marks: a tatweel with marks is drawn as a glyph.
            int named = cur; // the record whose name is written
            if (marks && covered == 1 && run.letter[letterAt] == tatweelCode && run.mark[letterAt][1] != 0
                && owner.markedTatweelGlyph() > 0) {
                named = owner.markedTatweelGlyph();
                int* m = run.mark[letterAt];
                if (m[1] == superscriptAlefCode && owner.tatweelAlefGlyph() > 0) {
                    named = owner.tatweelAlefGlyph();
                    // The other marks move down one slot, because slot 1 alone decides below
                    // whether the letter has marks.
                    for (int k = 1; k < 5; ++k)
                        m[k] = m[k + 1];
                    m[5] = 0;
                }
            }

            const QString& name = glyphName(named);
            const int flags = owner.nameFlags(named);
            // previous belongs to convertWord and lives on between runs, so this also catches a
            // run that ends in such a glyph before one that opens with a kaf.
            if (marks && hasPrevious && (owner.nameFlags(previous) & WordConverter::HoldsAlef)
                && (flags & WordConverter::InitialKaf))
                out.add(" Space");

            if (!xPrefix && (flags & WordConverter::MeemBothForms)) {
                // Read afresh, as dc may hold the zeros set for a lam-alef.
                const Digits again = digits(cur);
                const int m = run.mark[lastLetter][1];
                if ((again.d[4] == 5 || again.d[4] == 6) && (m == kasraCode || m == kasratanCode))
                    xPrefix = true;
            }

            out.add(' ');
            if (xPrefix)
                out.add("X-");
            out.add(name);

            bool ownMarks = false;
            for (int j = letterAt; j <= lastLetter; ++j)
                ownMarks = ownMarks || run.mark[j][1] != 0;
            if (marks && ownMarks) {
                for (int j = letterAt; j <= lastLetter; ++j) {
                    if (run.mark[j][1]) {
                        out.add(' ');
                        out.add(codeName(run.mark[j][1]));
                        // Every mark of the letter is drawn: the Uthmani text sets up
                        // to four on one letter (shadda, vowel, a small high sign and a
                        // pause sign).
                        for (int k = 2; k <= 5; ++k)
                            if (run.mark[j][k]) {
                                out.add(" !");
                                out.add(codeName(run.mark[j][k]));
                            }
                    } else if (j != lastLetter) {
                        // Holds the place of an unmarked letter so that the next mark is not taken
                        // for its own. Two letters with a mark on the second give name, noacc,
                        // mark; an unmarked last letter needs nothing.
                        out.add(" noacc");
                    }
                }
            }

            previous = named;
            hasPrevious = true;
            letterAt = lastLetter + 1;
            // What follows is written between two glyphs, so the last glyph of a run stops here.
            if (!hasNext)
                break;

            const int a1 = glyphInt(t.dotCode[1], nxt), b1 = glyphInt(t.dotX[1], nxt);
            const int c1 = glyphInt(t.dotY[1], nxt), f1 = glyphInt(t.anchor3[1], nxt);
            if (dc.d[0] > 0) {
                // letterAt already points at the next glyph's first letter. Its mark counts when
                // this glyph has marks too; otherwise 0 stands in and passes as plain.
                const int m = marks && ownMarks ? run.mark[letterAt][1] : 0;
                const int mClass = codeClass(m);
                const bool plainMark = m == 0 || mClass == CodeClass::MarkAbove || mClass == CodeClass::MarkBeside;
                const int next = owner.nameFlags(nxt);
                auto spaceTest = [&] {
                    // With a1 above 0 and b1 at -3, a c1 of -40 writes the space and a c1 of -50
                    // does not.
                    if (a1 > 0 && b1 < 0 && c1 >= -49 && c1 <= -31)
                        out.add(" Space");
                };
                if (!(flags & WordConverter::CarriesHamza)
                    && ((next & WordConverter::IsHamza) || ((next & WordConverter::StartsWithKaf) && plainMark))) {
                    out.add(" Kerning Kerning");
                } else if (a1 == 0 || c1 > 0 || b1 > 10) {
                    if (plainMark || f1 > 10)
                        out.add(" Kerning");
                    else
                        spaceTest();
                } else {
                    spaceTest();
                }
            }

            const int kc = dc.d[3], kn = dn.d[3];
            const bool lastMarked = marks && run.mark[lastLetter][1] != 0;
            // At most one token per join, so the order of the tests decides. For kc 3, kn 9 gives
            // Kashida-medium, but kn 6 gives <K1>, because that test comes before the later one
            // for 6. For kc 1 and kn 6 a marked letter gives Kashida-short, an unmarked one <K2>.
            if (kc == 0 && kn == 6)
                out.add(" <K2>");
            else if (kc == 0 && kn == 9)
                out.add(" <K4>");
            else if (((kc == 2 || kc == 3) && kn == 9) || ((kc == 4 || kc == 5 || kc == 8) && kn == 8))
                out.add(" Kashida-medium");
            else if ((kc == 1 || kc == 2) && lastMarked)
                out.add(" Kashida-short");
            else if ((kc == 5 || kc == 8) && (kn == 7 || (kn == 2 && a1 > 0 && c1 > 0)))
                out.add(" X-Kashida-short");
            else if (kc == 3 && kn != 3)
                out.add(" <K1>");
            else if (kc != 3 && kn == 6)
                out.add(" <K2>");
            else if (flags & WordConverter::HahMeek)
                out.add(" <K3>");
        }
    }

    const GlyphNameTable& t;
    const WordConverter& owner;
    bool marks;
};

using CodeList = QVarLengthArray<int, 256>;

QString segmentText(const int* segment, int size)
{
    QString s;
    // The numbers are codes and not Unicode, so the message shows the characters that have those
    // numbers.
    for (int i = 0; i < size; ++i)
        s += QChar(ushort(segment[i]));
    return s;
}

} // namespace

WordConverter::WordConverter(const Ref<GlyphCodeTable>& codes)
    : codes(codes), codec(QTextCodec::codecForName("Windows-1256")), charCodes(65536, '\0')
{
    // windows-1256 is one byte per character: each byte decoded names the
    // character that encodes to it.
    if (!codes.isNull()) {
        for (int b = 1; b < 256; ++b) {
            const char byte = char(b);
            // Byte 0xC8 is beh in windows-1256, so the entry for U+0628 gets the internal code of
            // that byte. Without the codec a byte stands for the character of the same number.
            const QString u = codec ? codec->toUnicode(&byte, 1) : QString(QChar(ushort(b)));
            if (u.size() == 1 && (u[0] != QChar(0xFFFD) || b == 0x3F))
                charCodes[u[0].unicode()] = char(alphabetCode(codes->inputCode(uchar(b))));
        }
        int n = 0;
        const ExtraCharacter* extra = extraCharacters(&n);
        // Comes after the codec loop, so an extra character overrides the code its byte gave.
        for (int i = 0; i < n; ++i)
            charCodes[extra[i].character] = char(extra[i].code);
        const Ref<GlyphNameTable> t = codes->nameTable();
        if (!t.isNull()) {
            QHash<QString, int> glyphs;
            // A name that occurs twice keeps the higher number, as insert replaces the earlier
            // one.
            for (int g = 1; g <= t->glyphCount; ++g)
                glyphs.insert(t->glyphName.at(g), g);
            // Needs class 1 and a glyph record with the same name as the code.
            for (int c = 1; c <= 255; ++c)
                carrier[c] = t->codeKind[c] == 1 && !t->codeName[c].isEmpty() && glyphs.contains(t->codeName[c]);
            // Stays 0 when no glyph has this name; emitRun tests for that before it uses the
            // number.
            markedTatweel = glyphs.value(QLatin1String(markedTatweelName()), 0);
            digitTable.fill(0, 5 * t->glyphProperties.size());
            for (int g = 1; g < t->glyphProperties.size(); ++g) {
                // Splits the number from its last digit forwards: 30412 gives 3, 0, 4, 1, 2 and 57
                // gives 0, 0, 0, 5, 7. A negative number leaves five zeros.
                int value = t->glyphProperties.at(g) % 100000;
                for (int i = 4; i >= 0 && value > 0; --i) {
                    digitTable[5 * g + i] = char(value % 10);
                    value /= 10;
                }
            }
            // Kept in the order of the list, because lookup reads entry and number with the same
            // index.
            for (const LigatureEntry& e : t->pairs)
                pairNumbers.append(keyNumber(e.key));
            for (const LigatureEntry& e : t->ligatures)
                ligatureNumbers.append(keyNumber(e.key));
            flags.fill(0, t->glyphName.size());
            for (int g = 1; g < t->glyphName.size(); ++g)
                flags[g] = flagsOfName(t->glyphName.at(g));
            tatweelAlef = glyphs.value(QLatin1String(tatweelAlefName()), 0);
        }
    }
}

qint64 WordConverter::keyNumber(const QString& key)
{
    // Twelve digits stay below 2 to the power of 40, so they leave the size above them untouched;
    // a longer key would run into it. -1 sends lookup to the text comparison.
    if (key.size() > 12)
        return -1;
    qint64 value = 0;
    for (const QChar c : key) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return qint64(key.size()) << 40 | value;
}

int WordConverter::flagsOfName(const QString& name)
{
    // Worked out once per glyph, so emitRun tests bits instead of names. A name can get several
    // flags: k/l-i gets InitialKaf and StartsWithKaf, while kh-i gets neither.
    int f = 0;
    if (name.startsWith(QLatin1Char('a')) || name.contains(QLatin1String("/a")))
        f |= HoldsAlef;
    if (name.startsWith(QLatin1Char('k')) && !(name.size() > 1 && name[1] == QLatin1Char('h'))
        && name.endsWith(QLatin1String("-i")))
        f |= InitialKaf;
    if (name.contains(QLatin1String("m-u")) && name.contains(QLatin1String("m-f")))
        f |= MeemBothForms;
    if (name.contains(QLatin1String("-hmz")))
        f |= CarriesHamza;
    if (name == QLatin1String("hmz"))
        f |= IsHamza;
    if (name.startsWith(QLatin1String("k-i")) || name.startsWith(QLatin1String("k/"))
        || name.startsWith(QLatin1String("X-k/")))
        f |= StartsWithKaf;
    if (name.contains(QLatin1String("ha'-mek")))
        f |= HahMeek;
    return f;
}

void WordConverter::reportOnce(int key, const QString& message) const
{
    // Counted on every call, also when the message for this key has been written before.
    errors.ref();
    {
        // The lock covers the set and is released before the message is written, so slow logging
        // does not hold up other threads here.
        QMutexLocker lock(&loggedMutex);
        if (logged.contains(key))
            return;
        logged.insert(key);
    }
    debugReport(message);
}

void WordConverter::debugReport(const QString& message)
{
    // Plain text, never a format: a segment may hold a percent sign.
    qDebug().noquote() << "\n";
    // Characters outside Latin-1 do not survive this step; they may come out as question marks.
    qDebug().noquote() << QString::fromLatin1(message.toLatin1());
    qDebug().noquote() << "\n";
}

void WordConverter::report(const QString& message) const
{
    debugReport(message);
    errors.ref();
}

QString WordConverter::convertWord(const QString& word, bool marks, bool directCodes) const
{
    if (codes.isNull() || codes->nameTable().isNull())
        return QString();
    CodeList codeList;
    codeList.reserve(word.size());
    if (directCodes) {
        // The units are taken as codes unchecked, so zeros and values above 255 can enter; the
        // loops below deal with both.
        for (const QChar c : word)
            codeList.append(c.unicode());
    } else {
        for (const QChar c : word) {
            const int code = characterCode(c);
            // A character without a code is counted and left out; the letters
            // around it keep their joins.
            if (code == 0) {
                reportOnce(c.unicode(), QStringLiteral(".***   Z-U-NM-LOGIK: Zeichen U+%1 ohne Glyphe")
                                            .arg(c.unicode(), 4, 16, QLatin1Char('0')));
                continue;
            }
            codeList.append(code);
        }
    }

    Conversion conv(*codes, *this, marks);
    NameBuffer out;
    bool standaloneMarks = false;
    int previous = 0;
    bool hasPrevious = false;

    int pos = 0;
    while (pos < codeList.size()) {
        // The segment up to the next blank, read in place.
        const int* const seg = codeList.constData() + pos;
        int segSize = 0;
        while (pos < codeList.size() && codeList[pos] != blankCode) {
            ++pos;
            ++segSize;
        }
        // Steps over the blank, or one place past the end after the last segment, which the loop
        // condition allows for. The blank writes nothing; the names bring their own leading space.
        ++pos;
        if (segSize == 0)
            continue;
        int i = 0;
        while (i < segSize) {
            const int c = seg[i];
            if (c == 0) {
                ++i;
                continue;
            }
            const int k = conv.codeClass(c);
            const bool inRun = conv.isInRun(c);
            if (!inRun && k == CodeClass::Unassigned) {
                if (c == nodotCode)
                    out.add(" nodot");
                else
                    report(QStringLiteral(".***   Z-U-NM-LOGIK: Zeichen %1  nicht belegt! %2")
                               .arg(c)
                               .arg(segmentText(seg, segSize)));
                ++i;
                continue;
            }
            if (!inRun && k == CodeClass::Standalone) {
                out.add(' ');
                out.add(conv.codeName(c));
                ++i;
                // Hamza, small waw and small yeh are drawn by glyph records of
                // their own name: the marks that follow sit on them.
                if (marks && carriesMarks(c)) {
                    int taken = 0;
                    while (i < segSize && conv.codeClass(seg[i]) >= CodeClass::FirstMark) {
                        // The first mark follows a space, the next four a space and an exclamation
                        // mark; further ones are counted and dropped.
                        if (taken < 5) {
                            out.add(taken ? " !" : " ");
                            out.add(conv.codeName(seg[i]));
                        } else
                            conv.dropMark(seg[i], "ohne Platz (mehr als fuenf Zeichen)");
                        ++taken;
                        ++i;
                    }
                }
                continue;
            }
            if (!inRun && k >= CodeClass::FirstStandaloneMark && k <= CodeClass::LastStandaloneMark) {
                out.add(' ');
                out.add(conv.codeName(c));
                // Until the next run has been written, marks go out as items of their own instead
                // of being gathered into a Run.
                standaloneMarks = true;
                ++i;
                continue;
            }
            if (!inRun && k >= CodeClass::FirstMark && marks && standaloneMarks) {
                out.add(' ');
                out.add(conv.codeName(c));
                ++i;
                continue;
            }
            if (!inRun && k >= CodeClass::FirstUnused && k <= CodeClass::LastUnused) {
                // No rule for these classes; the code table does not use them.
                ++i;
                continue;
            }

            // Codes that reach this point must be ones the loop below consumes. A new class needs
            // a branch above or inside it: a code that breaks out at the first step leaves i where
            // it was, and the outer loop would not end.
            Run run;
            while (i < segSize) {
                const int code = seg[i];
                const int kind = conv.codeClass(code);
                if (code != 0
                    && (kind == CodeClass::JoinsBefore || kind == CodeClass::JoinsBoth || conv.isInRun(code))) {
                    if (run.count == maxRunLetters) {
                        // A run that is too long ends the whole word: its letters and all that
                        // follows stay unwritten, and the text so far goes back without the
                        // clean-up of joined().
                        report(QStringLiteral(".***   Z-U-NM-LOGIK: Wort-Zw.-Sp. zu klein!"));
                        return out.toString();
                    }
                    ++run.count;
                    run.letter[run.count] = code;
                    for (int s = 1; s <= 5; ++s)
                        run.mark[run.count][s] = 0;
                } else if (kind >= CodeClass::FirstMark) {
                    if (marks && run.count > 0) {
                        int* m = run.mark[run.count];
                        // Stays 5 when the letter is full, so a sixth mark costs the one in the
                        // fifth slot, which is reported first.
                        int slot = 5;
                        for (int s = 1; s <= 5; ++s)
                            if (m[s] == 0) {
                                slot = s;
                                break;
                            }
                        if (m[5] != 0)
                            conv.dropMark(m[5], "ersetzt (mehr als fuenf Zeichen)");
                        // A vowel in slot 1 moves to slot 2 and the shadda takes slot 1. With five
                        // marks present the first four move up and the fifth is lost.
                        if (code == shaddaCode && slot > 1) {
                            // The shadda goes first, whatever order the text has
                            // (normalised text puts the vowel before it), so that
                            // the name rules join it with its vowel.
                            for (int s = qMin(slot, 5); s > 1; --s)
                                m[s] = m[s - 1];
                            m[1] = code;
                        } else {
                            m[slot] = code;
                        }
                    } else if (marks) {
                        // Marks before the first letter have nothing to sit on. A run made up of
                        // such marks has count 0 and writes no names.
                        conv.dropMark(code, "ohne Buchstaben");
                    }
                } else if (code == 0) {
                    // Direct codes only: nothing to draw, and no end of the run.
                } else {
                    break;
                }
                ++i;
            }
            GlyphList glyphs;
            conv.selectGlyphs(run, glyphs);
            conv.stack(glyphs);
            conv.emitRun(run, glyphs, out, previous, hasPrevious);
            standaloneMarks = false;
        }
    }

    return out.joined();
}

QString WordConverter::normalizedGlyphNames(const QString& word, bool marks, bool directCodes) const
{
    const QString converted = convertWord(word, marks, directCodes);
    if (codes.isNull() || codes->nameTable().isNull())
        return converted;
    return codes->nameTable()->normalizeName(converted);
}

QString WordConverter::glyphNames(const QString& word, bool marks, bool directCodes) const
{
    if (codes.isNull())
        return QString();
    // An alef with the madda after it is the alef with madda, as the font
    // composes the two and sets the signs after them over that one letter.
    static const QString alefAndMadda = QStringLiteral("\u0627\u0653");
    QString joined =
        !directCodes && word.contains(alefAndMadda)
            ? normalizedGlyphNames(QString(word).replace(alefAndMadda, QStringLiteral("\u0622")), marks, directCodes)
            : normalizedGlyphNames(word, marks, directCodes);
    // Splitting at blanks and joining again changes nothing unless a token is replaced.
    if (!codes->tokenMap.isEmpty()) {
        // Tokens are compared whole and after normalisation, so the map's keys must be spelled the
        // way normalizeName leaves them.
        QStringList parts = joined.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        for (QString& part : parts) {
            auto it = codes->tokenMap.constFind(part);
            if (it != codes->tokenMap.constEnd())
                part = it.value();
        }
        joined = parts.join(QLatin1Char(' '));
    }
    // The first name brings a leading space, which has to go before the name rules see the text.
    joined = joined.trimmed();
    return codes->applyNameRules(joined);
}

void formatDigits(int n, ushort* out, int value)
{
    // Fills from the right with leading zeros: n = 3 turns 7 into 007 and 1234 into 234, and a
    // negative value gives zeros. The buffer needs n + 1 places because of the closing zero.
    for (int i = n - 1; i >= 0; --i) {
        out[i] = ushort('0' + (value > 0 ? value % 10 : 0));
        if (value > 0)
            value /= 10;
    }
    out[n] = 0;
}

} // namespace RXZomelShaper

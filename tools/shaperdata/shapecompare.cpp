#include "tools/shaperdata/shapecompare.h"

#include "shaper/codes/glyphcodetable.h"
#include "shaper/renderer/wordinspection.h"
#include "shaper/renderer/zomelprocessor.h"

#include <QHash>
#include <QRectF>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace shaperdata {

namespace {

const int markInfo = 4;
const int dotInfo = 2;

enum Joining { Transparent, NonJoining, RightJoining, DualJoining, JoinCausing };

// The joining types of the Arabic block, as HarfBuzz's Arabic shaper reads them.
Joining joiningOf(QChar c)
{
    const ushort u = c.unicode();
    if (u == 0x0640 || u == 0x200D)
        return JoinCausing;
    const QChar::Category cat = c.category();
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing || (cat == QChar::Other_Format && u != 0x200C))
        return Transparent;
    static const ushort right[][2] = {{0x0622, 0x0625}, {0x0627, 0x0627}, {0x0629, 0x0629}, {0x062F, 0x0632},
                                      {0x0648, 0x0648}, {0x0671, 0x0673}, {0x0675, 0x0677}, {0x0688, 0x0699},
                                      {0x06C0, 0x06C0}, {0x06C3, 0x06CB}, {0x06CD, 0x06CD}, {0x06CF, 0x06CF},
                                      {0x06D2, 0x06D3}, {0x06D5, 0x06D5}, {0x06EE, 0x06EF}};
    for (const auto& r : right)
        if (u >= r[0] && u <= r[1])
            return RightJoining;
    if (u == 0x0621 || u == 0x0674 || (u >= 0x06E5 && u <= 0x06E6))
        return NonJoining;
    if ((u >= 0x0620 && u <= 0x064A) || (u >= 0x066E && u <= 0x06D3) || (u >= 0x06FA && u <= 0x06FF))
        return DualJoining;
    return NonJoining;
}

bool isLetter(QChar c)
{
    return joiningOf(c) != Transparent && (c.isLetter() || c.unicode() == 0x0640);
}

bool isArabic(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0x08A0 && u <= 0x08FF);
}

// One drawn record of the shaper, in em from its word's origin (y down).
struct Ink {
    int set = 0, glyph = 0, info = 0;
    int word = 0; // which glyph word of the text
    QRectF box;
};

QVector<Ink> ourInk(ZomelProcessor& r, const QStringList& glyphWords, int pointSize)
{
    QVector<Ink> out;
    const double em = ZomelProcessor::scaledSize(pointSize);
    for (int w = 0; w < glyphWords.size(); ++w) {
        const WordInspection in = inspectWord(r, glyphWords[w], pointSize);
        for (const GlyphInk& g : in.ink) {
            const QRectF b = g.ink.translated(-in.origin);
            out << Ink{g.set, g.glyph, g.info, w, QRectF(b.x() / em, b.y() / em, b.width() / em, b.height() / em)};
        }
    }
    return out;
}

// The font's glyphs with their ink, em from the word's right end (y down), and
// the UTF-8 cluster of each.
struct FontInk {
    unsigned glyph = 0;
    unsigned cluster = 0;
    QRectF box;
    QPointF at;
};

QVector<FontInk> fontInk(const FontSource& font, const QString& text)
{
    const QVector<PlacedGlyph> shaped = font.shape(text, true);
    double total = 0;
    for (const PlacedGlyph& g : shaped)
        total += g.advance;
    const double em = font.unitsPerEm();
    QVector<FontInk> out;
    for (const PlacedGlyph& g : shaped) {
        const QRectF b = font.outline(g.glyph).bounds();
        const QPointF at((g.position.x() - total) / em, -g.position.y() / em);
        out << FontInk{g.glyph, g.cluster,
                       b.isEmpty() ? QRectF()
                                   : QRectF(at.x() + b.x() / em, at.y() + b.y() / em, b.width() / em, b.height() / em),
                       at};
    }
    return out;
}

bool sameInk(const QVector<Ink>& a, const QVector<Ink>& b)
{
    if (a.size() != b.size())
        return false;
    const double eps = 1e-4;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].set != b[i].set || a[i].glyph != b[i].glyph || a[i].info != b[i].info)
            return false;
        if (std::fabs(a[i].box.left() - b[i].box.left()) > eps || std::fabs(a[i].box.top() - b[i].box.top()) > eps
            || std::fabs(a[i].box.width() - b[i].box.width()) > eps)
            return false;
    }
    return true;
}

bool sameFontInk(const QVector<FontInk>& a, const QVector<FontInk>& b)
{
    QVector<FontInk> x, y;
    for (const FontInk& g : a)
        if (!g.box.isEmpty())
            x << g;
    for (const FontInk& g : b)
        if (!g.box.isEmpty())
            y << g;
    if (x.size() != y.size())
        return false;
    for (int i = 0; i < x.size(); ++i)
        if (x[i].glyph != y[i].glyph || (x[i].box.topLeft() - y[i].box.topLeft()).manhattanLength() > 1e-6)
            return false;
    return true;
}

// Where record i sits: the letter record it follows (counted in the word) and
// its place from that letter's middle; a removed vowel may drop a kashida and
// shift everything after it, which leaves these unchanged.
QPair<int, QPointF> placeOf(const QVector<Ink>& ink, int i)
{
    int letter = -1, letters = 0;
    for (int k = 0; k <= i; ++k)
        if (ink[k].info != markInfo && ink[k].info != dotInfo && ink[k].set != 0) {
            letter = k;
            if (k < i)
                ++letters;
        }
    if (letter < 0 || letter == i)
        return {letters, ink[i].box.center()};
    return {letters, ink[i].box.center() - QPointF(ink[letter].box.center().x(), 0)};
}

double apart(const QVector<Ink>& a, int i, const QVector<Ink>& b, int j)
{
    const QPair<int, QPointF> p = placeOf(a, i), q = placeOf(b, j);
    return 10 * std::abs(p.first - q.first) + (p.second - q.second).manhattanLength();
}

// Records of full that have no like record (same glyph) in reduced: what the
// removed character drew.
QVector<int> vanished(const QVector<Ink>& full, const QVector<Ink>& reduced)
{
    // Like records are paired in the order they are drawn, however far one moved
    // (a pause sign that stood on the removed vowel is still the pause sign, and
    // a vowel's removal may drop a kashida and shift all after it); of the
    // pairings in order, the one with the most pairs, then the least movement.
    // So of two fathas the one removed is the one left over.
    QVector<bool> fullUsed(full.size(), false);
    QVector<bool> done(full.size(), false);
    auto alike = [](const Ink& a, const Ink& b) { return a.set == b.set && a.glyph == b.glyph && a.info == b.info; };
    for (int first = 0; first < full.size(); ++first) {
        if (done[first])
            continue;
        QVector<int> f, r;
        for (int i = first; i < full.size(); ++i)
            if (alike(full[i], full[first])) {
                f << i;
                done[i] = true;
            }
        for (int j = 0; j < reduced.size(); ++j)
            if (alike(reduced[j], full[first]))
                r << j;
        const int n = f.size(), m = r.size();
        const double skip = 1000; // a pair missed costs more than any movement
        QVector<QVector<double>> cost(n + 1, QVector<double>(m + 1, 0));
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= m; ++j) {
                if (i == 0 || j == 0) {
                    cost[i][j] = (i + j) * skip;
                    continue;
                }
                const double d = apart(full, f[i - 1], reduced, r[j - 1]);
                cost[i][j] = std::min({cost[i - 1][j] + skip, cost[i][j - 1] + skip, cost[i - 1][j - 1] + d});
            }
        for (int i = n, j = m; i > 0 && j > 0;) {
            const double d = apart(full, f[i - 1], reduced, r[j - 1]);
            if (cost[i][j] == cost[i - 1][j - 1] + d) {
                fullUsed[f[i - 1]] = true;
                --i;
                --j;
            } else if (cost[i][j] == cost[i - 1][j] + skip) {
                --i;
            } else {
                --j;
            }
        }
    }
    QVector<int> out;
    for (int i = 0; i < full.size(); ++i)
        if (!fullUsed[i])
            out << i;
    return out;
}

QString without(const QString& word, int i)
{
    return word.left(i) + word.mid(i + 1);
}

// What each glyph record of the shaper's glyph words covers, in the letters of
// the word: read off the glyph word's tokens, and the sides its form joins.
struct OurGlyph {
    int ink = -1;        // its record in the ink list, -1 for a kashida stroke
    int firstLetter = 0; // in the word's letter list
    int letters = 1;
    bool before = false, after = false;
};

QVector<OurGlyph> ourGlyphs(ZomelProcessor& r, const QStringList& glyphWords, const QVector<Ink>& ink,
                            const QString& letters, bool* matched)
{
    QVector<OurGlyph> out;
    *matched = false;
    if (r.codeTable.isNull())
        return out;
    const Ref<RXZomelShaper::GlyphNameTable> t = r.codeTable->nameTable();
    QHash<QString, int> records;
    for (int g = t->glyphCount; g >= 1; --g)
        records.insert(t->glyphName.at(g), g);
    int nextLetter = 0;
    int inkAt = 0;
    auto nextLetterInk = [&](int word) {
        while (inkAt < ink.size() && (ink[inkAt].info == markInfo || ink[inkAt].info == dotInfo || ink[inkAt].set == 0))
            ++inkAt;
        if (inkAt < ink.size() && ink[inkAt].word == word)
            return inkAt++;
        return -1;
    };
    for (int w = 0; w < glyphWords.size(); ++w) {
        for (QString token : glyphWords[w].toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (token.startsWith(QLatin1Char('!')))
                continue;
            if (token.startsWith(QLatin1String("x-")) && records.contains(token.mid(2)))
                token.remove(0, 2);
            const bool tatweel = token == QLatin1String("kash-m") || token == QLatin1String("tatw")
                                 || token == QLatin1String("tatw-alef");
            if (tatweel) {
                // A kashida between two letters is no letter of the word; the tatweel's is.
                if (nextLetter >= letters.size() || letters[nextLetter] != QChar(0x0640))
                    continue;
                OurGlyph g;
                g.firstLetter = nextLetter++;
                g.before = g.after = true;
                g.ink = token.startsWith(QLatin1String("tatw")) ? nextLetterInk(w) : -1;
                out << g;
                continue;
            }
            const int record = records.value(token, 0);
            if (record == 0)
                continue;
            bool isMark = false;
            for (int c = 1; c <= 255 && !isMark; ++c)
                isMark = t->codeKind[c] >= 11 && t->codeName[c] == token;
            if (isMark)
                continue;
            OurGlyph g;
            g.firstLetter = nextLetter;
            g.letters = qMax(1, t->glyphSlots.at(record));
            nextLetter += g.letters;
            g.ink = nextLetterInk(w);
            const QString form = token.right(2);
            g.before = form == QLatin1String("-f") || form == QLatin1String("-m");
            g.after = form == QLatin1String("-i") || form == QLatin1String("-m");
            out << g;
        }
    }
    *matched = nextLetter == letters.size();
    return out;
}

} // namespace

QVector<bool> fontJoinsBefore(const QString& word)
{
    QVector<bool> joins(word.size(), false);
    int previous = -1;
    for (int i = 0; i < word.size(); ++i) {
        const Joining j = joiningOf(word[i]);
        if (j == Transparent)
            continue;
        if (previous >= 0) {
            const Joining p = joiningOf(word[previous]);
            joins[i] =
                (p == DualJoining || p == JoinCausing) && (j == DualJoining || j == RightJoining || j == JoinCausing);
        }
        previous = i;
    }
    return joins;
}

WordComparison compareWord(ZomelProcessor& r, const FontSource& font, const QString& word, int pointSize)
{
    WordComparison result;
    result.word = word;
    const QStringList glyphWords = r.toGlyphWords(word);
    const QVector<Ink> ink = ourInk(r, glyphWords, pointSize);
    const QVector<FontInk> fontFull = fontInk(font, word);
    auto utf8At = [&](int i) { return unsigned(word.left(i).toUtf8().size()); };

    // Characters not drawn: the ink is the same without them, where the font's is not.
    QVector<QVector<int>> vanishedWith(word.size());
    for (int i = 0; i < word.size(); ++i) {
        if (!isArabic(word[i]))
            continue;
        const QString rest = without(word, i);
        if (sameFontInk(fontFull, fontInk(font, rest)))
            continue;
        const QVector<Ink> reduced =
            rest.trimmed().isEmpty() ? QVector<Ink>() : ourInk(r, r.toGlyphWords(rest), pointSize);
        if (sameInk(ink, reduced)) {
            result.notDrawn << i;
            result.notes
                << QStringLiteral("%1: U+%2 not drawn")
                       .arg(word)
                       .arg(QString::number(word[i].unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
            continue;
        }
        if (joiningOf(word[i]) == Transparent)
            vanishedWith[i] = vanished(ink, reduced);
    }

    // The letters of the word and what the shaper's glyphs cover of them.
    QString letters;
    QVector<int> letterIndex; // letter -> character index
    QVector<int> letterOf(word.size(), -1);
    for (int i = 0; i < word.size(); ++i)
        if (isLetter(word[i])) {
            letterOf[i] = letters.size();
            letters += word[i];
            letterIndex << i;
        }
    bool matched = false;
    const QVector<OurGlyph> glyphs = ourGlyphs(r, glyphWords, ink, letters, &matched);
    QVector<int> glyphOfLetter(letters.size(), -1);
    for (int g = 0; g < glyphs.size(); ++g)
        for (int k = glyphs[g].firstLetter; k < glyphs[g].firstLetter + glyphs[g].letters && k < letters.size(); ++k)
            glyphOfLetter[k] = g;

    // Joins, by side: the font joins letter k to k - 1; so must the shaper.
    const QVector<bool> joins = fontJoinsBefore(word);
    for (int k = 1; k < letters.size(); ++k) {
        const int i = letterIndex[k];
        if (!joins[i])
            continue;
        bool ok = false;
        if (matched) {
            const int g = glyphOfLetter[k], p = glyphOfLetter[k - 1];
            ok = g >= 0 && p >= 0 && (g == p || (glyphs[g].before && glyphs[p].after));
        }
        if (!ok) {
            result.brokenJoins << i;
            result.notes << QStringLiteral("%1: join broken before letter %2 (U+%3)")
                                .arg(word)
                                .arg(k + 1)
                                .arg(word[i].unicode(), 4, 16, QLatin1Char('0'));
        }
    }

    // Marks: the ink each drew, from its base letter, against the font's.
    // The font's non-mark glyphs in reading order of their clusters.
    auto fontBaseOf = [&](unsigned cluster) {
        int best = -1;
        for (int g = 0; g < fontFull.size(); ++g) {
            if (fontFull[g].cluster > cluster)
                continue;
            // A glyph whose cluster is a letter.
            int ch = -1;
            for (int i = 0; i < word.size(); ++i)
                if (utf8At(i) == fontFull[g].cluster)
                    ch = i;
            if (ch < 0 || !isLetter(word[ch]) || fontFull[g].box.isEmpty())
                continue;
            // The kashida the font draws after a letter is not the letter.
            if (word[ch].unicode() != 0x0640 && font.glyphName(fontFull[g].glyph).startsWith(QLatin1String("uni0640")))
                continue;
            if (best < 0 || fontFull[g].cluster > fontFull[best].cluster)
                best = g;
        }
        return best;
    };
    auto fontCovers = [&](int g) {
        // Letters from the glyph's cluster up to the next letter glyph's cluster.
        QSet<int> covered;
        unsigned next = unsigned(word.toUtf8().size());
        for (const FontInk& f : fontFull) {
            if (f.cluster <= fontFull[g].cluster || f.cluster >= next || f.box.isEmpty())
                continue;
            for (int i = 0; i < word.size(); ++i)
                if (utf8At(i) == f.cluster && isLetter(word[i]))
                    next = f.cluster;
        }
        for (int i = 0; i < word.size(); ++i)
            if (isLetter(word[i]) && utf8At(i) >= fontFull[g].cluster && utf8At(i) < next)
                covered.insert(letterOf[i]);
        return covered;
    };
    for (int i = 0; i < word.size(); ++i) {
        if (joiningOf(word[i]) != Transparent || result.notDrawn.contains(i))
            continue;
        int base = i - 1;
        while (base >= 0 && !isLetter(word[base]))
            --base;
        if (base < 0)
            continue;
        // The marks that drew the same records as this one (a shadda with its vowel)
        // are compared together.
        QVector<int> records;
        for (int v : vanishedWith[i])
            if (ink[v].info == markInfo)
                records << v;
        if (records.isEmpty()) {
            // The mark's removal takes no mark ink away: nothing of it is drawn
            // (a shadda pair the code table lacks draws neither of its marks).
            bool fontDraws = false;
            for (const FontInk& f : fontFull)
                fontDraws = fontDraws || (f.cluster == utf8At(i) && !f.box.isEmpty());
            if (fontDraws) {
                result.notDrawn << i;
                result.notes
                    << QStringLiteral("%1: U+%2 not drawn")
                           .arg(word)
                           .arg(QString::number(word[i].unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
            }
            continue;
        }
        QSet<unsigned> clusters;
        for (int j = base + 1; j < word.size() && joiningOf(word[j]) == Transparent; ++j) {
            for (int v : vanishedWith[j])
                if (records.contains(v)) {
                    clusters.insert(utf8At(j));
                    break;
                }
        }
        clusters.insert(utf8At(i));
        QRectF ours, theirs;
        for (int v : records)
            ours = ours.united(ink[v].box);
        // The font may put a kashida of its own into a mark's cluster: no part of the mark.
        for (const FontInk& f : fontFull)
            if (clusters.contains(f.cluster) && !f.box.isEmpty()
                && !font.glyphName(f.glyph).startsWith(QLatin1String("uni0640")))
                theirs = theirs.united(f.box);
        if (theirs.isEmpty())
            continue;
        MarkPlacement m;
        m.index = i;
        const int fb = fontBaseOf(utf8At(base));
        const int og = letterOf[base] >= 0 && matched ? glyphOfLetter[letterOf[base]] : -1;
        if (fb >= 0 && og >= 0 && glyphs[og].ink >= 0) {
            QSet<int> ourCover;
            for (int k = glyphs[og].firstLetter; k < glyphs[og].firstLetter + glyphs[og].letters; ++k)
                ourCover.insert(k);
            const QSet<int> fontCover = fontCovers(fb);
            const QRectF ob = ink[glyphs[og].ink].box, tb = fontFull[fb].box;
            // From the middle of the letter on its baseline: the font's contextual
            // forms of a letter differ in width from the shaper's one form.
            m.ours = ours.center() - QPointF(ob.center().x(), 0);
            m.font = theirs.center() - QPointF(tb.center().x(), 0);
            m.compared = ourCover == fontCover;
            if (!m.compared && fontCover.size() < ourCover.size() && ourCover.contains(fontCover)) {
                // One record of ours draws letters the font draws as glyphs of their
                // own (a pair): the mark is measured from its own letter, the font's
                // glyph, and on our side from where that glyph falls in the record,
                // the font's glyphs of the same letters mapped onto the record's ink.
                QRectF span;
                QSet<int> spanned;
                for (int g = 0; g < fontFull.size(); ++g) {
                    if (fontFull[g].box.isEmpty() || fontBaseOf(fontFull[g].cluster) != g)
                        continue;
                    const QSet<int> c = fontCovers(g);
                    if (!c.isEmpty() && ourCover.contains(c)) {
                        span = span.united(fontFull[g].box);
                        spanned += c;
                    }
                }
                if (spanned == ourCover && span.width() > 0) {
                    const double at = ob.left() + (tb.center().x() - span.left()) * ob.width() / span.width();
                    m.ours = ours.center() - QPointF(at, 0);
                    m.compared = true;
                }
            }
            m.distance = std::hypot(m.ours.x() - m.font.x(), m.ours.y() - m.font.y());
            m.fontBase = font.glyphName(fontFull[fb].glyph);
            // A plain form is the letter's own glyph, alone or in a joining form.
            const QString own = QStringLiteral("uni%1").arg(
                QString::number(word[base].unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
            const QStringList parts = m.fontBase.split(QLatin1Char('.'));
            static const QStringList plainForms = {QStringLiteral("init"), QStringLiteral("medi"),
                                                   QStringLiteral("fina"), QStringLiteral("isol")};
            m.contextualForm =
                parts.first() != own || parts.size() > 2 || (parts.size() == 2 && !plainForms.contains(parts.last()));
        }
        result.marks << m;
        if (m.compared && m.distance > markTolerance) {
            ++result.misplaced;
            if (!m.contextualForm)
                ++result.misplacedOnPlainForms;
            result.notes << QStringLiteral("%1: U+%2 on letter %3 %4 em from the font's place (%5, %6 against %7, %8)")
                                    .arg(word)
                                    .arg(word[i].unicode(), 4, 16, QLatin1Char('0'))
                                    .arg(letterOf[base] + 1)
                                    .arg(m.distance, 0, 'f', 2)
                                    .arg(m.ours.x(), 0, 'f', 2)
                                    .arg(m.ours.y(), 0, 'f', 2)
                                    .arg(m.font.x(), 0, 'f', 2)
                                    .arg(m.font.y(), 0, 'f', 2)
                                + (m.contextualForm ? QStringLiteral(", the font's contextual form %1").arg(m.fontBase)
                                                    : QStringLiteral(" on %1").arg(m.fontBase));
        }
    }
    return result;
}

} // namespace shaperdata

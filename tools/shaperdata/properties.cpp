#include "tools/shaperdata/properties.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QTextStream>

#include <cmath>

namespace shaperdata {

namespace {

const QChar zwj(0x200D);
const QChar tatweel(0x0640);

// One glyph record that draws a single letter in one joining form.
struct FormRecord {
    int record = 0; // 1-based
    int code = 0;   // alphabet code of the letter
    QChar letter;
    QString form; // isol, fina, init, medi
    bool dual = false;
    const LetterForm* plan = nullptr;
};

bool joinsAfter(const QString& form)
{
    return form == QLatin1String("init") || form == QLatin1String("medi");
}

bool joinsBefore(const QString& form)
{
    return form == QLatin1String("fina") || form == QLatin1String("medi");
}

unsigned bodyGlyph(const QVector<PlacedGlyph>& glyphs)
{
    for (const PlacedGlyph& g : glyphs)
        if (g.advance > 0)
            return g.glyph;
    return glyphs.isEmpty() ? 0 : glyphs.first().glyph;
}

// What the font does with letter a followed by letter b, each in the given form.
struct PairShape {
    unsigned first = 0, second = 0; // body glyphs of a and b
    double kern = 0;                // shaped minus nominal advance of the pair
    double rise = 0;                // how far a sits above b (font units)
};

PairShape shapePair(const FontSource& font, const FormRecord& a, const FormRecord& b)
{
    const QString before = joinsBefore(a.form) ? QString(zwj) : QString();
    const QString after = joinsAfter(b.form) ? QString(zwj) : QString();
    const QString text = before + a.letter + b.letter + after;
    const unsigned aFrom = unsigned(before.toUtf8().size());
    const unsigned bFrom = aFrom + unsigned(QString(a.letter).toUtf8().size());
    const unsigned bTo = bFrom + unsigned(QString(b.letter).toUtf8().size());
    PairShape p;
    double shaped = 0, nominal = 0;
    double aY = 0, bY = 0;
    for (const PlacedGlyph& g : font.shape(text, true)) {
        if (g.cluster < aFrom || g.cluster >= bTo || g.advance <= 0)
            continue;
        shaped += g.advance;
        nominal += font.advance(g.glyph);
        if (g.cluster < bFrom) {
            p.first = g.glyph;
            aY = g.position.y();
        } else {
            p.second = g.glyph;
            bY = g.position.y();
        }
    }
    p.kern = shaped - nominal;
    p.rise = aY - bY;
    return p;
}

} // namespace

QStringList PropertyCounts::lines() const
{
    QStringList out;
    out << QStringLiteral("glyph records %1, with a non-zero property number %2").arg(records).arg(nonZero);
    for (int d = 0; d < 5; ++d) {
        QStringList parts;
        for (int v = 0; v < 10; ++v)
            if (counts[d][v])
                parts << QStringLiteral("%1: %2").arg(v).arg(counts[d][v]);
        out << QStringLiteral("d%1  %2").arg(d).arg(parts.join(QStringLiteral(", ")));
    }
    return out;
}

namespace {

// The ink of a letter (the glyphs of its cluster that advance) and of a mark
// (its cluster) in the font's shaping of text.
void letterAndMarkInk(const FontSource& font, const QString& text, unsigned letterFrom, unsigned markFrom,
                      QRectF* letter, QRectF* ink)
{
    for (const PlacedGlyph& g : font.shape(text, true)) {
        const QRectF box = font.outline(g.glyph).bounds().translated(g.position.x(), -g.position.y());
        if (g.cluster == letterFrom && g.advance > 0)
            *letter |= box;
        else if (g.cluster == markFrom)
            *ink |= box;
    }
}

// The glyphs of one letter in a shaped pair, as a body of its own: outlines
// from the body glyph's origin, y down.
Outline clusterOutline(const FontSource& font, const QVector<PlacedGlyph>& shaped, unsigned from, unsigned to,
                       double* advance)
{
    const PlacedGlyph* body = nullptr;
    for (const PlacedGlyph& g : shaped)
        if (g.cluster >= from && g.cluster < to && g.advance > 0 && !body)
            body = &g;
    Outline out;
    if (!body)
        return out;
    *advance = body->advance;
    for (const PlacedGlyph& g : shaped) {
        if (g.cluster < from || g.cluster >= to)
            continue;
        const QPointF at = g.position - body->position;
        out.append(font.outline(g.glyph).transformed(1, 1, at.x(), -at.y()));
    }
    return out;
}

// Letter slots the plan left free (the same ranges it fills letters from).
QVector<QPair<int, int>> freeLetterSlots(const GlyphPlan& plan)
{
    QVector<QPair<int, int>> found;
    for (int s = 61; s <= 255; ++s)
        if (!plan.sets.value(302).contains(s))
            found.append({302, s});
    for (int s = 58; s <= 255; ++s)
        if (!plan.sets.value(303).contains(s) && !(s >= 226 && s <= 239))
            found.append({303, s});
    return found;
}

// Puts a glyph the font draws in context into the next free letter slot.
GlyphEntry placeInFreeSlot(GlyphPlan& plan, QVector<QPair<int, int>>& free, const QString& name, const Outline& outline,
                           double advance)
{
    const QPair<int, int> slot = free.takeFirst();
    GlyphEntry e;
    e.set = slot.first;
    e.slot = slot.second;
    e.name = name;
    e.outline = overlapFree(outline, &e.merged);
    e.advance = advance;
    plan.sets[e.set][e.slot] = e;
    return e;
}

int digitValue(int properties, int digit)
{
    static const int scale[5] = {10000, 1000, 100, 10, 1};
    return properties / scale[digit] % 10;
}

void setDigit(GlyphRecordData& r, int digit, int value)
{
    static const int scale[5] = {10000, 1000, 100, 10, 1};
    r.properties += (value - digitValue(r.properties, digit)) * scale[digit];
}

// Inserts each list of new records right after its old record and renumbers
// every index that names a glyph record.
void insertRecords(CodeTableData& t, const QMap<int, QVector<GlyphRecordData>>& inserts)
{
    QVector<GlyphRecordData> glyphs;
    QVector<int> moved(t.glyphs.size() + 2, 0);
    for (int i = 1; i <= t.glyphs.size(); ++i) {
        glyphs.append(t.glyphs[i - 1]);
        moved[i] = glyphs.size();
        for (const GlyphRecordData& r : inserts.value(i))
            glyphs.append(r);
    }
    moved[t.glyphs.size() + 1] = glyphs.size() + 1;
    for (CodeRecordData& c : t.codes)
        if ((c.kind == 2 || c.kind == 3) && c.glyph >= 1 && c.glyph <= t.glyphs.size())
            c.glyph = moved[c.glyph];
    for (LigatureData& l : t.ligatures)
        l.glyph = moved[l.glyph];
    t.lamAlefBase = moved[t.lamAlefBase - 1] + 1;
    t.glyphs = glyphs;
}

// d1: the alternates. Amiri draws an initial letter before a medial hah or jeem
// in a form of its own, and that hah raised; the conversion swaps a glyph
// whose d1 is 8 for the record two on (cur + 2) and a following glyph whose d1 is
// 1 or 2 for the record that many on, whatever the two letters are. So the
// records go between a letter's medial form and the next letter: the initial's
// alternate at base + 4 (init + 2), the medial hah's at base + 4 or, when the
// letter has both, base + 5 (medi + 1 or + 2). A follower has one alternate for
// every leader: only the leaders whose pair the font draws as that alternate
// (the same outline, its advance made up in the leader's record) get the digit.
// Khah follows too: its raised form puts the dot a little lower after feh,
// qaf, kaf and lam than after the rest, and the one alternate serves both.
void addAlternates(CodeTableData& t, GlyphPlan& plan, const FontSource& font, const QVector<FormRecord>& forms,
                   QVector<QPair<int, int>>& free, bool trace)
{
    QTextStream err(stderr);
    QVector<const FormRecord*> followers, candidates;
    for (const FormRecord& f : forms) {
        if (f.form == QLatin1String("medi") && (f.code == 0x4A || f.code == 0x4B || f.code == 0x4C))
            followers.append(&f);
        else if (f.form == QLatin1String("init"))
            candidates.append(&f);
    }
    if (followers.isEmpty())
        return;
    auto record = [&](const FormRecord& f) -> GlyphRecordData& { return t.glyphs[f.record - 1]; };
    // Each follower's alternate: the form the font draws it in after most leaders.
    QHash<const FormRecord*, unsigned> chosen;
    QHash<QPair<const FormRecord*, const FormRecord*>, PairShape> shapes;
    for (const FormRecord* b : followers) {
        QHash<unsigned, int> votes;
        for (const FormRecord* a : candidates) {
            const PairShape p = shapePair(font, *a, *b);
            shapes.insert({a, b}, p);
            if (p.first != bodyGlyph(a->plan->fontGlyphs) && p.second != bodyGlyph(b->plan->fontGlyphs))
                ++votes[p.second];
        }
        unsigned best = 0;
        for (auto it = votes.constBegin(); it != votes.constEnd(); ++it)
            if (best == 0 || it.value() > votes.value(best))
                best = it.key();
        if (best)
            chosen.insert(b, best);
    }
    if (chosen.size() != followers.size())
        return;
    auto sameOutline = [&](unsigned x, unsigned y) {
        const QRectF a = font.outline(x).bounds(), b = font.outline(y).bounds();
        return font.outline(x).contours.size() == font.outline(y).contours.size()
               && std::fabs(a.left() - b.left()) < 0.5 && std::fabs(a.top() - b.top()) < 0.5
               && std::fabs(a.width() - b.width()) < 0.5 && std::fabs(a.height() - b.height()) < 0.5;
    };
    // Khah's raised form after feh, qaf, kaf and lam is the same body with its dot
    // 0.05 em lower: drawing the one form there moves only the dot, and the
    // marks, which go where the leader's record puts the follower, stay within
    // a tenth of an em of the font's.
    auto sameBody = [&](unsigned x, unsigned y) {
        const QRectF a = font.outline(x).bounds(), b = font.outline(y).bounds();
        return font.outline(x).contours.size() == font.outline(y).contours.size()
               && std::fabs(a.left() - b.left()) < 0.5 && std::fabs(a.width() - b.width()) < 0.5
               && std::fabs(a.bottom() - b.bottom()) + std::fabs(a.top() - b.top()) <= 60;
    };
    // Leaders: the same alternate before every follower, each follower drawn as its chosen alternate.
    struct Leader {
        const FormRecord* form;
        unsigned glyph;
        double delta; // the font's advance of the follower against the chosen one's
        double rise;
    };
    QVector<Leader> leaders;
    for (const FormRecord* a : candidates) {
        unsigned glyph = 0;
        double delta = 0, rise = 0;
        bool ok = true;
        for (const FormRecord* b : followers) {
            const PairShape p = shapes.value({a, b});
            const unsigned c = chosen.value(b);
            const double d = font.advance(p.second) - font.advance(c);
            if (p.first == bodyGlyph(a->plan->fontGlyphs) || !(sameOutline(p.second, c) || sameBody(p.second, c))
                || (glyph && (p.first != glyph || std::fabs(d - delta) > 0.5 || std::fabs(p.rise - rise) > 0.5))) {
                ok = false;
                break;
            }
            glyph = p.first;
            delta = d;
            rise = p.rise;
        }
        if (ok && glyph)
            leaders.append({a, glyph, delta, rise});
        else if (trace)
            err << "no alternate for " << record(*a).name << "\n";
    }
    // The follower's marks and outline are measured after a leader of another letter.
    const FormRecord* sample = nullptr;
    for (const Leader& l : leaders)
        if (!sample && l.form->code != 0x4A && l.form->code != 0x4B && l.form->code != 0x4C && l.delta == 0)
            sample = l.form;
    if (!sample || free.size() < leaders.size() + followers.size()) {
        if (!leaders.isEmpty())
            t.problems << QStringLiteral("no room for the alternates before hah");
        return;
    }

    // A record drawing the letter of cluster [from, to) of the shaped text, its
    // outline moved by (dx, dy) and its advance by dx.
    auto makeRecord = [&](const FormRecord& f, const QString& text, unsigned from, unsigned to, unsigned glyph,
                          double dx, double dy, const QString& name) {
        const QVector<PlacedGlyph> shaped = font.shape(text, true);
        double advance = 0;
        const Outline body = clusterOutline(font, shaped, from, to, &advance);
        const GlyphEntry e =
            placeInFreeSlot(plan, free, font.glyphName(glyph), body.transformed(1, 1, dx, dy), advance + dx);
        LetterForm form;
        form.text = text;
        form.core = QString(f.letter);
        form.form = f.form;
        PlacedGlyph g;
        g.glyph = glyph;
        form.fontGlyphs = {g};
        GlyphRecordData r = record(f);
        r.name = name;
        r.code = glyphCodeOf(e.set, e.slot);
        for (int j = 0; j < 3; ++j)
            r.dot[j] = r.dotX[j] = r.dotY[j] = 0; // the dots are part of the drawn form
        measureFormAnchors(font, form, int(std::lround(advance)), 1, r);
        r.width = int(std::lround(advance + dx));
        const int up = int(std::lround(-dy / 5)); // mark units
        for (int j = 0; j < 5; ++j) {
            r.anchor2[j] += up;
            r.anchor4[j] += up;
        }
        return r;
    };
    auto stem = [](const QString& name) { return name.left(name.size() - 2); };
    QMap<int, QVector<GlyphRecordData>> inserts; // after old record -> new records
    QSet<int> leaderLetters;
    for (const Leader& l : leaders) {
        const FormRecord& a = *l.form;
        const QString text = QString(a.letter) + followers.first()->letter + zwj;
        const unsigned to = unsigned(QString(a.letter).toUtf8().size());
        GlyphRecordData r =
            makeRecord(a, text, 0, to, l.glyph, l.delta, -l.rise, stem(record(a).name) + QStringLiteral(".c-i"));
        r.properties = 0;                // no kashida, kerning or x- form inside the pair
        inserts[a.record + 1].append(r); // after the medial: init + 2
        setDigit(record(a), 1, 8);
        leaderLetters.insert(a.code);
        if (trace)
            err << r.name << " = " << font.glyphName(l.glyph) << " (" << l.delta << ", " << l.rise << ")\n";
    }
    for (const FormRecord* b : followers) {
        const QString text = QString(sample->letter) + b->letter + zwj;
        const unsigned from = unsigned(QString(sample->letter).toUtf8().size());
        const unsigned to = from + unsigned(QString(b->letter).toUtf8().size());
        GlyphRecordData r =
            makeRecord(*b, text, from, to, chosen.value(b), 0, 0, stem(record(*b).name) + QStringLiteral(".c-m"));
        setDigit(r, 1, 0);
        setDigit(r, 4, 0); // it has no "x-" record of its own
        inserts[b->record].append(r);
        setDigit(record(*b), 1, leaderLetters.contains(b->code) ? 2 : 1);
        if (trace)
            err << r.name << " = " << font.glyphName(chosen.value(b)) << "\n";
    }

    insertRecords(t, inserts);
}

QVector<FormRecord> formRecords(const CodeTableData& t, const GlyphPlan& plan)
{
    QVector<FormRecord> forms;
    for (const AlphabetLetter& l : alphabetLetters()) {
        const auto code = t.codes.constFind(l.code);
        if (code == t.codes.constEnd() || (code->kind != 2 && code->kind != 3))
            continue;
        const QStringList names = l.dual ? QStringList{"isol", "fina", "init", "medi"} : QStringList{"isol", "fina"};
        for (int k = 0; k < names.size(); ++k) {
            FormRecord f;
            f.record = code->glyph + k;
            f.code = l.code;
            f.form = names[k];
            f.dual = l.dual;
            for (const LetterForm& lf : plan.letters)
                if (lf.name == QLatin1String(l.planName) + QLatin1Char('.') + names[k])
                    f.plan = &lf;
            if (!f.plan || f.plan->core.size() != 1 || f.record > t.glyphs.size())
                continue;
            f.letter = f.plan->core[0];
            forms.append(f);
        }
    }
    return forms;
}

// d1 again, for a letter that does not join on: after waw, waw with hamza, reh
// and zain the font lowers the hamza of an alef with hamza below (and the kasra
// under it) clear of their tails. The leader keeps its form, so its alternate
// is a copy at the record two on (one per form, the isolated's after the
// final); the follower's, the font's form after it, at its isolated form + 2.
void addTailAlternates(CodeTableData& t, GlyphPlan& plan, const FontSource& font, const QVector<FormRecord>& forms,
                       QVector<QPair<int, int>>& free, bool trace)
{
    QTextStream err(stderr);
    auto record = [&](const FormRecord& f) -> GlyphRecordData& { return t.glyphs[f.record - 1]; };
    auto stem = [](const QString& name) { return name.left(name.size() - 2); };
    auto alternateName = [&](const QString& name) { return stem(name) + QStringLiteral(".c") + name.right(2); };
    // The two forms of each letter that joins only the letter before it.
    QMap<int, QPair<const FormRecord*, const FormRecord*>> twoForms;
    for (const FormRecord& f : forms) {
        if (f.dual)
            continue;
        if (f.form == QLatin1String("isol"))
            twoForms[f.code].first = &f;
        else if (f.form == QLatin1String("fina"))
            twoForms[f.code].second = &f;
    }
    QVector<const FormRecord*> ends; // forms after which a new letter starts
    for (auto it = twoForms.constBegin(); it != twoForms.constEnd(); ++it)
        if (it->first && it->second && it->second->record == it->first->record + 1)
            ends << it->first << it->second;
    // A follower: an isolated form the font changes after some of them, each
    // such leader keeping its own form, all of them to the same glyph.
    QMap<int, QVector<const FormRecord*>> leadersOf; // follower letter -> leaders
    QHash<int, unsigned> chosen;
    for (const FormRecord* b : ends) {
        if (b->form != QLatin1String("isol"))
            continue;
        QHash<unsigned, QVector<const FormRecord*>> by;
        for (const FormRecord* a : ends) {
            const PairShape p = shapePair(font, *a, *b);
            if (p.first == bodyGlyph(a->plan->fontGlyphs) && p.second != 0
                && p.second != bodyGlyph(b->plan->fontGlyphs))
                by[p.second] << a;
        }
        unsigned best = 0;
        for (auto it = by.constBegin(); it != by.constEnd(); ++it)
            if (best == 0 || it->size() > by.value(best).size())
                best = it.key();
        if (best) {
            chosen.insert(b->code, best);
            leadersOf.insert(b->code, by.value(best));
        }
    }
    // One leader digit serves every follower: a leader must lead them all, and
    // a letter may not be both.
    QSet<int> leaderLetters;
    QHash<const FormRecord*, int> leads;
    for (const FormRecord* a : ends) {
        bool all = !leadersOf.isEmpty() && !leadersOf.contains(a->code);
        for (auto it = leadersOf.constBegin(); it != leadersOf.constEnd() && all; ++it)
            all = it->contains(a);
        if (all) {
            leads.insert(a, 1);
            leaderLetters.insert(a->code);
        }
    }
    if (leaderLetters.isEmpty())
        return;
    if (free.size() < chosen.size()) {
        t.problems << QStringLiteral("no room for the alternates after a tail");
        return;
    }
    QMap<int, QVector<GlyphRecordData>> inserts;
    for (auto it = twoForms.constBegin(); it != twoForms.constEnd(); ++it) {
        if (!leaderLetters.contains(it.key()))
            continue;
        const FormRecord* forms2[2] = {it->first, it->second};
        for (const FormRecord* f : forms2) {
            GlyphRecordData r = record(*f);
            r.name = alternateName(r.name);
            setDigit(r, 1, 0);
            inserts[it->second->record].append(r);
            if (leads.contains(f))
                setDigit(record(*f), 1, 8);
            if (trace)
                err << r.name << " (a copy)\n";
        }
    }
    for (auto it = chosen.constBegin(); it != chosen.constEnd(); ++it) {
        const FormRecord& b = *twoForms.value(it.key()).first;
        const FormRecord& a = *leadersOf.value(it.key()).first();
        const QString text = QString(a.letter) + b.letter;
        const unsigned from = unsigned(QString(a.letter).toUtf8().size());
        const unsigned to = from + unsigned(QString(b.letter).toUtf8().size());
        double advance = 0;
        const Outline body = clusterOutline(font, font.shape(text, true), from, to, &advance);
        if (body.isEmpty())
            continue;
        const GlyphEntry e = placeInFreeSlot(plan, free, font.glyphName(it.value()), body, advance);
        LetterForm form;
        form.text = text;
        form.core = QString(b.letter);
        form.form = b.form;
        PlacedGlyph g;
        g.glyph = it.value();
        form.fontGlyphs = {g};
        GlyphRecordData r = record(b);
        r.name = alternateName(r.name);
        r.code = glyphCodeOf(e.set, e.slot);
        for (int j = 0; j < 3; ++j)
            r.dot[j] = r.dotX[j] = r.dotY[j] = 0; // the hamza is part of the drawn form
        r.width = int(std::lround(advance));
        measureFormAnchors(font, form, r.width, 1, r);
        setDigit(r, 1, 0);
        inserts[twoForms.value(it.key()).second->record].append(r);
        setDigit(record(b), 1, 2);
        if (trace)
            err << r.name << " = " << e.name << "\n";
    }
    insertRecords(t, inserts);
}

// Pair records: where the font draws a letter in a form that depends on the
// letter before or after it, and that letter already has its one alternate
// (or none can serve), the two letters become one record of the code file's
// pair list drawn as the font draws the pair, each letter's marks at the font's
// place on its own glyph. Only pairs the font draws otherwise than in the two
// plain forms are written.
struct PairContext {
    QVector<int> leaders;   // codes of the first letter, drawn initial
    QVector<int> followers; // codes of the last letter
    bool joinedAfter;       // also the pair joined to a letter after it (rule 5, the record after)
    QVector<int> middles;   // a triple: codes of the medial letter between them
};

void addPairRecords(CodeTableData& t, GlyphPlan& plan, const FontSource& font, const QVector<FormRecord>& forms,
                    QVector<QPair<int, int>>& free, bool trace)
{
    QTextStream err(stderr);
    const QChar alef(0x0627), reh(0x0631);
    auto find = [&](int code, const char* form) -> const FormRecord* {
        for (const FormRecord& f : forms)
            if (f.code == code && f.form == QLatin1String(form))
                return &f;
        return nullptr;
    };
    auto stem = [&](const FormRecord& f) {
        const QString n = t.glyphs[f.record - 1].name;
        return n.left(n.size() - 2);
    };
    const QVector<int> behFamily = {0x46, 0x47, 0x48, 0x61, 0x66, 0x69};
    const QVector<int> initials = {0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
                                   0x59, 0x5A, 0x5B, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x66, 0x69};
    const PairContext contexts[] = {
        // reh and zain hang below an initial ain, ghain or meem
        {{0x59, 0x5A, 0x60}, {0x50, 0x51}, false, {}},
        // a final seen or sheen after an initial of the beh family
        {behFamily, {0x53, 0x54}, false, {}},
        // an initial kaf before the beh family, final or joined on
        {{0x5E}, behFamily, true, {}},
        // a final hah, jeem or khah after an initial
        {initials, {0x4A, 0x4B, 0x4C}, false, {}},
        // a final yeh or alef maksura after an initial kaf or lam
        {{0x5E, 0x5F}, {0x68, 0x69}, false, {}},
        // heh after an initial of the seen family
        {{0x53, 0x54, 0x55, 0x56}, {0x62}, true, {}},
        // hah, jeem or khah before meem, after an initial of the beh family or meem
        {{0x46, 0x47, 0x48, 0x60, 0x61, 0x66, 0x69}, {0x60}, true, {0x4A, 0x4B, 0x4C}},
        // the beh family before meem, after an initial seen or sheen
        {{0x53, 0x54}, {0x60}, true, behFamily},
        // hah, jeem or khah after two lams (the article before them)
        {{0x5F}, {0x4A, 0x4B, 0x4C}, true, {0x5F}},
    };
    // The glyphs of the letters in the UTF-8 range [from, to) of the shaped text:
    // one outline from the leftmost body's origin, the advance of them all.
    struct Drawn {
        Outline outline;
        double advance = 0;
        unsigned origin = 0;      // the leftmost body glyph
        QVector<unsigned> bodies; // in reading order of the letters
    };
    auto draw = [&](const QString& text, unsigned from, unsigned to) {
        Drawn d;
        const QVector<PlacedGlyph> shaped = font.shape(text, true);
        const PlacedGlyph* first = nullptr;
        QMap<unsigned, unsigned> byCluster;
        for (const PlacedGlyph& g : shaped)
            if (g.cluster >= from && g.cluster < to && g.advance > 0) {
                if (!first)
                    first = &g;
                d.advance += g.advance;
                byCluster.insert(g.cluster, g.glyph);
            }
        if (!first)
            return d;
        d.origin = first->glyph;
        d.bodies = byCluster.values().toVector();
        for (const PlacedGlyph& g : shaped) {
            if (g.cluster < from || g.cluster >= to)
                continue;
            const QPointF at = g.position - first->position;
            d.outline.append(font.outline(g.glyph).transformed(1, 1, at.x(), -at.y()));
        }
        return d;
    };
    auto record = [&](const Drawn& d, const QString& text, const QString& core, const QString& formName,
                      const QString& name) {
        const int letters = core.size();
        const GlyphEntry e = placeInFreeSlot(plan, free, name, d.outline, d.advance);
        LetterForm form;
        form.text = text;
        form.core = core;
        form.form = formName;
        PlacedGlyph g;
        g.glyph = d.origin;
        form.fontGlyphs = {g};
        GlyphRecordData r;
        r.name = name;
        r.code = glyphCodeOf(e.set, e.slot);
        r.slotCount = letters;
        r.width = int(std::lround(d.advance));
        measureFormAnchors(font, form, r.width, letters, r); // the dots are part of the drawn pair
        return r;
    };
    QVector<LigatureData> pairs;
    int written = 0;
    for (const PairContext& c : contexts) {
        const QVector<int> middles = c.middles.isEmpty() ? QVector<int>{0} : c.middles;
        for (int lc : c.leaders)
            for (int mc : middles)
                for (int fc : c.followers) {
                    const FormRecord* leader = find(lc, "init");
                    const FormRecord* inner = mc ? find(mc, "medi") : nullptr;
                    const FormRecord* last = find(fc, "fina");
                    const FormRecord* middle = find(fc, "medi");
                    if (!leader || !last || (mc && !inner) || (c.joinedAfter && !middle))
                        continue;
                    const QVector<int> components = mc ? QVector<int>{lc, mc, fc} : QVector<int>{lc, fc};
                    {
                        bool taken = false;
                        for (const LigatureData& l : t.ligatures + pairs)
                            taken = taken || l.components == components;
                        if (taken)
                            continue;
                        const int n = components.size();
                        const QString core =
                            QString(leader->letter) + (inner ? QString(inner->letter) : QString()) + last->letter;
                        const unsigned to = unsigned(core.toUtf8().size());
                        const Drawn alone = draw(core, 0, to);
                        QVector<unsigned> plainAlone = {bodyGlyph(leader->plan->fontGlyphs)};
                        if (inner)
                            plainAlone << bodyGlyph(inner->plan->fontGlyphs);
                        plainAlone << bodyGlyph(last->plan->fontGlyphs);
                        Drawn joined;
                        QVector<unsigned> plainJoined;
                        if (c.joinedAfter) {
                            joined = draw(core + alef, 0, to);
                            plainJoined = plainAlone;
                            plainJoined.last() = bodyGlyph(middle->plan->fontGlyphs);
                        }
                        const bool aloneDiffers = alone.bodies.size() == n && alone.bodies != plainAlone;
                        const bool joinedDiffers =
                            c.joinedAfter && joined.bodies.size() == n && joined.bodies != plainJoined;
                        if (!aloneDiffers && !joinedDiffers)
                            continue;
                        if (alone.bodies.size() != n || (c.joinedAfter && joined.bodies.size() != n)
                            || free.size() < (c.joinedAfter ? 3 : 1)) {
                            t.problems << QStringLiteral("no pair record for %1").arg(core);
                            continue;
                        }
                        const QString name = stem(*leader) + QLatin1Char('/')
                                             + (inner ? stem(*inner) + QLatin1Char('/') : QString()) + stem(*last);
                        GlyphRecordData a =
                            record(alone, core, core, QStringLiteral("isol"), name + QStringLiteral("-u"));
                        const GlyphRecordData& lastRecord = t.glyphs[last->record - 1];
                        // Kerning after the pair and its kashida class are those of its last letter.
                        setDigit(a, 0, digitValue(lastRecord.properties, 0));
                        setDigit(a, 3, digitValue(lastRecord.properties, 3));
                        t.glyphs.append(a);
                        pairs.append(LigatureData{components, t.glyphs.size(), c.joinedAfter ? 5 : 1});
                        ++written;
                        if (trace)
                            err << a.name << " = " << font.glyphName(alone.bodies.first()) << " "
                                << font.glyphName(alone.bodies.last()) << "\n";
                        if (!c.joinedAfter)
                            continue;
                        GlyphRecordData j =
                            record(joined, core + alef, core, QStringLiteral("init"), name + QStringLiteral("-i"));
                        setDigit(j, 3, digitValue(t.glyphs[middle->record - 1].properties, 3));
                        // Before a final reh or zain the font draws the pair in forms of
                        // its own again: the "x-" record, as for single letters.
                        const Drawn beforeReh = draw(core + reh, 0, to);
                        GlyphRecordData x;
                        const bool xForm = beforeReh.bodies.size() == n && beforeReh.bodies != joined.bodies
                                           && digitValue(t.glyphs[middle->record - 1].properties, 4) == 1;
                        if (xForm) {
                            x = record(beforeReh, core + reh, core, QStringLiteral("init"),
                                       QStringLiteral("x-") + j.name);
                            setDigit(j, 4, 1);
                        }
                        t.glyphs.append(j);
                        if (xForm)
                            t.glyphs.append(x);
                        if (trace)
                            err << j.name << " = " << font.glyphName(joined.bodies.first()) << " "
                                << font.glyphName(joined.bodies.last()) << (xForm ? " (and x-)" : "") << "\n";
                    }
                }
    }
    if (pairs.isEmpty())
        return;
    // Pairs first, in key order; the triples after them.
    QVector<LigatureData> all, triples;
    for (const LigatureData& l : t.ligatures + pairs)
        (l.components.size() == 2 ? all : triples).append(l);
    auto byKey = [](const LigatureData& a, const LigatureData& b) { return a.components < b.components; };
    std::sort(all.begin(), all.end(), byKey);
    std::sort(triples.begin(), triples.end(), byKey);
    t.ligatures = all + triples;
    if (trace)
        err << written << " pair records\n";
}

// Marks on a letter that the font draws in a form of its own after the
// letter before it (alef maksura after kaf, lam or ain): the font's place from
// that form's ink, put on the record's own glyph.
void addContextMarks(CodeTableData& t, const GlyphPlan& plan, const FontSource& font, const QVector<FormRecord>& forms)
{
    for (const FormRecord& a : forms) {
        if (!joinsAfter(a.form))
            continue;
        for (const FormRecord& b : forms) {
            // A medial form is measured joined on to a letter after it.
            if (!joinsBefore(b.form) || b.record > t.glyphs.size())
                continue;
            const unsigned plainGlyph = bodyGlyph(b.plan->fontGlyphs);
            const PairShape p = shapePair(font, a, b);
            if (p.second == 0 || p.second == plainGlyph)
                continue;
            const QRectF own = plan.sets.value(b.plan->set).value(b.plan->slot).outline.bounds();
            if (own.isEmpty())
                continue;
            const QString before = joinsBefore(a.form) ? QString(zwj) : QString();
            const unsigned bFrom = unsigned((before + a.letter).toUtf8().size());
            // A medial form only where the letter after it leaves it as it is.
            bool sameBeforeEvery = true;
            for (int k = 0; joinsAfter(b.form) && sameBeforeEvery && k < forms.size(); ++k) {
                const FormRecord& c = forms[k];
                if (!joinsBefore(c.form))
                    continue;
                const QString text =
                    before + a.letter + b.letter + c.letter + (joinsAfter(c.form) ? QString(zwj) : QString());
                for (const PlacedGlyph& g : font.shape(text, true))
                    if (g.cluster == bFrom && g.advance > 0 && g.glyph != p.second)
                        sameBeforeEvery = false;
            }
            if (!sameBeforeEvery)
                continue;
            const unsigned markFrom = bFrom + unsigned(QString(b.letter).toUtf8().size());
            const QString after = joinsAfter(b.form) ? QString(zwj) : QString();
            for (const uint mark : measuredMarks()) {
                const QString text = before + a.letter + b.letter + QChar(mark) + after;
                QRectF letter, ink;
                letterAndMarkInk(font, text, bFrom, markFrom, &letter, &ink);
                if (letter.isEmpty() || ink.isEmpty())
                    continue;
                // Across from the middle of the letter's ink, as the font has it; up from the baseline.
                const double x = own.center().x() + ink.center().x() - letter.center().x();
                const int width = t.glyphs[b.record - 1].width;
                t.contexts.append(
                    MarkContextData{a.record, b.record, mark, anchorX(width, x), anchorY(ink.center().y())});
            }
            // A second mark on the letter, from the first, as the font sets the two there.
            for (const QPair<uint, uint>& pair : measuredMarkPairs()) {
                const QString text = before + a.letter + b.letter + QChar(pair.first) + QChar(pair.second) + after;
                QRectF first, second;
                for (const PlacedGlyph& g : font.shape(text, true)) {
                    const QRectF box = font.outline(g.glyph).bounds().translated(g.position.x(), -g.position.y());
                    if (g.cluster == markFrom)
                        first |= box;
                    else if (g.cluster == markFrom + 2)
                        second |= box;
                }
                if (first.isEmpty() || second.isEmpty())
                    continue;
                const QPointF d = second.center() - first.center();
                MarkContextData c{a.record, b.record, pair.first, int(std::lround(-d.x() / 5)),
                                  int(std::lround(-d.y() / 5))};
                c.second = pair.second;
                t.contexts.append(c);
            }
        }
    }
}

// Marks on a letter that the font draws in a form of its own after two letters
// (a hah after lam and jeem, a meem after two of the beh family), where the
// letter before them changes it: the font's place from that form's ink, keyed
// by both letters before.
void addTwoLetterContextMarks(CodeTableData& t, const GlyphPlan& plan, const FontSource& font,
                              const QVector<FormRecord>& forms)
{
    const bool trace = qEnvironmentVariableIsSet("ZVN_PROPERTIES_TRACE");
    int triples = 0;
    for (const FormRecord& b : forms) {
        if (!joinsBefore(b.form) || b.record > t.glyphs.size())
            continue;
        const QRectF own = plan.sets.value(b.plan->set).value(b.plan->slot).outline.bounds();
        if (own.isEmpty())
            continue;
        const QString after = joinsAfter(b.form) ? QString(zwj) : QString();
        const int width = t.glyphs[b.record - 1].width;
        for (const FormRecord& m : forms) {
            if (m.form != QLatin1String("medi"))
                continue;
            // b after m alone, joined on before.
            const unsigned pairFrom = unsigned((QString(zwj) + m.letter).toUtf8().size());
            unsigned pairGlyph = 0;
            for (const PlacedGlyph& g : font.shape(QString(zwj) + m.letter + b.letter + after, true))
                if (g.cluster == pairFrom && g.advance > 0)
                    pairGlyph = g.glyph;
            for (const FormRecord& a : forms) {
                if (a.form != QLatin1String("init"))
                    continue;
                const QString core = QString(a.letter) + m.letter + b.letter;
                const unsigned bFrom = unsigned((QString(a.letter) + m.letter).toUtf8().size());
                unsigned glyph = 0;
                for (const PlacedGlyph& g : font.shape(core + after, true))
                    if (g.cluster == bFrom && g.advance > 0)
                        glyph = g.glyph;
                if (glyph == 0 || glyph == pairGlyph)
                    continue;
                // A medial form only where the letter after it leaves it as it is.
                bool sameBeforeEvery = true;
                for (int k = 0; joinsAfter(b.form) && sameBeforeEvery && k < forms.size(); ++k) {
                    const FormRecord& c = forms[k];
                    if (!joinsBefore(c.form))
                        continue;
                    const QString text = core + c.letter + (joinsAfter(c.form) ? QString(zwj) : QString());
                    for (const PlacedGlyph& g : font.shape(text, true))
                        if (g.cluster == bFrom && g.advance > 0 && g.glyph != glyph)
                            sameBeforeEvery = false;
                }
                // Nor where the vowels of the two letters before change it (the font
                // keeps marks clear of each other with other forms).
                const QChar vowels[] = {QChar(0x064E), QChar(0x064F), QChar(0x0650), QChar(0x0652)};
                for (int k = 0; sameBeforeEvery && k < 16; ++k) {
                    const QString text =
                        QString(a.letter) + vowels[k / 4] + m.letter + vowels[k % 4] + b.letter + after;
                    const unsigned from =
                        unsigned((QString(a.letter) + vowels[k / 4] + m.letter + vowels[k % 4]).toUtf8().size());
                    for (const PlacedGlyph& g : font.shape(text, true))
                        if (g.cluster == from && g.advance > 0 && g.glyph != glyph)
                            sameBeforeEvery = false;
                }
                if (!sameBeforeEvery)
                    continue;
                ++triples;
                const unsigned markFrom = bFrom + unsigned(QString(b.letter).toUtf8().size());
                for (const uint mark : measuredMarks()) {
                    QRectF letter, ink;
                    letterAndMarkInk(font, core + QChar(mark) + after, bFrom, markFrom, &letter, &ink);
                    if (letter.isEmpty() || ink.isEmpty())
                        continue;
                    const double x = own.center().x() + ink.center().x() - letter.center().x();
                    MarkContextData c{m.record, b.record, mark, anchorX(width, x), anchorY(ink.center().y())};
                    c.first = a.record;
                    t.contexts.append(c);
                }
            }
        }
    }
    if (trace)
        QTextStream(stderr) << triples << " letters drawn otherwise after two letters\n";
}

// Marks on a letter that the font draws in a form of its own before the letter
// after it (an alef maksura or a beh raised before heh): as above, from the
// form's ink, keyed by the letter after.
void addNextContextMarks(CodeTableData& t, const GlyphPlan& plan, const FontSource& font,
                         const QVector<FormRecord>& forms)
{
    for (const FormRecord& a : forms) {
        if (!joinsAfter(a.form) || a.record > t.glyphs.size())
            continue;
        const unsigned plainGlyph = bodyGlyph(a.plan->fontGlyphs);
        const QRectF own = plan.sets.value(a.plan->set).value(a.plan->slot).outline.bounds();
        if (own.isEmpty())
            continue;
        const QString before = joinsBefore(a.form) ? QString(zwj) : QString();
        const unsigned aFrom = unsigned(before.toUtf8().size());
        const unsigned markFrom = aFrom + unsigned(QString(a.letter).toUtf8().size());
        const int width = t.glyphs[a.record - 1].width;
        for (const FormRecord& b : forms) {
            if (!joinsBefore(b.form))
                continue;
            const PairShape p = shapePair(font, a, b);
            if (p.first == 0 || p.first == plainGlyph)
                continue;
            const QString after = joinsAfter(b.form) ? QString(zwj) : QString();
            for (const uint mark : measuredMarks()) {
                const QString text = before + a.letter + QChar(mark) + b.letter + after;
                QRectF letter, ink;
                letterAndMarkInk(font, text, aFrom, markFrom, &letter, &ink);
                if (letter.isEmpty() || ink.isEmpty())
                    continue;
                const double x = own.center().x() + ink.center().x() - letter.center().x();
                t.contexts.append(
                    MarkContextData{b.record, a.record, mark, anchorX(width, x), anchorY(ink.center().y()), true});
            }
        }
    }
}

} // namespace

PropertyCounts applyFontProperties(CodeTableData& t, GlyphPlan& plan, const FontSource& font)
{
    QVector<FormRecord> forms = formRecords(t, plan);
    const bool trace = qEnvironmentVariableIsSet("ZVN_PROPERTIES_TRACE");
    QTextStream err(stderr);
    auto record = [&](const FormRecord& f) -> GlyphRecordData& { return t.glyphs[f.record - 1]; };

    // d3: the kashida class from the joining sides. A form that joins the letter
    // after it takes a kashida there only when the font joins a tatweel to it.
    for (const FormRecord& f : forms) {
        int d3 = 0;
        if (joinsAfter(f.form)) {
            const QVector<PlacedGlyph> shaped =
                font.shape((joinsBefore(f.form) ? QString(zwj) : QString()) + f.letter + tatweel);
            const unsigned isolated = font.glyphForChar(f.letter.unicode());
            bool joined = false;
            for (const PlacedGlyph& g : shaped)
                if (g.advance > 0 && g.glyph != font.glyphForChar(tatweel.unicode()) && g.glyph != isolated)
                    joined = true;
            if (joined)
                d3 = f.form == QLatin1String("init") ? 2 : 5;
        } else if (f.form == QLatin1String("fina")) {
            d3 = f.dual ? 8 : 7;
        }
        setDigit(record(f), 3, d3);
    }
    // The meem pairs end in a final meem, joined before like a dual letter's final.
    for (GlyphRecordData& r : t.glyphs)
        if (r.name.contains(QLatin1Char('/')) && r.name.endsWith(QLatin1String("/m-f")))
            setDigit(r, 3, 8);

    // d0: the kerning rule runs after a form that does not join on, when the
    // font adjusts the distance to some letter that follows it (its GPOS pairs).
    for (const FormRecord& a : forms) {
        if (joinsAfter(a.form) || a.dual)
            continue;
        for (const FormRecord& b : forms) {
            if (b.form != QLatin1String("isol") && b.form != QLatin1String("init"))
                continue;
            const PairShape p = shapePair(font, a, b);
            if (std::fabs(p.kern) >= 1) {
                if (trace)
                    err << record(a).name << " + " << record(b).name << ": kern " << p.kern << "\n";
                setDigit(record(a), 0, 1);
            }
        }
    }

    // d4: the "x-" form. Before a final reh or zain the font draws the joining
    // letter in a form of its own (one glyph for both); that form becomes the
    // record "x-" + name, and the two finals are the glyphs that call for it.
    QVector<QPair<int, int>> free = freeLetterSlots(plan);
    QVector<const FormRecord*> followers;
    for (const FormRecord& f : forms)
        if (f.form == QLatin1String("fina") && (f.code == 0x50 || f.code == 0x51))
            followers.append(&f);
    const int firstNew = t.glyphs.size();
    for (const FormRecord& a : forms) {
        if (!joinsAfter(a.form) || followers.isEmpty())
            continue;
        const unsigned plain = bodyGlyph(a.plan->fontGlyphs);
        unsigned alternate = 0;
        bool same = true;
        for (const FormRecord* b : followers) {
            const PairShape p = shapePair(font, a, *b);
            if (alternate == 0)
                alternate = p.first;
            same = same && p.first == alternate;
        }
        if (!same || alternate == 0 || alternate == plain)
            continue;
        if (free.isEmpty()) {
            t.problems << QStringLiteral("no free letter slot for x-%1").arg(record(a).name);
            break;
        }
        const FormRecord& b = *followers.first();
        const QString before = joinsBefore(a.form) ? QString(zwj) : QString();
        const QVector<PlacedGlyph> shaped = font.shape(before + a.letter + b.letter, true);
        const unsigned from = unsigned(before.toUtf8().size());
        double advance = 0;
        const Outline body =
            clusterOutline(font, shaped, from, from + unsigned(QString(a.letter).toUtf8().size()), &advance);
        if (body.isEmpty())
            continue;
        const GlyphEntry e = placeInFreeSlot(plan, free, font.glyphName(alternate), body, advance);
        GlyphRecordData x = record(a);
        x.name = QStringLiteral("x-") + x.name;
        x.code = glyphCodeOf(e.set, e.slot);
        x.width = int(std::lround(advance));
        // The dots are part of the drawn form; the anchors stay those of the plain form.
        for (int j = 0; j < 3; ++j)
            x.dot[j] = x.dotX[j] = x.dotY[j] = 0;
        x.properties = 0;
        setDigit(record(a), 4, 1);
        t.glyphs.append(x);
        if (trace)
            err << x.name << " = " << e.name << "\n";
    }
    if (t.glyphs.size() > firstNew)
        for (const FormRecord* b : followers)
            setDigit(record(*b), 4, 9);

    addAlternates(t, plan, font, forms, free, trace);
    // The records moved: the forms are read again.
    forms = formRecords(t, plan);
    addTailAlternates(t, plan, font, forms, free, trace);
    forms = formRecords(t, plan);
    addPairRecords(t, plan, font, forms, free, trace);
    forms = formRecords(t, plan);
    addContextMarks(t, plan, font, forms);
    addNextContextMarks(t, plan, font, forms);
    addTwoLetterContextMarks(t, plan, font, forms);
    if (trace)
        err << free.size() << " letter slots left\n";

    PropertyCounts c;
    c.records = t.glyphs.size();
    for (const GlyphRecordData& r : t.glyphs) {
        if (r.properties > 0)
            ++c.nonZero;
        for (int d = 0; d < 5; ++d)
            ++c.counts[d][digitValue(r.properties, d)];
    }
    return c;
}

} // namespace shaperdata

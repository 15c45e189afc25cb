/*
 * Builds a glyph plan from one font: it cuts what the font draws into letter bodies and marks and
 * files each under a set and slot number. The fixed tables are placed first, and their dots and
 * marks become the reference shapes by which later steps tell a body from the marks hung on it.
 * Letters, ligatures and special forms are then shaped by the font, split, and given the next free
 * slot, while forms with the same body share one. Slots are handed out in the order of the tables
 * and of the calls, so a change to either renumbers what follows. A glyph that can't be found or
 * placed is noted in the plan's problems and the work goes on.
 */
#include "tools/shaperdata/slotplan.h"

#include <QHash>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace shaperdata {

namespace {

// Tells placeFixed where the outline and the natural advance of a fixed slot come from. Ring is
// the one source that depends on another slot already being in the plan.
enum class Source {
    Char,  // the font's glyph for a code point
    Name,  // a font glyph by its name
    Text,  // a shaped phrase, made one glyph
    Bar,   // a straight stroke on the baseline, as long as the width
    Empty, // advance only
    Ring,  // a thin ring around another glyph of the same set (a second colour layer)
};

// One row of the fixed table. A row also reserves its slot: isFixed looks here, so the free lists
// pass over the slot even when the font turns out to have no glyph for it.
struct FixedSlot {
    int set;
    int slot;
    Source source;
    uint codepoint;
    const char* text; // glyph name, phrase, or for Ring the slot it surrounds
    int width;        // 0: the glyph's own advance; else fitted to this advance
    bool stretch;     // fitted by widening rather than by centring or shrinking
    const char* role;
};

// The fixed codes. Widths given here are the ones the engine's tables fix; the
// glyphs are fitted to them.
const FixedSlot fixedSlots[] = {
    // Dots and marks, hung on letters by the layout.
    {302, 5, Source::Name, 0, "Dot.a", 0, false, "one dot"},
    {302, 6, Source::Name, 0, "TwoDots.a", 0, false, "two dots"},
    {302, 7, Source::Name, 0, "ThreeDots.a", 0, false, "three dots"},
    {302, 8, Source::Char, 0x064E, nullptr, 0, false, "fatha"},
    {302, 9, Source::Char, 0x0650, nullptr, 0, false, "kasra"},
    {302, 10, Source::Char, 0x064F, nullptr, 0, false, "damma"},
    {302, 11, Source::Char, 0x0652, nullptr, 0, false, "sukun"},
    {302, 12, Source::Char, 0x064B, nullptr, 0, false, "fathatan"},
    {302, 13, Source::Char, 0x064C, nullptr, 0, false, "dammatan"},
    {302, 14, Source::Char, 0x0654, nullptr, 0, false, "hamza above"},
    {302, 15, Source::Char, 0x0655, nullptr, 0, false, "hamza below"},
    {302, 16, Source::Char, 0x0670, nullptr, 0, false, "superscript alef"},
    {302, 17, Source::Char, 0x0656, nullptr, 0, false, "subscript alef"},
    {302, 18, Source::Char, 0x0651, nullptr, 0, false, "shadda"},
    {302, 19, Source::Char, 0x0653, nullptr, 0, false, "madda"},
    {302, 20, Source::Char, 0x064D, nullptr, 0, false, "kasratan"},
    // Punctuation and brackets of the markup.
    {302, 37, Source::Char, 0x066A, nullptr, 370, false, "percent"},
    {302, 40, Source::Char, 0x0028, nullptr, 302, false, "("},
    {302, 41, Source::Char, 0x0029, nullptr, 302, false, ")"},
    {302, 42, Source::Char, 0x066D, nullptr, 0, false, "*"},
    {302, 44, Source::Char, 0x060C, nullptr, 0, false, "comma"},
    {302, 45, Source::Char, 0x002D, nullptr, 0, false, "-"},
    {302, 46, Source::Char, 0x002E, nullptr, 0, false, "."},
    {302, 47, Source::Char, 0x002F, nullptr, 0, false, "/"},
    {302, 58, Source::Char, 0x003A, nullptr, 0, false, ":"},
    {302, 60, Source::Empty, 0, nullptr, 1, false, "joiner"},
    {302, 63, Source::Char, 0x061F, nullptr, 0, false, "question mark"},
    {302, 91, Source::Char, 0x005B, nullptr, 0, false, "["},
    {302, 93, Source::Char, 0x005D, nullptr, 0, false, "]"},
    {302, 123, Source::Char, 0x007B, nullptr, 0, false, "{"},
    {302, 125, Source::Char, 0x007D, nullptr, 0, false, "}"},
    {302, 218, Source::Empty, 0, nullptr, 112, false, "gap"},
    // Set 303: strokes, ornaments, digits, honorific formulas.
    {303, 16, Source::Bar, 0, nullptr, 886, false, "stroke 1"},
    {303, 17, Source::Bar, 0, nullptr, 1030, false, "stroke 2"},
    {303, 18, Source::Bar, 0, nullptr, 1174, false, "stroke 3"},
    {303, 19, Source::Bar, 0, nullptr, 1317, false, "stroke 4"},
    {303, 20, Source::Bar, 0, nullptr, 1468, false, "stroke 5"},
    {303, 21, Source::Bar, 0, nullptr, 1605, false, "stroke 6"},
    {303, 22, Source::Bar, 0, nullptr, 1749, false, "stroke 7"},
    {303, 24, Source::Empty, 0, nullptr, 1000, false, "em space"},
    {303, 33, Source::Char, 0x06DE, nullptr, 0, false, "rub el hizb"},
    {303, 34, Source::Char, 0x06E9, nullptr, 0, false, "place of sajdah"},
    {303, 36, Source::Char, 0x00D7, nullptr, 0, false, "multiplication sign"},
    {303, 48, Source::Char, 0x0660, nullptr, 358, false, "digit 0"},
    {303, 49, Source::Char, 0x0661, nullptr, 358, false, "digit 1"},
    {303, 50, Source::Char, 0x0662, nullptr, 358, false, "digit 2"},
    {303, 51, Source::Char, 0x0663, nullptr, 358, false, "digit 3"},
    {303, 52, Source::Char, 0x0664, nullptr, 358, false, "digit 4"},
    {303, 53, Source::Char, 0x0665, nullptr, 358, false, "digit 5"},
    {303, 54, Source::Char, 0x0666, nullptr, 358, false, "digit 6"},
    {303, 55, Source::Char, 0x0667, nullptr, 358, false, "digit 7"},
    {303, 56, Source::Char, 0x0668, nullptr, 358, false, "digit 8"},
    {303, 57, Source::Char, 0x0669, nullptr, 358, false, "digit 9"},
    {303, 226, Source::Text, 0, "رضى الله عنهما", 0, false, "honorific 526"},
    {303, 227, Source::Text, 0, "رضى الله عنهم", 0, false, "honorific 527"},
    {303, 228, Source::Text, 0, "رضى الله عنها", 0, false, "honorific 528"},
    {303, 229, Source::Text, 0, "رضى الله عنه", 0, false, "honorific 529"},
    {303, 230, Source::Char, 0xFDFA, nullptr, 0, false, "eulogy 530"},
    {303, 231, Source::Text, 0, "رضى الله عنهن", 0, false, "honorific 531"},
    {303, 232, Source::Char, 0xFDFD, nullptr, 7999, false, "basmala"},
    {303, 235, Source::Text, 0, "عليهما السلام", 0, false, "honorific 535"},
    {303, 236, Source::Text, 0, "عليه السلام", 0, false, "honorific 536"},
    {303, 237, Source::Text, 0, "عليها السلام", 0, false, "honorific 537"},
    {303, 238, Source::Text, 0, "عليهن السلام", 0, false, "honorific 538"},
    {303, 239, Source::Text, 0, "عليهم السلام", 0, false, "honorific 539"},
    // Set 390: verse marks and medallions, two colour layers each.
    {390, 176, Source::Char, 0x066D, nullptr, 213, false, "star"},
    {390, 177, Source::Char, 0x06DE, nullptr, 570, false, "verse-line separator"},
    {390, 178, Source::Char, 0x06DE, nullptr, 848, false, "verse middle mark"},
    {390, 179, Source::Char, 0xFD3F, nullptr, 848, false, "verse begin mark"},
    {390, 182, Source::Char, 0x06DD, nullptr, 2306, true, "medallion 5"},
    {390, 183, Source::Char, 0x06DD, nullptr, 2135, true, "medallion 4"},
    {390, 184, Source::Char, 0x06DD, nullptr, 1946, true, "medallion 3"},
    {390, 185, Source::Char, 0x06DD, nullptr, 1768, true, "medallion 2"},
    {390, 186, Source::Char, 0x06DD, nullptr, 1588, true, "medallion 1"},
    {390, 187, Source::Char, 0x06DD, nullptr, 1408, true, "medallion 0"},
    {390, 188, Source::Ring, 0, "178", 0, false, "verse middle mark, second layer"},
    {390, 189, Source::Ring, 0, "179", 0, false, "verse begin mark, second layer"},
    {390, 192, Source::Ring, 0, "182", 0, false, "medallion 5, second layer"},
    {390, 193, Source::Ring, 0, "183", 0, false, "medallion 4, second layer"},
    {390, 194, Source::Ring, 0, "184", 0, false, "medallion 3, second layer"},
    {390, 195, Source::Ring, 0, "185", 0, false, "medallion 2, second layer"},
    {390, 196, Source::Ring, 0, "186", 0, false, "medallion 1, second layer"},
    {390, 197, Source::Ring, 0, "187", 0, false, "medallion 0, second layer"},
    {390, 198, Source::Char, 0xFD3E, nullptr, 388, false, "ornate parenthesis"},
    {390, 199, Source::Char, 0xFD3F, nullptr, 388, false, "ornate parenthesis"},
};

// Whole-word glyphs of the chain of narration, by word number. The word drawn
// for number k sits at glyph k + 1 (the tag that draws it adds one), its letter
// bodies in set 204 and its dots in set 205 on top.
struct NarrationWord {
    // Number as the tag gives it, before one is added. It must be unique, since a second word with
    // the same number would replace the first in both sets.
    int number;
    const char* word;
};

// Word 2 therefore fills slot 3 of sets 204 and 205, and word 254 fills slot 255. Numbers skipped
// in the table get no entry in the plan. These slots come from the word number and not from a free
// list, so the order of rows has no effect.
const NarrationWord narrationWords[] = {
    {2, "وخير"},        {3, "ويقول"},      {4, "فأخبر"},     {5, "فسمعتنا"},   {6, "ومن"},        {7, "وبالإسناد"},
    {8, "وجابر"},       {9, "والحجاج"},    {10, "ومع"},      {11, "والصدقة"},  {12, "وسمعته"},    {13, "وسئل"},
    {14, "وأهديت"},     {15, "وإنه"},      {16, "ووجدته"},   {25, "وسألته"},   {26, "وجدت"},      {27, "وخالد"},
    {28, "أن"},         {29, "حدثناهما"},  {30, "وعفان"},    {31, "وإسماعيل"}, {32, "وكذا"},      {33, "أخبرنا"},
    {34, "أخبرنى"},     {35, "ألا"},       {36, "أنبأنا"},   {37, "أو"},       {38, "ثم"},        {39, "حتى"},
    {40, "حدثتنى"},     {41, "قالا"},      {43, "قالت"},     {44, "قالوا"},    {45, "قد"},        {46, "قرأت"},
    {47, "لأن"},        {48, "لأنه"},      {49, "من"},       {50, "واستوصوا"}, {51, "واشتكت"},    {52, "والق"},
    {53, "والقاسم"},    {54, "والناس"},    {55, "وأخبرنا"},  {56, "وأخبرنى"},  {57, "وأرانى"},    {58, "وأن"},
    {59, "وإنما"},      {61, "وبه"},       {63, "وتجدون"},   {64, "على"},      {65, "فأخبرنى"},   {66, "فجاء"},
    {67, "فحمد"},       {68, "فخرجت"},     {69, "فدخل"},     {70, "فذكر"},     {74, "ورووا"},     {75, "حدثنى"},
    {76, "حدثنا"},      {77, "حدثناه"},    {78, "حدثنيه"},   {79, "رواه"},     {81, "زاد"},       {82, "وقال"},
    {84, "سمعت"},       {85, "فذكرته"},    {86, "فزعم"},     {87, "فزعمت"},    {88, "فصدقت"},     {89, "فقال"},
    {90, "فقالت"},      {91, "فقصت"},      {92, "فقصتها"},   {93, "فقصصتها"},  {94, "فقلت"},      {95, "فقمت"},
    {96, "فلقيت"},      {97, "فلقينى"},    {98, "فلما"},     {99, "وجنتان"},   {100, "وحدثتنى"},  {101, "وحدثته"},
    {102, "وحدثنى"},    {103, "وحدثنا"},   {104, "وحدثناه"}, {105, "وحدثنيه"}, {106, "ودخلت"},    {107, "وذكر"},
    {108, "ورواه"},     {109, "وروى"},     {110, "وزاد"},    {111, "وزادنا"},  {112, "وزادنى"},   {113, "وسألت"},
    {114, "وسألنا"},    {115, "وسمعت"},    {116, "وسمى"},    {117, "وصار"},    {118, "وعض"},      {119, "روى"},
    {120, "وعن"},       {121, "وغزوت"},    {122, "وفى"},     {123, "وفيما"},   {124, "قال"},      {125, "وقد"},
    {126, "وقنت"},      {127, "وبإسناده"}, {128, "وبهذا"},   {129, "تابعه"},   {130, "فسألت"},    {131, "فحدثت"},
    {132, "عن"},        {133, "وعنه"},     {138, "وكان"},    {139, "وكانوا"},  {140, "وكنت"},     {145, "ولا"},
    {146, "ولقاب"},     {147, "ولقد"},     {148, "ولكن"},    {149, "ولو"},     {150, "وليأتين"},  {151, "ومما"},
    {152, "ونافع"},     {153, "ويذكر"},    {154, "ويروى"},   {156, "وقالت"},   {159, "سورة"},     {160, "وذكره"},
    {161, "وسفيان"},    {162, "وعمرو"},    {163, "وقتادة"},  {164, "وقرئ"},    {165, "وقيس"},     {166, "وكذلك"},
    {167, "ونهى"},      {168, "ويشهد"},    {169, "ويونس"},   {170, "أبو"},     {171, "أرسله"},    {172, "خالفه"},
    {173, "فأما"},      {174, "فحدثنا"},   {175, "فقد"},     {176, "قرئ"},     {177, "كتب"},      {178, "كذلك"},
    {179, "وابن"},      {180, "والأعمش"},  {181, "والزهرى"}, {182, "والصواب"}, {183, "والعرزمى"}, {184, "وأقول"},
    {185, "وأما"},      {186, "وأيوب"},    {187, "وتابع"},   {188, "وتابعه"},  {189, "وحجاج"},    {190, "وحدث"},
    {191, "وخالفهما"},  {192, "قلت"},      {193, "ويعقوب"},  {194, "ووكيع"},   {195, "وثابت"},    {196, "وإن"},
    {197, "وقرأت"},     {198, "وعبد"},     {199, "ولم"},     {200, "فانطلق"},  {201, "ووافقه"},   {202, "وسلمة"},
    {203, "وصفوان"},    {204, "وإذا"},     {205, "ومنصور"},  {206, "فأتيت"},   {207, "وبهز"},     {208, "قوله"},
    {209, "فدخلت"},     {210, "فذكروا"},   {211, "والعمرى"}, {212, "قرأته"},   {213, "وأحسب"},    {214, "إنما"},
    {215, "ويحيى"},     {216, "وأبو"},     {217, "ومحمد"},   {218, "ورحمة"},   {219, "وسهيل"},    {220, "وحميد"},
    {221, "وحبيب"},     {222, "فبلغ"},     {223, "وخلاس"},   {236, "وأخبرهم"}, {237, "وهشام"},    {238, "ومالك"},
    {245, "والمسعودى"}, {246, "يا"},       {247, "ومؤمل"},   {248, "ويزيد"},   {249, "وقضى"},     {250, "وعباس"},
    {251, "لتأمرن"},    {252, "وحصين"},    {253, "وما"},     {254, "وعطاء"},
};

// Narration words are drawn at twice the type size.
const double narrationScale = 0.5;
// Word numbers whose advance the engine fixes.
const QHash<int, int> narrationWidths = {{5, 1000}, {10, 750}};

// How many forms placeContextual makes: four for Dual (isol, fina, init, medi), two for Right
// (isol, fina), and only isol for None.
enum Joining { Dual, Right, None };

// The name is the stem of the form names: "beh" with Dual gives beh.isol, beh.fina, beh.init and
// beh.medi.
struct Letter {
    const char* name;
    uint codepoint;
    Joining joining;
};

// The order of rows decides the slot numbers, since each new body takes the first free slot. A
// letter inserted in the middle would move those after it.
const Letter letters[] = {
    {"hamza", 0x0621, None},
    {"alef-madda", 0x0622, Right},
    {"alef-hamza", 0x0623, Right},
    {"waw-hamza", 0x0624, Right},
    {"alef-hamza-below", 0x0625, Right},
    {"yeh-hamza", 0x0626, Dual},
    {"alef", 0x0627, Right},
    {"beh", 0x0628, Dual},
    {"teh-marbuta", 0x0629, Right},
    {"teh", 0x062A, Dual},
    {"theh", 0x062B, Dual},
    {"jeem", 0x062C, Dual},
    {"hah", 0x062D, Dual},
    {"khah", 0x062E, Dual},
    {"dal", 0x062F, Right},
    {"thal", 0x0630, Right},
    {"reh", 0x0631, Right},
    {"zain", 0x0632, Right},
    {"seen", 0x0633, Dual},
    {"sheen", 0x0634, Dual},
    {"sad", 0x0635, Dual},
    {"dad", 0x0636, Dual},
    {"tah", 0x0637, Dual},
    {"zah", 0x0638, Dual},
    {"ain", 0x0639, Dual},
    {"ghain", 0x063A, Dual},
    {"feh", 0x0641, Dual},
    {"qaf", 0x0642, Dual},
    {"kaf", 0x0643, Dual},
    {"lam", 0x0644, Dual},
    {"meem", 0x0645, Dual},
    {"noon", 0x0646, Dual},
    {"heh", 0x0647, Dual},
    {"waw", 0x0648, Right},
    {"alef-maksura", 0x0649, Dual},
    {"yeh", 0x064A, Dual},
};

// Placed after everything else, so the slots of the letters above stay put.
const Letter lateLetters[] = {
    {"alef-wasla", 0x0671, Right},
    {"tatweel", 0x0640, None},
};

// Small waw and small yeh follow a word's last letter on the baseline; the font
// draws them low after heh, the letter they mostly follow.
const Letter smallLetters[] = {
    {"small-waw", 0x06E5, None},
    {"small-yeh", 0x06E6, None},
};

// Several letters handled as one unit by placeContextual. The text is UTF-8 and is shaped as a
// whole, whether the font answers with one glyph or with several.
struct Ligature {
    const char* name;
    const char* text;
};

// These go through placeContextual as Right: the alef at the end doesn't join onwards, so there is
// an isolated and a final form but no initial or medial one.
const Ligature ligatures[] = {
    {"lam-alef", "لا"},
    {"lam-alef-hamza", "لأ"},
    {"lam-alef-hamza-below", "لإ"},
    {"lam-alef-madda", "لآ"},
};

// Letters that join a final meem in one calligraphic pair.
const Ligature meemPairs[] = {
    {"beh-meem", "بم"}, {"teh-meem", "تم"},       {"theh-meem", "ثم"}, {"noon-meem", "نم"},
    {"yeh-meem", "يم"}, {"yeh-hamza-meem", "ئم"}, {"kaf-meem", "كم"},  {"lam-meem", "لم"},
};

// The name of God: lam, lam and heh as one glyph.
const Ligature allah = {"allah", "لله"};

// The zero-width joiner makes the letter beside it take its joined form without drawing anything
// itself. It is three bytes in UTF-8, which matters to the byte ranges in placeContextual.
const QChar zwj(0x200D);

// Whether a row of the fixed table owns this slot. Both free lists are filtered through it, so a
// new row in the table takes its slot out of circulation by itself.
bool isFixed(int set, int slot)
{
    for (const FixedSlot& f : fixedSlots)
        if (f.set == set && f.slot == slot)
            return true;
    return false;
}

// Letters need an advance in the engine's tables: set 302 has them from 37, set 303 from 1.
QVector<QPair<int, int>> letterSlots()
{
    // Slots are used up in this order, set 302 before set 303. The first ones are 61, 62 and 64,
    // because 63 is the fixed question mark.
    QVector<QPair<int, int>> found;
    for (int s = 61; s <= 255; ++s)
        if (!isFixed(302, s))
            found.append({302, s});
    // The range 226 to 239 is left out as a block. The fixed table covers most of it, but 233 and
    // 234 have no row there and would otherwise be handed to letters.
    for (int s = 58; s <= 255; ++s)
        if (!isFixed(303, s) && !(s >= 226 && s <= 239))
            found.append({303, s});
    return found;
}

// Marks take no advance, so they use the codes without one.
QVector<int> markSlots()
{
    // With the present table this gives 65 slots: 1 to 4, 21 to 36 and 256 to 300. Slots 5 to 20
    // lie between them and belong to the fixed dots and marks.
    QVector<int> found;
    for (int s = 1; s <= 300; ++s)
        if ((s <= 4 || (s >= 21 && s <= 36) || s >= 256) && !isFixed(302, s))
            found.append(s);
    return found;
}

// Equal outlines up to a translation: gives the shift from a to b.
bool sameShape(const Outline& a, const Outline& b, QPointF* shift)
{
    // An empty outline matches nothing, not even another empty one. The size check also makes it
    // valid to read the first contour of b below.
    if (a.contours.size() != b.contours.size() || a.isEmpty())
        return false;
    // The first start point fixes the only shift that can work, and every other point is then
    // tested against it. Starts at (10, 20) and (15, 20) give (5, 0), and each point of a must
    // land on its partner in b after that move.
    const QPointF d = b.contours[0].start - a.contours[0].start;
    auto near = [&](const QPointF& p, const QPointF& q) {
        return std::fabs(p.x() + d.x() - q.x()) < 1e-6 && std::fabs(p.y() + d.y() - q.y()) < 1e-6;
    };
    // Contours, segments and points are compared in their stored order. The same figure drawn from
    // another start point, or scaled or mirrored, counts as a different shape.
    for (int i = 0; i < a.contours.size(); ++i) {
        const Contour& ca = a.contours[i];
        const Contour& cb = b.contours[i];
        if (!near(ca.start, cb.start) || ca.segments.size() != cb.segments.size())
            return false;
        for (int j = 0; j < ca.segments.size(); ++j) {
            const Segment& sa = ca.segments[j];
            const Segment& sb = cb.segments[j];
            if (sa.type != sb.type || sa.points.size() != sb.points.size())
                return false;
            for (int k = 0; k < sa.points.size(); ++k)
                if (!near(sa.points[k], sb.points[k]))
                    return false;
        }
    }
    *shift = d;
    return true;
}

// Shaped positions and component offsets have y pointing up, outlines have it pointing down. Each
// offset has to change sign once before it is added to an outline.
QPointF yDown(const QPointF& p)
{
    return QPointF(p.x(), -p.y());
}

// Holds the state the placing steps share: the plan so far, the slots still free, and the bodies
// and marks already filed. One object serves one run, because run() uses up the free lists and
// appends to the plan.
class Planner {
public:
    // The font is held by reference and has to outlive the planner.
    explicit Planner(const FontSource& font) : font(font), freeLetters(letterSlots()), freeMarks(markSlots()) {}

    GlyphPlan run()
    {
        // Has to come first. It fills markRefs, without which bodyIndex can't tell a dot from a
        // letter body and markSlot would give the common marks new slots.
        placeFixed();
        // Takes nothing from the free lists, but needs the reference marks to split each word into
        // bodies and dots.
        placeNarrationWords();
        for (const Letter& l : letters)
            placeLetter(l);
        for (const Ligature& l : ligatures)
            placeContextual(QLatin1String(l.name), QString::fromUtf8(l.text), Right);
        for (const Ligature& l : meemPairs)
            placeContextual(QLatin1String(l.name), QString::fromUtf8(l.text), Right);
        placeContextual(QLatin1String(allah.name), QString::fromUtf8(allah.text), None, true);
        // From here on the steps draw on what the letters have left. The shadda pairs take their
        // mark slots after the marks met in letters and ligatures, and before the extra marks.
        placeShaddaPairs();
        for (const Letter& l : lateLetters)
            placeLetter(l);
        for (const Letter& l : smallLetters)
            placeSmallLetter(l);
        placeTatweelAlef();
        placeExtraMarks();
        placeMarkedAllah();
        return plan;
    }

private:
    // Read only. Everything the planner makes goes into the plan.
    const FontSource& font;
    GlyphPlan plan;
    QVector<QPair<int, int>> freeLetters;
    QVector<int> freeMarks;
    // Lets forms with an identical body share one slot. The key is the text placeForm builds from
    // body glyph numbers and their positions.
    QHash<QString, QPair<int, int>> bodySlots; // body key -> (set, slot)
    // Dots and marks are stored centred on their origin, so that the layout's
    // scaling of a mark shrinks it in place; drawing one adds its centre back.
    struct MarkRef {
        // Slot in set 302. The numbers 5 to 20 are the fixed marks, others were taken from the
        // free list by markSlot.
        int slot;
        Outline shape; // as the font has it
        // Centre of the ink in the font's own coordinates. The stored glyph is the shape moved by
        // minus this, so adding it back restores the font's placement.
        QPointF centre;
    };
    QVector<MarkRef> markRefs;
    // The shift is the complete one, stored centre plus any offset between the two shapes, so a
    // hit needs no further sum.
    QHash<unsigned, QPair<int, QPointF>> markCache; // font glyph -> (slot, shift)

    // The letter body of a composite: its first part that is not one of the
    // fixed dots and marks (the font does not always list the body first).
    int bodyIndex(const QVector<Component>& parts) const
    {
        // Only reference marks in slots 5 to 20 count here. Marks that markSlot files later are in
        // markRefs too, but are passed over, so the answer for a composite doesn't depend on which
        // letters were placed before it.
        for (int i = 0; i < parts.size(); ++i) {
            const Outline shape = font.outline(parts[i].glyph);
            bool mark = false;
            QPointF shift;
            for (const MarkRef& r : markRefs)
                mark = mark || (r.slot >= 5 && r.slot <= 20 && sameShape(r.shape, shape, &shift));
            if (!mark)
                return i;
        }
        // Reached when every part is a known mark, or there are no parts. The first part is then
        // taken as the body, so a composite made of marks alone still has one.
        return 0;
    }

    // The one place where glyphs enter the plan. It doesn't look whether the slot is taken: a
    // second call with the same set and slot replaces the entry.
    void put(int set, int slot, const QString& name, const Outline& outline, double advance)
    {
        GlyphEntry e;
        e.set = set;
        e.slot = slot;
        e.name = name;
        // The outline is stored as overlapFree returns it, and the call fills in the entry's
        // merged flag on the way.
        e.outline = overlapFree(outline, &e.merged);
        e.advance = advance;
        plan.sets[set][slot] = e;
    }

    // Fits an outline of natural advance a into the width w (0 keeps it), ink
    // that overhangs the advance included.
    static Outline fit(const Outline& o, double a, int w, bool stretch, double* advance)
    {
        // Without a target width, or without a natural advance to scale from, the outline stays as
        // it is. Width 0 with advance 500 reports 500; width 300 with advance 0 reports 300.
        if (w <= 0 || a <= 0) {
            *advance = w > 0 ? w : a;
            return o;
        }
        *advance = w;
        // An empty outline is treated as a flat strip as long as its advance, which gives the sums
        // below a defined extent.
        const QRectF ink = o.isEmpty() ? QRectF(0, 0, a, 0) : o.bounds();
        // The extent to fit runs from the origin or the ink's left edge, whichever is further
        // left, to the advance or the ink's right edge, whichever is further right. With advance
        // 600 and ink from -20 to 640, left is -20 and span is 660.
        const double left = qMin(0.0, ink.left());
        const double span = qMax(a, ink.right()) - left;
        // Only the width changes here, in either direction, and the height stays. The shift brings
        // the left edge to 0: with the numbers above and a width of 330 the factor is 0.5 and the
        // shift 10, so -20 lands on 0.
        if (stretch)
            return o.transformed(w / span, 1, -left * w / span, 0);
        // Too wide, so both axes shrink by the same factor. There is no vertical shift, which
        // keeps the baseline at 0.
        if (span > w)
            return o.transformed(w / span, w / span, -left * w / span, 0);
        // Narrow enough, so the outline keeps its size and the spare room is split on both sides.
        // A digit of advance 300 without overhang moves by 29 in a width of 358.
        return o.transformed(1, 1, (w - span) / 2 - left, 0);
    }

    // A shaped phrase as one outline, with its advance. With dotsOnly, the dots
    // and marks go there and only the letter bodies into the result.
    Outline phrase(const QString& text, double* advance, Outline* dotsOnly = nullptr)
    {
        // Both outlines are built in the same coordinates, so the dots fall on their letters when
        // the two are drawn at one origin.
        Outline all;
        double x = 0;
        // Each glyph's position already holds its place in the line. The running x only adds up
        // the advances for the caller and doesn't place anything.
        for (const PlacedGlyph& g : font.shape(text)) {
            const QPointF at = yDown(g.position);
            // Composites are taken apart only when the dots are wanted separately. Otherwise the
            // whole glyph goes into the result in one piece.
            const QVector<Component> parts = dotsOnly ? font.components(g.glyph) : QVector<Component>();
            if (!parts.isEmpty()) {
                const int body = bodyIndex(parts);
                for (int i = 0; i < parts.size(); ++i) {
                    const Outline part =
                        font.outline(parts[i].glyph)
                            .transformed(1, 1, at.x() + parts[i].offset.x(), at.y() - parts[i].offset.y());
                    (i == body ? all : *dotsOnly).append(part);
                }
            } else if (dotsOnly && g.advance == 0) {
                // A zero advance marks a glyph that hangs on another one, so it goes with the
                // dots. This only covers glyphs that are not composites; those were split above.
                dotsOnly->append(font.outline(g.glyph).transformed(1, 1, at.x(), at.y()));
            } else {
                all.append(font.outline(g.glyph).transformed(1, 1, at.x(), at.y()));
            }
            x += g.advance;
        }
        *advance = x;
        return all;
    }

    void placeFixed()
    {
        // Rows are worked through in table order, and a Ring needs that: the slot it surrounds
        // must stand in an earlier row, as 178 stands before 188.
        for (const FixedSlot& f : fixedSlots) {
            Outline o;
            double natural = 0;
            switch (f.source) {
            case Source::Char: {
                const unsigned g = font.glyphForChar(f.codepoint);
                // A missing glyph leaves the slot empty and reserved. The continue goes on with
                // the next row, so a missing dot or mark is also absent from markRefs.
                if (g == 0) {
                    plan.problems << QStringLiteral("no glyph for U+%1 (%2)")
                                         .arg(f.codepoint, 4, 16, QLatin1Char('0'))
                                         .arg(QLatin1String(f.role));
                    continue;
                }
                o = font.outline(g);
                natural = font.advance(g);
                break;
            }
            case Source::Name: {
                const unsigned g = font.glyphByName(f.text);
                if (g == 0) {
                    plan.problems << QStringLiteral("no glyph named %1").arg(QLatin1String(f.text));
                    continue;
                }
                // No advance is read for named glyphs. The named rows are the dots in slots 5 to
                // 7, which are stored with advance 0 further down anyway.
                o = font.outline(g);
                break;
            }
            case Source::Text:
                o = phrase(QString::fromUtf8(f.text), &natural);
                break;
            case Source::Bar: {
                // As thick as the font's own kashida, on the baseline.
                QRectF t = font.outline(font.glyphForChar(0x0640)).bounds();
                // When the kashida has no height to copy, the bar becomes 90 units thick. With y
                // pointing down, a top of -90 sets it on the baseline.
                if (t.height() <= 0)
                    t = QRectF(0, -90, 1, 90);
                QPainterPath bar;
                bar.addRect(QRectF(0, t.top(), f.width, t.height()));
                o = Outline::fromPath(bar);
                natural = f.width;
                break;
            }
            // The outline stays empty and the width of the row becomes the advance, so the slot
            // moves the pen and draws nothing.
            case Source::Empty:
                natural = f.width;
                break;
            case Source::Ring: {
                // The inner glyph is read back from the plan after it was fitted, so the ring
                // follows its final size. The text of the row is the slot number in decimal.
                const GlyphEntry inner = plan.sets[f.set].value(QString::fromLatin1(f.text).toInt());
                const QRectF b = inner.outline.bounds();
                // The hole runs the other way round, so both fill rules leave it open.
                QPainterPath outer, hole;
                // Both ellipses are inscribed in the inner glyph's bounds, grown by 45 and by 25
                // units. For bounds 800 wide they measure 890 and 850 across, which leaves a band
                // 20 units thick at the sides.
                outer.addEllipse(b.adjusted(-45, -45, 45, 45));
                hole.addEllipse(b.adjusted(-25, -25, 25, 25));
                o = Outline::fromPath(outer);
                o.append(Outline::fromPath(hole.toReversed()));
                // Taking over the inner advance gives the two colour layers the same width, so
                // they stay on top of each other.
                natural = inner.advance;
                break;
            }
            }
            double advance = natural;
            // Slots 5 to 20 are marks: they are centred and given no advance, and the width of the
            // row plays no part.
            if (f.set == 302 && f.slot >= 5 && f.slot <= 20) {
                const QPointF c = o.bounds().center();
                put(f.set, f.slot, QString::fromUtf8(f.role), o.transformed(1, 1, -c.x(), -c.y()), 0);
                // The reference keeps the outline where the font has it, not the centred one.
                // markSlot measures its shift against this position and adds the centre to it, so
                // the two belong together.
                markRefs.append(MarkRef{f.slot, o, c});
                plan.markCentres.insert(f.slot, c);
                continue;
            }
            // A ring is left unfitted, since it is already built around a fitted glyph and moving
            // it would take it off its centre.
            const Outline fitted = f.source == Source::Ring ? o : fit(o, natural, f.width, f.stretch, &advance);
            put(f.set, f.slot, QString::fromUtf8(f.role), fitted, advance);
        }
    }

    void placeNarrationWords()
    {
        // Each word gives two entries with the same slot number, one per layer, even when it has
        // no dots and the second is empty.
        for (const NarrationWord& w : narrationWords) {
            double natural = 0;
            Outline dots;
            const Outline bodies = phrase(QString::fromUtf8(w.word), &natural, &dots);
            const double a = natural * narrationScale;
            const int fixed = narrationWidths.value(w.number, 0);
            double advance = a, sx = narrationScale, dx = 0;
            // For a fixed width of 1000, a natural advance of 2400 gives 1200 after halving, so
            // the scale becomes 0.5 * 1000 / 1200, about 0.417. A natural advance of 1600 gives
            // 800, so the word keeps its scale and moves right by 100.
            if (fixed > 0) {
                if (a > fixed)
                    sx *= fixed / a;
                else
                    dx = (fixed - a) / 2;
                advance = fixed;
            }
            const QString name = QString::fromUtf8(w.word);
            // Bodies and dots must get the same scale, shift and advance, or the dots would leave
            // their letters.
            put(204, w.number + 1, name, bodies.transformed(sx, sx, dx, 0), advance);
            put(205, w.number + 1, name, dots.transformed(sx, sx, dx, 0), advance);
        }
    }

    // The marks of a text shaped on a tatweel, from the tatweel's origin (y down).
    Outline marksOnTatweel(const QString& marks)
    {
        Outline out;
        const QVector<PlacedGlyph> shaped = font.shape(QString(QChar(0x0640)) + marks);
        const unsigned tatweel = font.glyphForChar(0x0640);
        // The tatweel is looked for in a pass of its own, because right-to-left shaping can list
        // the marks before the glyph they sit on.
        QPointF base;
        for (const PlacedGlyph& g : shaped)
            if (g.advance > 0 || g.glyph == tatweel)
                base = g.position;
        for (const PlacedGlyph& g : shaped) {
            if (g.advance > 0 || g.glyph == tatweel)
                continue;
            // Subtracting the tatweel's position makes results for different marks comparable,
            // wherever the shaper put the tatweel in the line.
            const QPointF at = yDown(g.position - base);
            out.append(font.outline(g.glyph).transformed(1, 1, at.x(), at.y()));
        }
        return out;
    }

    // A shadda with its vowel, as one mark placed where the shadda alone goes.
    void placeShaddaPairs()
    {
        // Centre of a lone shadda on a tatweel. All pairs are measured from this point.
        const QPointF shadda = marksOnTatweel(QString(QChar(0x0651))).bounds().center();
        const struct {
            // The name doubles as the key under which the plan's shaddaPairs gives the slot.
            const char* name;
            uint vowel;
        } pairs[] = {{"shadd/e", 0x064E},
                     {"shadd/i", 0x0650},
                     {"shadd/o", 0x064F},
                     {"shadd/en", 0x064B},
                     {"shadd/in", 0x064D},
                     {"shadd/on", 0x064C},
                     // the open tanween above, as the font sets them with a shadda
                     {"shadd/mark-065e", 0x065E},
                     {"shadd/mark-0657", 0x0657}};
        for (const auto& p : pairs) {
            // Shadda and vowel are shaped together, so the font decides how they stack. Their two
            // positions can differ from those each has when alone.
            const Outline both = marksOnTatweel(QString(QChar(0x0651)) + QChar(p.vowel));
            if (both.isEmpty() || freeMarks.isEmpty()) {
                plan.problems << QStringLiteral("no glyph for %1").arg(QLatin1String(p.name));
                continue;
            }
            const int slot = freeMarks.takeFirst();
            // The pair's origin is the centre of the lone shadda, not the centre of the pair.
            // Drawn at a shadda's position, the pair therefore needs no correction. It isn't added
            // to markRefs, so markSlot never offers a pair for a single mark.
            put(302, slot, QLatin1String(p.name), both.transformed(1, 1, -shadda.x(), -shadda.y()), 0);
            plan.shaddaPairs.insert(QLatin1String(p.name), slot);
        }
    }

    // The mark slot that holds a font glyph's shape, and the shift to draw it with.
    bool markSlot(unsigned glyph, int* slot, QPointF* shift)
    {
        // A glyph seen before gives the same answer at once, without comparing outlines.
        auto cached = markCache.constFind(glyph);
        if (cached != markCache.constEnd()) {
            *slot = cached->first;
            *shift = cached->second;
            return true;
        }
        const Outline shape = font.outline(glyph);
        // Fonts can hold one mark under several glyph numbers or at another offset, so shapes are
        // compared and not numbers. A reference dot centred at (100, -50), found again 30 units
        // further right, gives the shift (130, -50) and needs no new slot.
        for (const MarkRef& r : markRefs) {
            if (sameShape(r.shape, shape, shift)) {
                *slot = r.slot;
                *shift += r.centre;
                markCache.insert(glyph, {*slot, *shift});
                return true;
            }
        }
        // Nothing has been filed yet at this point, so a failure leaves the references and the
        // cache as they were. The caller then goes on without this mark.
        if (freeMarks.isEmpty()) {
            plan.problems << QStringLiteral("no free mark slot for %1").arg(font.glyphName(glyph));
            return false;
        }
        *slot = freeMarks.takeFirst();
        *shift = shape.bounds().center();
        // A new mark is stored like the fixed ones, centred and without advance, and becomes a
        // reference itself. The next glyph of the same shape is then matched to it.
        put(302, *slot, font.glyphName(glyph), shape.transformed(1, 1, -shift->x(), -shift->y()), 0);
        markRefs.append(MarkRef{*slot, shape, *shift});
        plan.markCentres.insert(*slot, *shift);
        markCache.insert(glyph, {*slot, *shift});
        return true;
    }

    // Splits the glyphs of one form into its body and its marks and files them.
    void placeForm(const QString& name, const QString& text, const QString& core, const QString& formName,
                   QVector<PlacedGlyph> glyphs, bool marksInBody)
    {
        // Happens when the shaper returns no visible glyph for the text. The form is then left out
        // of the plan's letters.
        if (glyphs.isEmpty()) {
            plan.problems << QStringLiteral("%1 shapes to nothing").arg(name);
            return;
        }
        // Everything is measured from the first glyph, so the body doesn't depend on what stood
        // beside it in the shaped text, such as a joiner or a heh.
        const QPointF origin = glyphs.first().position;
        LetterForm form;
        form.name = name;
        form.text = text;
        form.core = core;
        form.form = formName;
        Outline body;
        QString key;
        double advance = 0;
        // Clusters number the letters in reading order.
        QList<unsigned> clusters;
        // Cluster values are byte offsets into the shaped text and have gaps. Sorted, their places
        // number the letters: clusters 3 and 5 become letters 0 and 1, whichever the shaper listed
        // first.
        for (const PlacedGlyph& g : glyphs)
            if (!clusters.contains(g.cluster))
                clusters.append(g.cluster);
        std::sort(clusters.begin(), clusters.end());
        for (PlacedGlyph& g : glyphs) {
            g.position -= origin;
            const int letter = clusters.indexOf(g.cluster);
            const QPointF at = yDown(g.position);
            // With more than one glyph, one without an advance is a mark on a neighbour. A lone
            // glyph is taken as the body even without an advance, so that the form has something
            // to draw.
            if (g.advance == 0 && glyphs.size() > 1 && !marksInBody) {
                // A mark glyph of its own.
                int slot;
                QPointF shift;
                // When the mark slots have run out, the form is still filed, without this mark.
                // markSlot has noted the problem.
                if (markSlot(g.glyph, &slot, &shift))
                    form.marks.append(MarkUse{302, slot, at + shift, letter});
                continue;
            }
            const QVector<Component> parts = marksInBody ? QVector<Component>() : font.components(g.glyph);
            // -1 stands for a glyph that is no composite. It is then the body as a whole, and the
            // loop over the parts below has nothing to do.
            const int bodyPart = parts.isEmpty() ? -1 : bodyIndex(parts);
            const unsigned bodyGlyph = parts.isEmpty() ? g.glyph : parts[bodyPart].glyph;
            const QPointF bodyAt = parts.isEmpty() ? at : at + yDown(parts[bodyPart].offset);
            body.append(font.outline(bodyGlyph).transformed(1, 1, bodyAt.x(), bodyAt.y()));
            // Only the body goes into the key. Two composites that differ in nothing but their
            // dots therefore get the same key and one slot, and each keeps its own list of marks.
            key += QStringLiteral("%1@%2,%3;").arg(bodyGlyph).arg(bodyAt.x()).arg(bodyAt.y());
            advance += g.advance;
            for (int i = 0; i < parts.size(); ++i) {
                if (i == bodyPart)
                    continue;
                int slot;
                QPointF shift;
                // The mark's place is the sum of three steps: the glyph in the form, the part in
                // the glyph, and the centre of the mark's ink.
                if (markSlot(parts[i].glyph, &slot, &shift))
                    form.marks.append(MarkUse{302, slot, at + yDown(parts[i].offset) + shift, letter});
            }
        }
        // Positions in this copy are already relative to the first glyph, with y still pointing
        // up.
        form.fontGlyphs = glyphs;
        form.advance = advance;
        auto known = bodySlots.constFind(key);
        // A known body uses up no slot and isn't stored again. The slot keeps the name and advance
        // of the form that claimed it first, while this form records its own advance.
        if (known != bodySlots.constEnd()) {
            form.set = known->first;
            form.slot = known->second;
        } else {
            // The return comes before the form is appended, so every form in the plan's letters
            // has a real slot. Marks filed for it above stay in the plan.
            if (freeLetters.isEmpty()) {
                plan.problems << QStringLiteral("no free letter slot for %1").arg(name);
                return;
            }
            const QPair<int, int> s = freeLetters.takeFirst();
            form.set = s.first;
            form.slot = s.second;
            bodySlots.insert(key, s);
            put(s.first, s.second, name, body, advance);
        }
        plan.letters.append(form);
    }

    // The glyphs made from the UTF-8 bytes [from, from + length) of the input.
    // The joiners merge into the letter's cluster; their glyphs draw nothing.
    QVector<PlacedGlyph> glyphsOf(const QVector<PlacedGlyph>& shaped, int from, int length) const
    {
        QVector<PlacedGlyph> out;
        // Clusters count UTF-8 bytes: for a beh after a joiner the range is 3 to 4, which shuts
        // out a glyph whose cluster starts at the joiner's byte 0. The outline test drops whatever
        // draws nothing inside the range.
        for (const PlacedGlyph& g : shaped)
            if (int(g.cluster) >= from && int(g.cluster) < from + length && !font.outline(g.glyph).isEmpty())
                out.append(g);
        return out;
    }

    // Each joining form is shaped between zero-width joiners. With marksInBody the
    // font's marks stay part of the glyph (the name of God carries its shadda and alef).
    void placeContextual(const QString& name, const QString& core, Joining joining, bool marksInBody = false)
    {
        // Lengths are taken in UTF-8 bytes and not in QChars, to match the clusters. A single
        // Arabic letter counts 2 and the joiner 3.
        const int coreBytes = core.toUtf8().size();
        const int zwjBytes = QString(zwj).toUtf8().size();
        struct Form {
            const char* suffix;
            QString text;
            int start;
        };
        // For beh the texts and starts are: alone at 0, after a joiner at 3, before a joiner at 0,
        // and between two joiners at 3. The order of the list is also the order in which new
        // bodies take their slots.
        QVector<Form> forms = {{"isol", core, 0}};
        if (joining != None)
            forms.append({"fina", QString(zwj) + core, zwjBytes});
        if (joining == Dual) {
            forms.append({"init", core + zwj, 0});
            forms.append({"medi", QString(zwj) + core + zwj, zwjBytes});
        }
        for (const Form& f : forms)
            placeForm(name + QLatin1Char('.') + QLatin1String(f.suffix), f.text, core, QLatin1String(f.suffix),
                      glyphsOf(font.shape(f.text), f.start, coreBytes), marksInBody);
    }

    // The name of God under the shadda and vowel of a vocalised text: the font
    // draws the bodies in other forms than bare (where its own shadda and alef
    // are part of the glyph), and the marks apart. The bodies alone.
    void placeMarkedAllah()
    {
        const QString core = QString::fromUtf8(allah.text);
        // left(2) is the two lams, so the shadda and fatha sit on the second lam, before the heh.
        const QString marked = core.left(2) + QChar(0x0651) + QChar(0x064E) + core.mid(2);
        QVector<PlacedGlyph> bodies;
        for (const PlacedGlyph& g : glyphsOf(font.shape(marked), 0, marked.toUtf8().size()))
            if (g.advance > 0)
                bodies.append(g);
        placeForm(QLatin1String(allah.name) + QStringLiteral("-marked.isol"), core, core, QStringLiteral("isol"),
                  bodies, true);
    }

    // Shaped after a heh, but only the bytes after it, 2 and 3, are kept. The form holds the small
    // letter's glyph alone, while its text records the heh it was shaped with.
    void placeSmallLetter(const Letter& l)
    {
        if (font.glyphForChar(l.codepoint) == 0) {
            plan.problems << QStringLiteral("no glyph for the letter %1").arg(QLatin1String(l.name));
            return;
        }
        const QString heh(QChar(0x0647));
        const QString core(QChar(l.codepoint));
        const QString text = heh + core;
        placeForm(QLatin1String(l.name) + QStringLiteral(".isol"), text, core, QStringLiteral("isol"),
                  glyphsOf(font.shape(text), heh.toUtf8().size(), core.toUtf8().size()), false);
    }

    // Each extra mark as the font draws it on a beh; its side (above or below)
    // from where the font's own attachment puts its ink.
    void placeExtraMarks()
    {
        // Beh serves as carrier only for finding the side. The stored shape comes from the
        // character's own glyph.
        const QString beh(QChar(0x0628));
        for (uint c : extraMarkCharacters()) {
            const unsigned g = font.glyphForChar(c);
            if (g == 0) {
                plan.problems << QStringLiteral("no glyph for U+%1").arg(c, 4, 16, QLatin1Char('0'));
                continue;
            }
            int slot;
            QPointF shift;
            // A character whose shape is already filed gets the existing slot, so two characters
            // can share one.
            if (!markSlot(g, &slot, &shift))
                continue;
            bool below = false;
            // The beh has cluster 0, so a cluster above 0 belongs to the mark. Its position has y
            // up and its ink centre y down, so the difference is the height of the ink over the
            // baseline: position 0 with ink centred at 200 gives -200, which is below; ink centred
            // at -700 gives 700, above.
            for (const PlacedGlyph& p : font.shape(beh + QChar(c), true))
                if (p.cluster > 0 && !font.outline(p.glyph).isEmpty())
                    below = p.position.y() - font.outline(p.glyph).bounds().center().y() < 0;
            plan.extraMarks.insert(c, slot);
            plan.extraMarkBelow.insert(c, below);
        }
    }

    // Tatweel and superscript alef as the font draws them: one glyph.
    void placeTatweelAlef()
    {
        // The alef stays part of the body, so the pair takes one letter slot and has no marks of
        // its own.
        const QString text = QString(QChar(0x0640)) + QChar(0x0670);
        placeForm(QStringLiteral("tatweel-alef.isol"), text, text, QStringLiteral("isol"),
                  glyphsOf(font.shape(text), 0, text.toUtf8().size()), true);
    }

    void placeLetter(const Letter& l)
    {
        // Checked before shaping, so a letter the font lacks gives one problem and none of its
        // forms is tried.
        if (font.glyphForChar(l.codepoint) == 0) {
            plan.problems << QStringLiteral("no glyph for the letter %1").arg(QLatin1String(l.name));
            return;
        }
        placeContextual(QLatin1String(l.name), QString(QChar(l.codepoint)), l.joining);
    }
};

} // namespace

// The order of the list decides which free slots the marks get, so new ones belong at the end. The
// vector is built once and shared by all callers.
const QVector<uint>& extraMarkCharacters()
{
    static const QVector<uint> marks = {0x0657, 0x065C, 0x065E, 0x06D6, 0x06D7, 0x06D8, 0x06D9,
                                        0x06DA, 0x06DB, 0x06DC, 0x06DF, 0x06E0, 0x06E2, 0x06E3,
                                        0x06E4, 0x06E7, 0x06E8, 0x06EA, 0x06EB, 0x06EC, 0x06ED};
    return marks;
}

// True for the three sets listed. The narration sets 204 and 205, which are numbered by word, get
// false.
bool setHasMap(int id)
{
    return id == 302 || id == 303 || id == 390;
}

GlyphSetData GlyphPlan::setData(int id) const
{
    // Only the outlines are carried over; names and advances stay in the plan. An id the plan
    // doesn't hold gives a set without glyphs, not an error.
    GlyphSetData data;
    data.id = id;
    data.withMap = setHasMap(id);
    for (const GlyphEntry& e : sets.value(id))
        data.glyphs.insert(e.slot, e.outline);
    return data;
}

// The planner lives only for this call and the finished plan is returned by value. A font that
// lacks glyphs still yields a plan, so a caller has to read its problems to know whether it is
// complete.
GlyphPlan buildGlyphPlan(const FontSource& font)
{
    return Planner(font).run();
}

} // namespace shaperdata

/*
 * Finds the single glyph that draws a whole narration word. A fixed table lists glyph numbers with
 * their spellings, buildNarrationWords turns it round into the narrationWords map keyed by
 * spelling, and narrationWordIndex reads that map. The map is the state the two methods share, so
 * it has to be filled before the first lookup; while it is empty a lookup gives -1.
 */
#include "shaper/renderer/zomelprocessor.h"

// The transmission words that set 204 holds as whole-word glyphs, by glyph number.
namespace {
// One row of the table: the glyph number first, then the spelling it draws. The map runs the other
// way, from spelling to number, so the order of the two fields matters to the brace initialisers
// below and not to the lookup.
struct NarrationWord {
    // A glyph number, not a row position: the numbers have gaps, so 38 stands in the 29th row.
    // They run from 2 to 254, which leaves -1 free as the answer for no match.
    int glyph;
    // The bare spelling without vowel marks, used as the key. A leading waw makes another word:
    // حدثنا is 76 and وحدثنا is 103. Some spellings end in alef maqsura, as in حدثنى, so the same
    // word written with a final yeh would need a row of its own.
    QString word;
};
} // namespace

// Goes through the table once and enters each word with its number. A second call puts in the same
// pairs again, since insert replaces the value of a key that is already there. For the same reason
// a spelling listed twice would silently keep the later number, so a new row needs a spelling that
// is not in the table yet.
void ZomelProcessor::buildNarrationWords()
{
    // Static, so the rows are set up on the first call and stay until the program ends.
    // QStringLiteral puts the characters into the program's data at build time, and the map's keys
    // share them instead of holding copies. The Arabic stands directly in the source, so the file
    // must be saved in the encoding the compiler reads, or the keys would no longer equal the
    // words looked up.
    static const NarrationWord table[] = {
        {2, QStringLiteral("وخير")},        {3, QStringLiteral("ويقول")},      {4, QStringLiteral("فأخبر")},
        {5, QStringLiteral("فسمعتنا")},     {6, QStringLiteral("ومن")},        {7, QStringLiteral("وبالإسناد")},
        {8, QStringLiteral("وجابر")},       {9, QStringLiteral("والحجاج")},    {10, QStringLiteral("ومع")},
        {11, QStringLiteral("والصدقة")},    {12, QStringLiteral("وسمعته")},    {13, QStringLiteral("وسئل")},
        {14, QStringLiteral("وأهديت")},     {15, QStringLiteral("وإنه")},      {16, QStringLiteral("ووجدته")},
        {25, QStringLiteral("وسألته")},     {26, QStringLiteral("وجدت")},      {27, QStringLiteral("وخالد")},
        {28, QStringLiteral("أن")},         {29, QStringLiteral("حدثناهما")},  {30, QStringLiteral("وعفان")},
        {31, QStringLiteral("وإسماعيل")},   {32, QStringLiteral("وكذا")},      {33, QStringLiteral("أخبرنا")},
        {34, QStringLiteral("أخبرنى")},     {35, QStringLiteral("ألا")},       {36, QStringLiteral("أنبأنا")},
        {37, QStringLiteral("أو")},         {38, QStringLiteral("ثم")},        {39, QStringLiteral("حتى")},
        {40, QStringLiteral("حدثتنى")},     {41, QStringLiteral("قالا")},      {43, QStringLiteral("قالت")},
        {44, QStringLiteral("قالوا")},      {45, QStringLiteral("قد")},        {46, QStringLiteral("قرأت")},
        {47, QStringLiteral("لأن")},        {48, QStringLiteral("لأنه")},      {49, QStringLiteral("من")},
        {50, QStringLiteral("واستوصوا")},   {51, QStringLiteral("واشتكت")},    {52, QStringLiteral("والق")},
        {53, QStringLiteral("والقاسم")},    {54, QStringLiteral("والناس")},    {55, QStringLiteral("وأخبرنا")},
        {56, QStringLiteral("وأخبرنى")},    {57, QStringLiteral("وأرانى")},    {58, QStringLiteral("وأن")},
        {59, QStringLiteral("وإنما")},      {61, QStringLiteral("وبه")},       {63, QStringLiteral("وتجدون")},
        {64, QStringLiteral("على")},        {65, QStringLiteral("فأخبرنى")},   {66, QStringLiteral("فجاء")},
        {67, QStringLiteral("فحمد")},       {68, QStringLiteral("فخرجت")},     {69, QStringLiteral("فدخل")},
        {70, QStringLiteral("فذكر")},       {74, QStringLiteral("ورووا")},     {75, QStringLiteral("حدثنى")},
        {76, QStringLiteral("حدثنا")},      {77, QStringLiteral("حدثناه")},    {78, QStringLiteral("حدثنيه")},
        {79, QStringLiteral("رواه")},       {81, QStringLiteral("زاد")},       {82, QStringLiteral("وقال")},
        {84, QStringLiteral("سمعت")},       {85, QStringLiteral("فذكرته")},    {86, QStringLiteral("فزعم")},
        {87, QStringLiteral("فزعمت")},      {88, QStringLiteral("فصدقت")},     {89, QStringLiteral("فقال")},
        {90, QStringLiteral("فقالت")},      {91, QStringLiteral("فقصت")},      {92, QStringLiteral("فقصتها")},
        {93, QStringLiteral("فقصصتها")},    {94, QStringLiteral("فقلت")},      {95, QStringLiteral("فقمت")},
        {96, QStringLiteral("فلقيت")},      {97, QStringLiteral("فلقينى")},    {98, QStringLiteral("فلما")},
        {99, QStringLiteral("وجنتان")},     {100, QStringLiteral("وحدثتنى")},  {101, QStringLiteral("وحدثته")},
        {102, QStringLiteral("وحدثنى")},    {103, QStringLiteral("وحدثنا")},   {104, QStringLiteral("وحدثناه")},
        {105, QStringLiteral("وحدثنيه")},   {106, QStringLiteral("ودخلت")},    {107, QStringLiteral("وذكر")},
        {108, QStringLiteral("ورواه")},     {109, QStringLiteral("وروى")},     {110, QStringLiteral("وزاد")},
        {111, QStringLiteral("وزادنا")},    {112, QStringLiteral("وزادنى")},   {113, QStringLiteral("وسألت")},
        {114, QStringLiteral("وسألنا")},    {115, QStringLiteral("وسمعت")},    {116, QStringLiteral("وسمى")},
        {117, QStringLiteral("وصار")},      {118, QStringLiteral("وعض")},      {119, QStringLiteral("روى")},
        {120, QStringLiteral("وعن")},       {121, QStringLiteral("وغزوت")},    {122, QStringLiteral("وفى")},
        {123, QStringLiteral("وفيما")},     {124, QStringLiteral("قال")},      {125, QStringLiteral("وقد")},
        {126, QStringLiteral("وقنت")},      {127, QStringLiteral("وبإسناده")}, {128, QStringLiteral("وبهذا")},
        {129, QStringLiteral("تابعه")},     {130, QStringLiteral("فسألت")},    {131, QStringLiteral("فحدثت")},
        {132, QStringLiteral("عن")},        {133, QStringLiteral("وعنه")},     {138, QStringLiteral("وكان")},
        {139, QStringLiteral("وكانوا")},    {140, QStringLiteral("وكنت")},     {145, QStringLiteral("ولا")},
        {146, QStringLiteral("ولقاب")},     {147, QStringLiteral("ولقد")},     {148, QStringLiteral("ولكن")},
        {149, QStringLiteral("ولو")},       {150, QStringLiteral("وليأتين")},  {151, QStringLiteral("ومما")},
        {152, QStringLiteral("ونافع")},     {153, QStringLiteral("ويذكر")},    {154, QStringLiteral("ويروى")},
        {156, QStringLiteral("وقالت")},     {159, QStringLiteral("سورة")},     {160, QStringLiteral("وذكره")},
        {161, QStringLiteral("وسفيان")},    {162, QStringLiteral("وعمرو")},    {163, QStringLiteral("وقتادة")},
        {164, QStringLiteral("وقرئ")},      {165, QStringLiteral("وقيس")},     {166, QStringLiteral("وكذلك")},
        {167, QStringLiteral("ونهى")},      {168, QStringLiteral("ويشهد")},    {169, QStringLiteral("ويونس")},
        {170, QStringLiteral("أبو")},       {171, QStringLiteral("أرسله")},    {172, QStringLiteral("خالفه")},
        {173, QStringLiteral("فأما")},      {174, QStringLiteral("فحدثنا")},   {175, QStringLiteral("فقد")},
        {176, QStringLiteral("قرئ")},       {177, QStringLiteral("كتب")},      {178, QStringLiteral("كذلك")},
        {179, QStringLiteral("وابن")},      {180, QStringLiteral("والأعمش")},  {181, QStringLiteral("والزهرى")},
        {182, QStringLiteral("والصواب")},   {183, QStringLiteral("والعرزمى")}, {184, QStringLiteral("وأقول")},
        {185, QStringLiteral("وأما")},      {186, QStringLiteral("وأيوب")},    {187, QStringLiteral("وتابع")},
        {188, QStringLiteral("وتابعه")},    {189, QStringLiteral("وحجاج")},    {190, QStringLiteral("وحدث")},
        {191, QStringLiteral("وخالفهما")},  {192, QStringLiteral("قلت")},      {193, QStringLiteral("ويعقوب")},
        {194, QStringLiteral("ووكيع")},     {195, QStringLiteral("وثابت")},    {196, QStringLiteral("وإن")},
        {197, QStringLiteral("وقرأت")},     {198, QStringLiteral("وعبد")},     {199, QStringLiteral("ولم")},
        {200, QStringLiteral("فانطلق")},    {201, QStringLiteral("ووافقه")},   {202, QStringLiteral("وسلمة")},
        {203, QStringLiteral("وصفوان")},    {204, QStringLiteral("وإذا")},     {205, QStringLiteral("ومنصور")},
        {206, QStringLiteral("فأتيت")},     {207, QStringLiteral("وبهز")},     {208, QStringLiteral("قوله")},
        {209, QStringLiteral("فدخلت")},     {210, QStringLiteral("فذكروا")},   {211, QStringLiteral("والعمرى")},
        {212, QStringLiteral("قرأته")},     {213, QStringLiteral("وأحسب")},    {214, QStringLiteral("إنما")},
        {215, QStringLiteral("ويحيى")},     {216, QStringLiteral("وأبو")},     {217, QStringLiteral("ومحمد")},
        {218, QStringLiteral("ورحمة")},     {219, QStringLiteral("وسهيل")},    {220, QStringLiteral("وحميد")},
        {221, QStringLiteral("وحبيب")},     {222, QStringLiteral("فبلغ")},     {223, QStringLiteral("وخلاس")},
        {236, QStringLiteral("وأخبرهم")},   {237, QStringLiteral("وهشام")},    {238, QStringLiteral("ومالك")},
        {245, QStringLiteral("والمسعودى")}, {246, QStringLiteral("يا")},       {247, QStringLiteral("ومؤمل")},
        {248, QStringLiteral("ويزيد")},     {249, QStringLiteral("وقضى")},     {250, QStringLiteral("وعباس")},
        {251, QStringLiteral("لتأمرن")},    {252, QStringLiteral("وحصين")},    {253, QStringLiteral("وما")},
        {254, QStringLiteral("وعطاء")},
    };
    for (const NarrationWord& entry : table)
        narrationWords.insert(entry.word, entry.glyph);
}

// Matches the word exactly: no trimming, no removal of marks, no folding of letter forms. ثم gives
// 38, while the same word with a vowel mark or a space beside it gives -1. An empty word finds
// none of the table's rows and gives -1 as well.
int ZomelProcessor::narrationWordIndex(const QString& word) const
{
    auto it = narrationWords.constFind(word);
    // The comparison with the end has to come before value(), because the end iterator points at
    // no entry. One search serves both the test and the reading.
    return it == narrationWords.constEnd() ? -1 : it.value();
}

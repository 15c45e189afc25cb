/*
 * Builds code files in memory, record by record, and checks what GlyphNameTable and GlyphCodeTable
 * make of them. The path runs from record() through CodeFile::bytes() to load() or
 * tableWithRules(), which hand the bytes over in a QBuffer and return the table for the test to
 * inspect. Many tests start from the same sampleFile() and change or extend it, so an edit to its
 * records shifts expected numbers in several places. Name rules are loaded after the code file,
 * because they can be normalised through its aliases. The last part appends an optional block of
 * mark places to the sample.
 */
#include "shaper/codes/glyphcodetable.h"

#include <QBuffer>
#include <QDataStream>
#include <QMap>
#include <QTextCodec>

#include <gtest/gtest.h>

using namespace RXZomelShaper;

namespace {

// One 100-byte record: a name and up to 33 values in record order (h1..h4, a1..a3, ...).
QByteArray record(const QByteArray& name, const QVector<int>& values = {})
{
    // Bytes behind a short name and values that are left out stay 0, so a caller lists just the
    // leading values it needs.
    QByteArray bytes(GlyphNameTable::recordBytes, '\0');
    for (int i = 0; i < name.size() && i < 34; ++i)
        bytes[i] = name[i];
    for (int i = 0; i < values.size() && i < 33; ++i) {
        // Values are signed 16-bit numbers, low byte first, behind the 34 name bytes. 10203 is
        // 0x27DB and becomes DB 27; -20 becomes EC FF. Index 3, the width of a glyph, lands in
        // bytes 40 and 41.
        const qint16 v = qint16(values[i]);
        bytes[34 + 2 * i] = char(v & 0xff);
        bytes[35 + 2 * i] = char((v >> 8) & 0xff);
    }
    return bytes;
}

// Holds the parts of a code file as finished records and joins them in the order the loader reads
// them. The header's counts come from the lists, so an added record keeps the file consistent
// unless declaredGlyphs overrides the count.
struct CodeFile {
    QVector<QByteArray> glyphs;
    QMap<int, QByteArray> codes; // byte code -> record; others "leer"
    QVector<QByteArray> ligatures;
    QVector<QByteArray> aliases;
    // -1 stands for the real number of glyph records. A value from 0 up goes into the header as it
    // is, without adding or removing records.
    int declaredGlyphs = -1;
    bool trailingBlocks = true;

    QByteArray bytes() const
    {
        QByteArray out = record("header", {declaredGlyphs >= 0 ? declaredGlyphs : glyphs.size(), ligatures.size(),
                                           aliases.size(), 0, 121, 122, 0x5F, 0, 900});
        for (const QByteArray& g : glyphs)
            out += g;
        // Code records carry no byte code; their position gives it, starting at 1, so a gap has to
        // be filled with a "leer" record. The 77 and 5 are there to be ignored: a loader that took
        // them over would fail the checks of code 0x47.
        for (int c = 1; c <= 255; ++c)
            out += codes.value(c, record("leer", {77, 5}));
        for (const QByteArray& l : ligatures)
            out += l;
        for (const QByteArray& a : aliases)
            out += a;
        if (trailingBlocks)
            for (int i = 0; i < 3 * 255; ++i)
                out += record("");
        return out;
    }
};

CodeFile sampleFile()
{
    CodeFile f;
    // name, code, properties, slots, width, dots a1..a3, b1..b3, c1..c3, anchors d, e, f, g
    f.glyphs << record("B/Dots-i", {601, 10203, 2, 450, 5, 6,  7,  10, 11, 12, -20, -21, -22, 1,  2,  3, 4,
                                    5,   6,     7, 8,   9, 10, 11, 12, 13, 14, 15,  16,  17,  18, 19, 20});
    f.glyphs << record("  Kashida-Long/X  ", {320, 0, 9, 100});
    f.glyphs << record("caf\xe9", {1, 0, 1, 10});
    // In a code record the second value is the kind and the fourth the width: 3 for code 0x46, 112
    // for the space.
    f.codes.insert(0x46, record("B/dots-i", {1, 3, 0, 0}));
    f.codes.insert(0x70, record("Fatha", {8, 11, 0, 0}));
    f.codes.insert(0x20, record("Space", {218, 1, 0, 112}));
    f.codes.insert(121, record("orn", {1, 1}));
    f.codes.insert(0xB0, record("shadd/e", {18, 11, 0, 0}));
    // A ligature record gives the glyph, the rule, the number of components, a 0 and then the
    // component codes. Two-part and three-part records are mixed, since the loader has to sort
    // them into pairs and ligatures.
    f.ligatures << record("lig", {640, 2, 2, 0, 70, 99});
    f.ligatures << record("lig", {641, 4, 3, 0, 70, 99, 103});
    f.ligatures << record("lig", {642, 1, 2, 0, 70, 100});
    f.aliases << record("ab=xy") << record("selfonly");
    return f;
}

// The table is returned after a failure too, so a test can see what a refused file leaves behind.
// The buffer ends with this call, so the table must have taken over what it needs by then.
Ref<GlyphNameTable> load(const QByteArray& bytes, bool* ok)
{
    Ref<GlyphNameTable> table(new GlyphNameTable);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    *ok = table->load(&buffer);
    return table;
}

struct Sink : RuleErrorSink {
    QStringList messages;
    void report(const QString& m) override { messages << m; }
};

// The code file goes in through the constructor and the rules follow, since normalising a rule
// needs the aliases. Rules read before a failure stay usable, so the table comes back in that case
// as well.
Ref<GlyphCodeTable> tableWithRules(const QByteArray& rules, bool* ok = nullptr, Sink* sink = nullptr)
{
    QBuffer code;
    code.setData(sampleFile().bytes());
    code.open(QIODevice::ReadOnly);
    Ref<GlyphCodeTable> table(new GlyphCodeTable(&code));
    QBuffer ruleFile;
    ruleFile.setData(rules);
    ruleFile.open(QIODevice::ReadOnly);
    const bool loaded = table->loadNameFilter(&ruleFile, sink);
    if (ok)
        *ok = loaded;
    return table;
}

} // namespace

TEST(GlyphNameTable, LoadsGlyphCodeLigatureAndAliasRecords)
{
    bool ok = false;
    const Ref<GlyphNameTable> t = load(sampleFile().bytes(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(t->glyphCount, 3);
    EXPECT_EQ(t->lamCode, 0x5F);
    EXPECT_EQ(t->switchCode1, 121);
    EXPECT_EQ(t->lamAlefBase, 900);
    // Names are normalised and folded: "B/Dots-i" is b/i, "café" is cafe.
    EXPECT_EQ(t->glyphName[1], QStringLiteral("b/i"));
    EXPECT_EQ(t->glyphName[2], QStringLiteral("kashida:long/x"));
    EXPECT_EQ(t->glyphName[3], QStringLiteral("cafe"));
    EXPECT_EQ(t->glyphCode[1], 601);
    EXPECT_EQ(t->glyphProperties[1], 10203);
    EXPECT_EQ(t->glyphWidth[1], 450);
    // Two slots: the third dot and anchors 3..5 are not stored.
    EXPECT_EQ(t->dotCode[1][1], 5);
    EXPECT_EQ(t->dotCode[2][1], 6);
    EXPECT_EQ(t->dotCode[3][1], 0);
    // These arrays take the slot first and the glyph second, both counted from 1: dotX[2][1] is b2
    // of the first glyph record.
    EXPECT_EQ(t->dotX[2][1], 11);
    EXPECT_EQ(t->dotY[1][1], -20);
    EXPECT_EQ(t->anchor1[2][1], 2);
    EXPECT_EQ(t->anchor1[3][1], 0);
    EXPECT_EQ(t->anchor4[1][1], 16);
    // Slot counts above 5 store five anchors and three dots, no more.
    EXPECT_EQ(t->glyphSlots[2], 9);

    EXPECT_EQ(t->codeName[0x46], QStringLiteral("b/i"));
    EXPECT_EQ(t->codeKind[0x46], 3);
    EXPECT_EQ(t->codeWidth[0x20], 112);
    EXPECT_TRUE(t->codeName[0x47].isEmpty()); // "leer"
    EXPECT_EQ(t->codeGlyph[0x47], 0);
    EXPECT_EQ(t->codeKind[0x47], 0);
    // The loader sets 950 and 951 for the header's two switch codes itself: the record of 121 says
    // 1, and 122 has just a "leer" record.
    EXPECT_EQ(t->codeGlyph[121], 950);
    EXPECT_EQ(t->codeGlyph[122], 951);

    ASSERT_EQ(t->pairCount, 2);
    ASSERT_EQ(t->ligatureCount, 1);
    // A key joins the component codes with three digits each. The fixed width keeps different code
    // sequences from giving the same key.
    EXPECT_EQ(t->pairs[0].key, QStringLiteral("070099"));
    EXPECT_EQ(t->pairs[0].glyph, 640);
    EXPECT_EQ(t->pairs[0].rule, 2);
    EXPECT_EQ(t->ligatures[0].key, QStringLiteral("070099103"));
    // The first index is the number of components. Entries count from 1, although pairs is indexed
    // from 0, because 0 means that nothing starts with the code, as for 71 below.
    EXPECT_EQ(t->firstEntry[2][70], 1); // the first of the two pairs starting with 70
    EXPECT_EQ(t->firstEntry[3][70], 1);
    EXPECT_EQ(t->firstEntry[2][71], 0);

    EXPECT_EQ(t->aliases.value(QStringLiteral("ab")), QStringLiteral("xy"));
    EXPECT_EQ(t->aliases.value(QStringLiteral("selfonly")), QStringLiteral("selfonly"));
}

TEST(GlyphNameTable, DamagedCodeFilesAreRefused)
{
    CodeFile tooMany = sampleFile();
    tooMany.declaredGlyphs = 2001;
    CodeFile beyond = sampleFile();
    // The file then holds 264 records, header included, against 900 announced glyphs.
    beyond.declaredGlyphs = 900;
    beyond.trailingBlocks = false;
    CodeFile fourParts = sampleFile();
    // The header counts this record too, so the file is consistent and the component count of 4 is
    // what has to be refused.
    fourParts.ligatures << record("lig", {1, 1, 4, 0, 70, 71, 72});
    CodeFile bigComponent = sampleFile();
    bigComponent.ligatures << record("lig", {1, 1, 2, 0, 106, 70});
    CodeFile noParts = sampleFile();
    noParts.ligatures << record("lig", {1, 1, 0});
    const QByteArray whole = sampleFile().bytes();
    // Header, glyphs, codes, ligatures and aliases make 264 records, or 26400 bytes. Taking 50
    // bytes off ends the file in the middle of the last alias record.
    const int needed = GlyphNameTable::recordBytes * (1 + 3 + 255 + 3 + 2);

    struct Case {
        const char* what;
        QByteArray bytes;
    } const cases[] = {
        {"empty", QByteArray()},
        {"more glyphs than the table holds", tooMany.bytes()},
        {"more glyphs than records", beyond.bytes()},
        {"cut inside the alias records", whole.left(needed - 50)},
        {"four components", fourParts.bytes()},
        {"component code 106", bigComponent.bytes()},
        {"no components", noParts.bytes()},
    };
    for (const Case& c : cases) {
        bool ok = true;
        const Ref<GlyphNameTable> t = load(c.bytes, &ok);
        EXPECT_FALSE(ok) << c.what;
        // The damage can lie far behind the glyph records, so this also checks that glyphs read
        // before it are not kept.
        EXPECT_EQ(t->glyphCount, 0) << c.what;
    }
    bool ok = false;
    load(whole.left(needed), &ok); // the unused trailing blocks may be missing
    EXPECT_TRUE(ok);
}

TEST(GlyphNameTable, NormalizesNames)
{
    GlyphNameTable t;
    t.aliases.insert(QStringLiteral("ab"), QStringLiteral("xy"));
    t.aliases.insert(QStringLiteral("k1"), QStringLiteral("KEEP case"));
    // An alias replaces the name or its part before the slash, also behind "!", but not behind "<"
    // or a space. Its text is not lowered again, so k1 gives "KEEP case". "dots-" is taken out
    // once, so "dots-dots-i" keeps one. The capital is in octal because such an escape ends after
    // three digits; a hex escape would swallow the B.
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"", ""},
        {"Kashida-Long/X", "kashida:long/x"},
        {"Double-Alif", "double:alif"},
        {"b/dots-i", "b/i"},
        {"t/dots-m-f", "t/m-f"},
        {"dots-dots-i", "dots-i"},   // a name made by the replacement stays
        {"\311B/DOTS-H", "\351b/h"}, // a Latin-1 capital (octal: E acute) lowered as Qt lowers it
        {"ab/m-u", "xy/m-u"},
        {"<ab", "<ab"},
        {"a", "a"},
        {"!ab", "!xy"},
        {"x ab!", "x ab!"},
        {"  k1  ", "KEEP case"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.normalizeName(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(GlyphCodeTable, MapsWindows1256BytesToTheCodePage)
{
    bool ok = false;
    const Ref<GlyphCodeTable> table = tableWithRules("", &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(table->isLoaded());
    QTextCodec* cp1256 = QTextCodec::codecForName("windows-1256");
    // Beh, for example, is byte 0xC8 in Windows-1256 and 0x99 in the table's code page. A
    // character the table has no code for, here x and 1, gives 0.
    struct Case {
        const char* text;
        int code;
    } const cases[] = {
        {"ب", 0x99}, {"ل", 0xEA}, {"ي", 0xF8}, {"ى", 0xF6}, {"ء", 0x91}, {"ـ", 0x81}, {"ّ", 0x82},
        {"ْ", 0x83},  {"،", 0x2C}, {"؟", 0x3F}, {"«", 0xFB}, {" ", 0x20}, {"x", 0},    {"1", 0},
    };
    for (const Case& c : cases) {
        const QByteArray b = cp1256->fromUnicode(QString::fromUtf8(c.text));
        ASSERT_EQ(b.size(), 1) << c.text;
        // The cast keeps bytes from 0x80 up positive where char is signed.
        EXPECT_EQ(table->inputCode(uchar(b[0])), c.code) << c.text;
    }
    EXPECT_EQ(table->letterForms[0], QStringLiteral("k/m-u"));
    EXPECT_EQ(table->letterForms[9], QStringLiteral("y/m-u"));
    EXPECT_EQ(table->nameTable()->glyphCount, 3);
}

TEST(NameFilter, RulesRewriteInFileOrder)
{
    // A rule works on the text left by the rules before it: "a = b" then "b = c" turns a into c,
    // the reverse order stops at b. A one-word rule leaves "ab" alone, but the two-word rule "a b"
    // also takes the front of "a bc". Under "**short_form" the name Ab is lowered without going
    // through the alias, so it matches ab and not xy.
    struct Case {
        const char* rules;
        const char* text;
        const char* expected;
    } const cases[] = {
        {"a b = x", "a b c", "x c"},
        {"a b = x", "a bc d", "xc d"},
        {"a = x", "ab", "ab"},
        {"a = x", "a q a", "x q x"},
        {"a = b\nb = c", "a", "c"},
        {"b = c\na = b", "a", "b"},
        {"a b c = long\na b = short", "a b c", "long"},
        {"x = x\na = y", "x a", "x y"},
        {"**Long_Form\nAb-I = Kashida-Short", "xy-i ab-i", "kashida:short ab-i"}, // normalised through the alias ab=xy
        {"  **LONG_FORM  \n**short_form\nAb = c", "ab", "c"},
        {"a = two words", "a a", "two words two words"},
        {"a = x", "", ""},
    };
    for (const Case& c : cases) {
        const Ref<GlyphCodeTable> table = tableWithRules(c.rules);
        // filter() changes its argument and returns the result as well, so both are compared.
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(table->filter()->filter(text), QString::fromLatin1(c.expected)) << c.rules << " / " << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.expected));
    }
}

TEST(NameFilter, ASecondRuleOfTheSameNameStopsLoading)
{
    Sink sink;
    bool ok = true;
    const Ref<GlyphCodeTable> table = tableWithRules("a = x\na = y\nb = z\n", &ok, &sink);
    EXPECT_FALSE(ok);
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0], QStringLiteral("Failed to add rule \na = y"));
    // Loading ends at the repeated name: the first rule for a stays in force, and "b = z" behind
    // it is not read, so b passes unchanged.
    EXPECT_EQ(table->filter()->ruleCount(), 1);
    QString text = QStringLiteral("a b");
    EXPECT_EQ(table->filter()->filter(text), QStringLiteral("x b"));
}

TEST(GlyphCodeTable, ShaddaAndLamRulesComeBeforeTheFilter)
{
    const Ref<GlyphCodeTable> table = tableWithRules("shadd/e = s");
    // "shadd !e" becomes "shadd/e", which the sample holds at 0xB0, and the filter then turns it
    // into s; "shadd/i" has no record, so "shadd !i" stays. In the lam cases the vowel and shadda
    // move behind the joined name, with "noacc" where no vowel stood. The s in those results shows
    // that the filter ran last.
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        // Only a pair the code table holds is joined.
        {"x shadd ! y", "x shadd ! y"},
        {"x shadd !small-circle zz", "x shadd !small-circle zz"},
        {"shadd !small-circl", "shadd !small-circl"},
        {"shadd !i", "shadd !i"},
        {"shadd !e", "s"},
        {"b shadd !e !i", "b s !i"},
        {"l/l-i <k2> ha'-f", "l/l/ha' noacc s"},
        {"l/l-i e shadd/e <k2> ha'-f", "l/l/ha' e s"},
        {"l/l-i i shadd/e <k2> ha'-f q", "l/l/ha' i s q"},
        {"", ""},
    };
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.in);
        EXPECT_EQ(table->applyNameRules(text), QString::fromLatin1(c.out)) << c.in;
    }
}

// The mark-place block after the trailing blocks: a header counting its lists
// (the letters-after and after-two counts where a reader of the first four
// does not look), then their records.
namespace {

// Header values 3 to 6, counted from 0, are the numbers of letter-before, letter-after, after-two
// and pair-after records, and the records must follow in that order.
QByteArray withMarkBlock(const QVector<int>& header, const QVector<QByteArray>& records)
{
    QByteArray bytes = sampleFile().bytes() + record("mark-places", header);
    for (const QByteArray& r : records)
        bytes += r;
    return bytes;
}

// One entry of a context record: the letter before (or after), the record,
// slot << 8 | code, the place; of an after-two record: the first letter, the
// second, the record, slot << 8 | code, the place.
QByteArray contextRecord(const char* name, int other, int glyph, int slotAndCode, int x, int y)
{
    // Neighbouring fields of one entry are three values apart, and x and y five, which leaves room
    // for further entries in the same record. The leading 1 is the number of entries.
    return record(name, {1, 0, 0, 0, other, 0, 0, glyph, 0, 0, slotAndCode, 0, 0, x, 0, 0, 0, 0, y});
}

QByteArray afterTwoRecord(int first, int second, int glyph, int slotAndCode, int x, int y,
                          const char* name = "mark-after-two")
{
    return record(name,
                  {1, 0, 0, 0, first, 0, 0, second, 0, 0, glyph, 0, 0, slotAndCode, 0, 0, 0, 0, x, 0, 0, 0, 0, y});
}

// A second mark after a given letter: the letter, the record, slot << 8 | the
// first's code, the second's code, its place from the first.
QByteArray pairAfterRecord(int previous, int glyph, int slotAndFirst, int second, int x, int y)
{
    return afterTwoRecord(previous, glyph, slotAndFirst, second, x, y, "mark-pair-after");
}

} // namespace

TEST(GlyphNameTable, MarkPlacesByTheLettersAroundLoadAndADamagedBlockIsRefused)
{
    // 0x170 means slot 1 and code 0x70; 0x272 below means slot 2 and code 0x72.
    const QByteArray before = contextRecord("mark-context", 2, 1, 0x170, 11, 12);
    const QByteArray after = contextRecord("mark-next", 3, 1, 0x170, 21, 22);
    const QByteArray two = afterTwoRecord(3, 2, 1, 0x272, 31, -32);
    const QByteArray pairAfter = pairAfterRecord(2, 1, 0x177, 0x78, -5, 40);

    bool ok = false;
    Ref<GlyphNameTable> t = load(withMarkBlock({0, 0, 0, 1, 1, 1, 1}, {before, after, two, pairAfter}), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(t->markPairsAfter.value(GlyphNameTable::markPairAfterKey(2, 1, 1, 0x77, 0x78)), QPoint(-5, 40));
    EXPECT_TRUE(t->pairAfterCodes[1].test(0x78));
    EXPECT_EQ(t->markContexts.value(GlyphNameTable::markContextKey(2, 1, 1, 0x70)), QPoint(11, 12));
    EXPECT_EQ(t->markNextContexts.value(GlyphNameTable::markContextKey(3, 1, 1, 0x70)), QPoint(21, 22));
    EXPECT_EQ(t->markAfterTwo.value(GlyphNameTable::markAfterTwoKey(3, 2, 1, 2, 0x72)), QPoint(31, -32));
    EXPECT_TRUE(t->nextContextCodes[1].test(0x70));
    EXPECT_FALSE(t->nextContextCodes[1].test(0x72));
    EXPECT_FALSE(t->nextContextCodes[2].test(0x70));
    // The index is the glyph record, 1, and not the slot, which is 2 in this entry.
    EXPECT_TRUE(t->afterTwoCodes[1].test(0x72));
    EXPECT_EQ(t->markNextContexts.size(), 1);

    // A file of a writer that knew four lists: what follows them is not read.
    t = load(withMarkBlock({0, 0, 0, 1}, {before, after, two}), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(t->markContexts.size(), 1);
    EXPECT_TRUE(t->markNextContexts.isEmpty());
    EXPECT_TRUE(t->markAfterTwo.isEmpty());

    // A wrong record name, an index outside the sample's three glyphs, a slot above 5 or a bad
    // count refuses the whole file, although the part before the block is intact. Swapped records
    // are caught by their names, since their numbers alone could pass.
    struct Case {
        const char* what;
        QByteArray bytes;
    } const cases[] = {
        {"more letters-after records than there are", withMarkBlock({0, 0, 0, 1, 2, 0}, {before, after})},
        {"a negative after-two count", withMarkBlock({0, 0, 0, 1, 1, -1}, {before, after})},
        {"a letter-after record where a letter-before one stands", withMarkBlock({0, 0, 0, 1, 1, 0}, {after, before})},
        {"a letter after beyond the glyph records",
         withMarkBlock({0, 0, 0, 0, 1, 0}, {contextRecord("mark-next", 4, 1, 0x170, 0, 0)})},
        {"an after-two record without a first letter",
         withMarkBlock({0, 0, 0, 0, 0, 1}, {afterTwoRecord(0, 2, 1, 0x170, 0, 0)})},
        {"an after-two record on slot 6", withMarkBlock({0, 0, 0, 0, 0, 1}, {afterTwoRecord(3, 2, 1, 0x670, 0, 0)})},
        {"an after-two record of four entries", withMarkBlock({0, 0, 0, 0, 0, 1}, {record("mark-after-two", {4})})},
        {"a second mark of code 0", withMarkBlock({0, 0, 0, 0, 0, 0, 1}, {pairAfterRecord(2, 1, 0x177, 0, 0, 0)})},
        {"a pair-after record where an after-two one stands", withMarkBlock({0, 0, 0, 0, 0, 1, 1}, {pairAfter, two})},
    };
    for (const Case& c : cases) {
        bool loaded = true;
        const Ref<GlyphNameTable> damaged = load(c.bytes, &loaded);
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_EQ(damaged->glyphCount, 0) << c.what;
        EXPECT_TRUE(damaged->markNextContexts.isEmpty()) << c.what;
    }
}

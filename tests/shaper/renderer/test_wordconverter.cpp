#include "rendererfixture.h"

#include "shaper/codes/glyphcodetable.h"
#include "shaper/codes/lamalef.h"
#include "shaper/renderer/wordconverter.h"

#include <QBuffer>
#include <QMap>
#include <QSet>

using namespace RXZomelShaper;

namespace {

// One 100-byte code-file record: a name and values in record order (h1..h4, a1..a3, b.., c.., d.., e.., f.., g..).
QByteArray record(const QByteArray& name, const QVector<int>& values = {})
{
    QByteArray bytes(100, '\0');
    for (int i = 0; i < name.size() && i < 34; ++i)
        bytes[i] = name[i];
    for (int i = 0; i < values.size() && i < 33; ++i) {
        const qint16 v = qint16(values[i]);
        bytes[34 + 2 * i] = char(v & 0xff);
        bytes[35 + 2 * i] = char((v >> 8) & 0xff);
    }
    return bytes;
}

enum Code {
    Hamza = 0x40,
    Alef = 0x41,
    AlefHamza = 0x42,
    Beh = 0x46,
    Reh = 0x50,
    Lam = 0x5F,
    Meem = 0x60,
    Noon = 0x61,
    Comma = 0x2C,
    Guillemet = 0x26,
    Question = 0x3F,
    Fatha = 0x70,
    Kasra = 0x72,
    Damma = 0x74,
    Shadda = 0x76,
    Sukun = 0x7E,
    Tatweel = 0xDC,
    Seen = 0x53,
    Jeem = 0x4A,
    Qaf = 0x5D,
    Unassigned = 0x30,
    NoDot = 0xFF,
};

const int lamAlefBase = 21;

// A small code table: beh, lam, meem and noon join on both sides, reh and alef
// only before, hamza is a right-joiner named "hmz"; lam-alef records at 13..20,
// the pair beh+meem (rule 4) at 25/26.
QByteArray fixtureCodeFile()
{
    QVector<QByteArray> glyphs;
    auto glyph = [&](const char* name, int properties = 0, int slotCount = 1) {
        glyphs << record(name, {61, properties, slotCount, 400});
    };
    glyph("b-u");
    glyph("b-f");
    glyph("b-i");
    glyph("b-m"); // 1..4
    glyph("r-u");
    glyph("r-f"); // 5, 6
    glyph("l-u", 30);
    glyph("l-f", 30);
    glyph("l-i", 30);
    glyph("l-m", 30); // 7..10, kashida class 3
    glyph("a-u");
    glyph("a-f"); // 11, 12
    for (const char* n :
         {"l/a-u", "l/a-f", "l/a-hmz-u", "l/a-hmz-f", "l/a-hmzu-u", "l/a-hmzu-f", "l/a-mad-u", "l/a-mad-f"})
        glyph(n, 0, 2); // 13..20
    glyph("m-u");
    glyph("m-f");
    glyph("m-i");
    glyph("m-m"); // 21..24
    glyph("b/m-u", 0, 2);
    glyph("b/m-f", 0, 2); // 25, 26
    glyph("n-u", 10000);
    glyph("n-f", 10000);
    glyph("n-i", 10000);
    glyph("n-m", 10000); // 27..30, kerning after
    glyph("hmz");
    glyph("hmz");    // 31, 32
    glyph("kash-m"); // 33
    // Stacking categories (third property digit): seen B, jeem L, qaf S.
    glyph("s-u", 100);
    glyph("s-f", 100);
    glyph("s-i", 100);
    glyph("s-m", 100); // 34..37
    glyph("s-u2");
    glyph("s-stacked"); // 38, 39: two records on from s-i, s-m
    glyph("j-u", 200);
    glyph("j-f", 200);
    glyph("j-i", 200);
    glyph("j-m", 200); // 40..43
    glyph("q-u", 300);
    glyph("q-f", 300);
    glyph("q-i", 300);
    glyph("q-m", 300); // 44..47

    QMap<int, QByteArray> codes;
    auto letter = [&](int code, const char* name, int base, int kind) { codes[code] = record(name, {base, kind}); };
    letter(Beh, "b", 1, 3);
    letter(Reh, "r", 5, 2);
    letter(Lam, "l", 7, 3);
    letter(Alef, "a", 11, 2);
    letter(AlefHamza, "a-hmz", 11, 2);
    letter(Meem, "m", 21, 3);
    letter(Noon, "n", 27, 3);
    letter(Hamza, "hmz", 31, 2);
    letter(Tatweel, "kash-m", 33, 2);
    letter(Seen, "s", 34, 3);
    letter(Jeem, "j", 40, 3);
    letter(Qaf, "q", 44, 3);
    codes[Comma] = record("comma", {302, 1, 0, 200});
    codes[Question] = record("xblanky", {302, 1, 0, 200});
    codes[Guillemet] = record("guil", {302, 4, 0, 200});
    codes[Fatha] = record("e", {8, 11});
    codes[Kasra] = record("i", {9, 12});
    codes[Damma] = record("o", {10, 11});
    codes[Shadda] = record("shadd", {18, 11});
    codes[Sukun] = record("sukun", {11, 11});
    codes[0xB0] = record("shadd/e", {18, 11});

    QVector<QByteArray> ligatures;
    ligatures << record("", {25, 4, 2, 0, Beh, Meem});

    // header: N, L, M, -, in-run codes a1/a2, lam code a3, b1, lam-alef base b2
    QByteArray out = record("header", {glyphs.size(), ligatures.size(), 0, 0, Tatweel, 0, Lam, 0, lamAlefBase});
    for (const QByteArray& g : glyphs)
        out += g;
    for (int c = 1; c <= 255; ++c)
        out += codes.value(c, record("leer"));
    for (const QByteArray& l : ligatures)
        out += l;
    return out;
}

class WordConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        QByteArray bytes = fixtureCodeFile();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        table = Ref<GlyphCodeTable>(new GlyphCodeTable(&buffer));
        ASSERT_TRUE(table->isLoaded());
        converter = Ref<WordConverter>(new WordConverter(table));
    }
    static QString codes(std::initializer_list<int> list)
    {
        QString s;
        for (int c : list)
            s += QChar(ushort(c));
        return s;
    }
    QString names(std::initializer_list<int> list) { return converter->glyphNames(codes(list), true, true); }

    Ref<GlyphCodeTable> table;
    Ref<WordConverter> converter;
};

} // namespace

TEST_F(WordConversion, JoiningFormsLigaturesAndMarks)
{
    struct Case {
        const char* what;
        QString word;
        const char* expected;
    } cases[] = {
        {"empty", codes({}), ""},
        {"one dual joiner", codes({Beh}), "b-u"},
        {"two dual joiners", codes({Beh, Beh}), "b-i b-f"},
        {"three dual joiners", codes({Beh, Beh, Beh}), "b-i b-m b-f"},
        {"right joiner first", codes({Reh, Beh}), "r-u b-u"},
        {"letter after a right joiner takes no joined form", codes({Beh, Reh, Beh}), "b-i r-f b-u"},
        {"lam-alef alone", codes({Lam, Alef}), "l/a-u"},
        {"lam-alef joined before", codes({Beh, Lam, Alef}), "b-i l/a-f"},
        {"lam with hamza alef", codes({Lam, AlefHamza}), "l/a-hmz-u"},
        {"letter after lam-alef", codes({Lam, Alef, Beh}), "l/a-u b-u"},
        {"pair at word end", codes({Beh, Meem}), "b/m-u"},
        {"pair joined before", codes({Beh, Beh, Meem}), "b-i b/m-f"},
        {"pair refused before a joiner", codes({Beh, Meem, Beh}), "b-i m-m b-f"},
        {"mark on a letter", codes({Beh, Fatha}), "b-u e"},
        {"five marks shown, a sixth in place of the fifth", codes({Beh, Fatha, Kasra, Damma, Sukun, Fatha, Damma}),
         "b-u e !i !o !sukun !o"},
        {"mark on the second letter of a pair", codes({Beh, Meem, Fatha}), "b/m-u noacc e"},
        {"mark at segment start dropped", codes({Fatha, Beh}), "b-u"},
        {"mark after a standalone item dropped", codes({Comma, Fatha, Beh}), "comma b-u"},
        {"mark after a class-4 item kept", codes({Guillemet, Fatha, Beh}), "guil e b-u"},
        {"tatweel shapes alone", codes({Beh, Tatweel, Beh}), "b-u kash-m b-u"},
        {"kerning before hamza", codes({Noon, Hamza}), "n-i kerning kerning hmz"},
        {"last glyph gets no token", codes({Hamza, Noon}), "hmz n-u"},
        {"kashida after lam", codes({Lam, Beh}), "l-i <k1> b-f"},
        {"segments at blanks", codes({Beh, 0x20, 0x20, Beh, Beh}), "b-u b-i b-f"},
        {"nodot code", codes({NoDot, Beh}), "nodot b-u"},
        {"blank inside a name", codes({Question}), "x y"},
        {"no stacking without two B in a row", codes({Seen, Jeem}), "s-i j-f"},
        {"stacked B before L", codes({Seen, Seen, Jeem}), "s-i s-stacked j-f"},
        {"stacked B before S", codes({Seen, Seen, Qaf}), "s-i s-stacked q-f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converter->glyphNames(c.word, true, true), QString::fromUtf8(c.expected)) << c.what;
}

TEST_F(WordConversion, MarksOffDropsMarksAndTheirRules)
{
    EXPECT_EQ(converter->glyphNames(codes({Beh, Meem, Fatha}), false, true), QStringLiteral("b/m-u"));
    EXPECT_EQ(converter->glyphNames(codes({Guillemet, Fatha, Beh}), false, true), QStringLiteral("guil b-u"));
}

TEST_F(WordConversion, ShaddaRuleJoinsTheFollowingVowel)
{
    EXPECT_EQ(names({Beh, Shadda, Fatha}), QStringLiteral("b-u shadd/e"));
    // A pair the code table lacks stays two marks on the one letter.
    EXPECT_EQ(names({Beh, Shadda, Kasra}), QStringLiteral("b-u shadd !i"));
}

TEST_F(WordConversion, RunLimitAndUnassignedCodes)
{
    QString forty, fortyOne;
    for (int i = 0; i < 40; ++i)
        forty += QChar(ushort(Beh));
    fortyOne = QChar(ushort(Comma)) + forty + QChar(ushort(Beh));

    const QString full = converter->glyphNames(forty, true, true);
    const QStringList parts = full.split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 40);
    EXPECT_EQ(parts.first(), QStringLiteral("b-i"));
    EXPECT_EQ(parts.last(), QStringLiteral("b-f"));
    EXPECT_EQ(parts.count(QStringLiteral("b-m")), 38);
    EXPECT_EQ(converter->errorCount(), 0);

    // Too long a run ends the conversion with what came before it.
    EXPECT_EQ(converter->glyphNames(fortyOne, true, true), QStringLiteral("comma"));
    EXPECT_EQ(converter->errorCount(), 1);

    EXPECT_EQ(names({Beh, Unassigned, Beh}), QStringLiteral("b-u b-u"));
    EXPECT_EQ(converter->errorCount(), 2);
}

TEST_F(WordConversion, ArabicTextGoesThroughTheCodePage)
{
    // بلا: beh, then lam-alef joined to it.
    EXPECT_EQ(converter->glyphNames(QString::fromUtf8("بلا"), true, false), QStringLiteral("b-i l/a-f"));
    EXPECT_EQ(converter->glyphNames(QString::fromUtf8("بَ"), true, false), QStringLiteral("b-u e"));
}

namespace {
QStringList* capturedLog = nullptr;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLog && !message.trimmed().isEmpty())
        capturedLog->append(message);
}
} // namespace

TEST_F(WordConversion, ACharacterWithoutACodeIsCountedLoggedOnceAndKeepsTheJoins)
{
    QStringList log;
    capturedLog = &log;
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    // The letters on both sides of it keep their joined forms.
    const QString a = converter->glyphNames(QString::fromUtf8("بxب"), true, false);
    const QString b = converter->glyphNames(QString::fromUtf8("xب"), true, false);
    const QString c = converter->glyphNames(QString::fromUtf8("بy"), true, false);
    qInstallMessageHandler(previous);
    capturedLog = nullptr;
    EXPECT_EQ(a, QStringLiteral("b-i b-f"));
    EXPECT_EQ(b, QStringLiteral("b-u"));
    EXPECT_EQ(c, QStringLiteral("b-u"));
    // Every occurrence counts; each character is logged once.
    EXPECT_EQ(converter->errorCount(), 3);
    ASSERT_EQ(log.size(), 2) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(log[0].contains(QLatin1String("U+0078")));
    EXPECT_TRUE(log[1].contains(QLatin1String("U+0079")));
}

TEST(FormatDigits, PadsAndDropsFromTheFront)
{
    struct Case {
        int n, value;
        const char* expected;
    } cases[] = {{5, 123, "00123"}, {3, 0, "000"}, {3, -5, "000"}, {3, 12345, "345"}, {1, 7, "7"}};
    for (const Case& c : cases) {
        ushort out[8];
        std::fill(out, out + 8, ushort(0xFFFF));
        formatDigits(c.n, out, c.value);
        EXPECT_EQ(QString::fromUtf16(out, c.n), QString::fromLatin1(c.expected));
        EXPECT_EQ(out[c.n], 0);
    }
}

// Over the generated code file: words of the corpus become names the table
// knows, and the renderer keeps each word once.
TEST(WordConversionOnPackage, CorpusWordsUseKnownGlyphs)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    const Ref<GlyphNameTable> t = r.codeTable->nameTable();
    QSet<QString> known;
    for (int g = 1; g <= t->glyphCount; ++g)
        known.insert(t->glyphName[g]);
    for (int c = 1; c <= 255; ++c)
        if (!t->codeName[c].isEmpty())
            known.insert(t->codeName[c]);

    const char* words[] = {"حدثنا", "قال", "لا", "بسم", "الله", "عَنْ", "أَبِي", "هُرَيْرَةَ", "فلما", "إلا"};
    for (const char* w : words) {
        const QString glyphs = r.toGlyphNames(QString::fromUtf8(w));
        ASSERT_FALSE(glyphs.isEmpty()) << w;
        for (const QString& token : glyphs.split(QLatin1Char(' '))) {
            QString name = token;
            if (name.startsWith(QLatin1Char('!')))
                name.remove(0, 1);
            const bool directive = name == QLatin1String("noacc") || name == QLatin1String("kerning")
                                   || name == QLatin1String("space") || name.startsWith(QLatin1Char('<'))
                                   || name.startsWith(QLatin1String("kashida:")) || name == QLatin1String("kash-s")
                                   || name == QLatin1String("x-kash-s") || name == QLatin1String("kash-m");
            EXPECT_TRUE(directive || known.contains(name)) << w << ": " << token.toStdString();
        }
    }
    // لا is one lam-alef glyph.
    const QString la = r.toGlyphNames(QString::fromUtf8("لا"));
    int g = 0;
    for (int i = 1; i <= t->glyphCount; ++i)
        if (t->glyphName[i] == la)
            g = i;
    EXPECT_TRUE(isLamAlefGlyph(t->lamAlefBase, g)) << la.toStdString();

    // A word is converted once; later requests come from the cache.
    const QString word = QString::fromUtf8("فأخبرنى");
    const int before = r.glyphNameCacheSize();
    const QString first = r.toGlyphNames(word);
    EXPECT_EQ(r.glyphNameCacheSize(), before + 1);
    EXPECT_EQ(r.toGlyphNames(word), first);
    EXPECT_EQ(r.glyphNameCacheSize(), before + 1);
}

// The property digits of the generated table at work. Expected names follow the
// conversion's rules by hand from the digits the generator documents: reh, zain,
// waw, dal, thal and teh marbuta kern (d0 1); initial forms take kashida class 2,
// medial 5, finals of dual letters 8 and of the others 7 (d3); joining forms
// before a final reh or zain take their "x-" form (d4 1 before 9).
TEST(WordConversionOnPackage, PropertyDigitsGiveKerningKashidaAndXForms)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    const struct {
        const char* word;
        const char* glyphs;
    } cases[] = {
        {"ورد", "w-u kerning r-u kerning d-u"},    // kerning after waw and reh, nothing after the last glyph
        {"ربه", "r-u kerning b-i ha'-f"},          // a dotted initial after reh: one step
        {"ذكر", "dh-u kerning kerning x-k-i r-f"}, // before an initial kaf: two; kaf before final reh: x-
        {"بر", "x-b-i r-f"},                       // the x- form before a final reh
        {"نعم", "n-i ay-m kash-m m-f"},            // medial (5) before a dual final (8): medium kashida
        {"بعد", "b-i ay-m x-kash-s d-f"},          // medial (5) before a final dal (7): the short x- kashida
        {"قَالَ", "q-i e kash-s a-f l-u e"},         // an initial (2) with its vowel: short kashida
        {"قال", "q-i a-f l-u"},                    // initial before alef: no stretch without a vowel
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.toGlyphNames(QString::fromUtf8(c.word)).toStdString(), std::string(c.glyphs)) << c.word;
    // Every "x-" name the conversion can emit has its glyph record.
    const Ref<GlyphNameTable> t = r.codeTable->nameTable();
    QSet<QString> names;
    for (int g = 1; g <= t->glyphCount; ++g)
        names.insert(t->glyphName[g]);
    for (int g = 1; g <= t->glyphCount; ++g) {
        if (t->glyphProperties[g] % 10 == 1 || t->glyphProperties[g] % 10 == 2) {
            EXPECT_TRUE(names.contains(QStringLiteral("x-") + t->glyphName[g])) << t->glyphName[g].toStdString();
        }
    }
}

// Pairs and triples the font draws as one: reh after an initial meem (rule 1, after a letter
// that does not join on), a final seen after an initial noon (rule 1: the seen
// ends the word), kaf before the beh family (rule 5: the record after the pair's
// when a joining letter follows, and its "x-" record before a final reh). Each
// letter's marks follow the pair, in its slot.
TEST(WordConversionOnPackage, PairsTheFontDrawsAsOne)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    const struct {
        const char* word;
        const char* glyphs;
    } cases[] = {
        // the pair kerns as its reh does: the alef's hamza dot stands high (c1 > 0), its fatha is class 11
        {"امْرَأَةٍ", "a-u m/r-u sukun e kerning a-hmz-u e ta'-u in"},
        {"أَنَسٍ", "a-hmz-u e n/s-u e in"},
        {"أنس", "a-hmz-u n/s-u"},
        // the seen joins on: rule 1 refuses, the single letters stay (2 then 5 without a mark: nothing; 5, 8: medium)
        {"نسب", "n-i s-m kash-m b-f"},
        // the pair's d3 is its medial teh's (5) before a final alef (7)
        {"كِتَابُ", "k/t-i i e x-kash-s a-f b-u o"},
        // a kaf initial after an alef takes its space, the pair too
        {"أَكْبَرُ", "a-hmz-u e space x-k/b-i sukun e x-kash-s r-f o"},
        {"كب", "k/b-u"},
        {"يكتب", "y-i k-m t-m kash-m b-f"}, // a medial kaf: rule 5 refuses
        // triples, looked up before the pair: teh, hah and meem, then lam (5, 5: nothing; 5, 7: X-short
        // kashida before the waw), which kerns before the alef (no mark on it, the alef's a1 0)
        {"تَحَمَّلُوا", "t/h/m-i e e shadd/e l-m o x-kash-s w-f kerning a-u"},
        {"سِيَّمَا", "s/y/m-i i shadd/e e x-kash-s a-f"}, // seen, yeh and meem
        {"شِهَابٍ", "sh/ha'-i i e x-kash-s a-f b-u in"}, // no triple with the alef: the pair, joined on
        // two lams and a hah (rule 5: the meem joins it), its d3 the medial hah's (5) before a final meem (8)
        {"اللَّحْمِ", "a-u l/l/h-i noacc shadd/e sukun kash-m m-f i"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.toGlyphNames(QString::fromUtf8(c.word)).toStdString(), std::string(c.glyphs)) << c.word;
}

// The name of God: the triple (rule 1, after a letter that does not join on) is
// the bare form; a shadda on its second lam, whatever the first carries, leads
// the name rules to its form under a shadda.
TEST(WordConversionOnPackage, TheNameOfGodBareOrUnderAShadda)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    const struct {
        const char* word;
        const char* glyphs;
    } cases[] = {
        {"الله", "a-u l/l/ha'"},
        {"اللهُ", "a-u l/l/ha' noacc noacc o"}, // no shadda: the bare form, each unmarked letter a noacc but the last
        {"اللَّهِ", "a-u l/l/ha'.s noacc shadd/e i"},
        {"لِلَّهِ", "l/l/ha'.s i shadd/e i"},
        // waw kerns (d0) before the alef: no dot (a1 0) and no mark on it
        {"وَاللَّهُ", "w-u e kerning a-u l/l/ha'.s noacc shadd/e o"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.toGlyphNames(QString::fromUtf8(c.word)).toStdString(), std::string(c.glyphs)) << c.word;
}

// The alternates: an initial with d1 = 8 before a medial hah or jeem with d1 = 1
// become the records two and one on (both digits are needed), the font's forms of the pair (the hah
// raised); the digits of the swapped records are read again.
TEST(WordConversionOnPackage, AlternateFormsBeforeHah)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    const struct {
        const char* word;
        const char* glyphs;
    } cases[] = {
        {"صحيح", "sa.c-i h.c-m y-m kash-m h-f"}, // sad (8) + hah (1); then medial (5) before a dual final (8)
        {"صَحِيحٌ",
         "sa.c-i e h.c-m i y-m kash-m h-f on"}, // the swapped initial has d3 0: no short kashida after its vowel
        {"نجح", "n.c-i j.c-m kash-m h-f"},      // jeem follows as hah does
        {"بحر", "b.c-i h.c-m x-kash-s r-f"},    // the raised hah has no x- form: X-short kashida (5, 7)
        {"يبحث", "y-i b-m h-m kash-m th-f"},    // a medial beh has no alternate: the hah stays
        {"لحم", "l.c-i h.c-m kash-m m-f"},      // lam: the font's pair is 17 units wider, made up in l.c-i
        {"طحن", "ta-i h-m kash-m n-f"},         // tah has no alternate (the font keeps its form)
        {"لخص",
         "l.c-i kh.c-m kash-m sa-f"}, // khah follows too (1); its alternate keeps d3 5: medium kashida before sad (8)
        {"يخرج",
         "y.c-i kh.c-m x-kash-s r-f kerning j-u"}, // X-short kashida before reh (5, 7); reh kerns (d0) before jeem (b1 54)
        // After waw (8) the alef with hamza below (2) takes the font's lowered
        // hamza; the waw's copy keeps its kerning digit, the alef's has no dot (a1 0).
        {"وإن", "w.c-u kerning a-hmzb.c-u kerning n-u"},
        // lam and alef maksura, a pair the font draws as one (rule 1, after the alef)
        {"وإلى", "w.c-u kerning a-hmzb.c-u kerning l/ya-u"},
        {"إن", "a-hmzb-u kerning n-u"},      // no leader
        {"فإن", "f-i a-hmzb-f kerning n-u"}, // a final alef has no alternate: feh's 8 alone does nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.toGlyphNames(QString::fromUtf8(c.word)).toStdString(), std::string(c.glyphs)) << c.word;
    // Every alternate digit leads to a record of the same letter's alternate,
    // in the form it stands for.
    const Ref<GlyphNameTable> t = r.codeTable->nameTable();
    int leaders = 0, followers = 0;
    for (int g = 1; g <= t->glyphCount; ++g) {
        const int d1 = t->glyphProperties[g] / 1000 % 10;
        const QString stem = t->glyphName[g].left(t->glyphName[g].size() - 2);
        const QString alternate = stem + QStringLiteral(".c") + t->glyphName[g].right(2);
        if (d1 == 8 || d1 == 9) {
            ++leaders;
            const int to = g + 10 - d1;
            ASSERT_LE(to, t->glyphCount) << t->glyphName[g].toStdString();
            EXPECT_EQ(t->glyphName[to], alternate) << t->glyphName[g].toStdString();
        } else if (d1 >= 1 && d1 <= 5) {
            ++followers;
            ASSERT_LE(g + d1, t->glyphCount) << t->glyphName[g].toStdString();
            EXPECT_EQ(t->glyphName[g + d1], alternate) << t->glyphName[g].toStdString();
        }
    }
    EXPECT_GT(leaders, 10);
    EXPECT_GE(followers, 2);
}

// An alef with the madda after it is the alef with madda, as the font composes
// them: the same glyph word as the composed letter, and a sign after the madda
// on that letter; on other letters the madda stays a mark.
TEST(WordConversionOnPackage, AlefAndMaddaApartAreTheAlefWithMadda)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    const QString alef(QChar(0x0627)), madda(QChar(0x0653)), composed(QChar(0x0622)), pause(QChar(0x06DA));
    const QString heh = QStringLiteral("\u0641\u0650\u064A\u0647\u064E"); // the letters before it
    EXPECT_EQ(r.toGlyphNames(heh + alef + madda), r.toGlyphNames(heh + composed));
    EXPECT_EQ(r.toGlyphNames(heh + alef + madda + pause), r.toGlyphNames(heh + composed + pause));
    EXPECT_TRUE(r.toGlyphNames(heh + composed + pause).endsWith(QLatin1String("a-mad-f mark-06da")))
        << r.toGlyphNames(heh + composed + pause).toStdString();
    const QString waw = QStringLiteral("\u062C\u064E\u0627\u0621\u064F\u0648");
    EXPECT_TRUE(r.toGlyphNames(waw + madda).endsWith(QLatin1String("w-u mad")))
        << r.toGlyphNames(waw + madda).toStdString();
}

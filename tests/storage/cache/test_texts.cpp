// The parsed word data of a text, cell elision, and the captions and
// navigation queries that place a text in its book.
#include "cachefixture.h"

#include "storage/cache/textdata.h"
#include "storage/cache/contentindexcache.h"
#include "storage/cache/contentnavigation.h"
#include "storage/cache/textlocation.h"

#include <QLocale>
#include <QMap>

#include "tests/testutil/testdata.h"

#include <gtest/gtest.h>

namespace {

// Checks how the stored strings of a text become word lists and sub-token arrays, how long cells
// are shortened, and how a text's place in its book becomes titles, paths and neighbouring texts.
// SubTok gathers one position of TextData's parallel arrays, so that a whole row can be compared
// and printed as a unit. The caption tests share a fixture with a hand-built node tree and a map
// in place of the text records, and so need no database. The navigation test instead runs its
// queries on small SQL tables.
struct SubTok {
    int code, length, offset, word;
    bool operator==(const SubTok& o) const
    {
        return code == o.code && length == o.length && offset == o.offset && word == o.word;
    }
};

// Lets gtest print the tokens of a failed comparison as readable tuples instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SubTok& s)
{
    return os << "(" << s.code << "," << s.length << "," << s.offset << "," << s.word << ")";
}

// The code array sets the count, so the other three arrays must be at least as long.
std::vector<SubTok> subtokens(const TextData& d)
{
    std::vector<SubTok> out;
    for (int i = 0; i < d.subtokenCode.size(); ++i)
        out.push_back({d.subtokenCode[i], d.subtokenLength[i], d.subtokenOffset[i], d.subtokenWord[i]});
    return out;
}

TEST(TextData, SubtokenGroupsTable)
{
    struct Case {
        const char* input;
        std::vector<SubTok> tokens;
        QList<int> starts;
    };
    // Semicolons part the words and commas the code:length pairs. Offsets add up the lengths
    // within a word and restart at 0: in "1:2,7:3" the second token begins at 2. An empty group
    // becomes one token 32 of length 1. A pair without a colon is skipped, and an unreadable
    // number counts as 0. The starts hold each word's first token index plus a closing total, so a
    // word's tokens run from its start to the next one; empty input leaves just {0}.
    const Case cases[] = {
        {"1:2,7:3;;5:1", {{1, 2, 0, 0}, {7, 3, 2, 0}, {32, 1, 0, 1}, {5, 1, 0, 2}}, {0, 2, 3, 4}},
        // Two empty groups in a row are two words, so 5:1 stays the fourth word.
        {"1:2;;;5:1", {{1, 2, 0, 0}, {32, 1, 0, 1}, {32, 1, 0, 2}, {5, 1, 0, 3}}, {0, 1, 2, 3, 4}},
        {";4:2", {{32, 1, 0, 0}, {4, 2, 0, 1}}, {0, 1, 2}},
        {"abc,x:4,3:", {{0, 4, 0, 0}, {3, 0, 4, 0}}, {0, 2}},
        {"", {}, {0}},
        {"32:3,21:0,13:5", {{32, 3, 0, 0}, {21, 0, 3, 0}, {13, 5, 3, 0}}, {0, 3}},
    };
    for (const Case& c : cases) {
        const TextData d(1, QString(), QString(), QString(), QString(), QString::fromLatin1(c.input));
        EXPECT_EQ(subtokens(d), c.tokens) << c.input;
        EXPECT_EQ(d.subtokenStart, c.starts) << c.input;
    }
}

TEST(TextData, WordsHeadPositionsAndClearedText)
{
    struct Case {
        const char* input;
        QStringList words;
    };
    // An empty element becomes a single blank, so it still takes up a word position. Text after a
    // closing tag joins the word before it, while text ahead of the first tag is a word of its
    // own.
    const Case cases[] = {
        {"<w>A</w><w></w><w>B</w>", {"A", " ", "B"}},
        {"<w>a</w> <w>b</w>", {"a ", "b"}},
        {"lead<w>a</w>", {"lead", "a"}},
        {"", {}},
        {"<w></w><w></w>", {" ", " "}},
        {"<W>a</W>", {"<W>a</W>"}}, // tags are case-sensitive
    };
    for (const Case& c : cases) {
        // The same input goes in as head and as tokenized text, since both must be split by the
        // same rules.
        const TextData d(3, QString::fromLatin1(c.input), QString::fromLatin1(c.input), QString(), QString(),
                         QString());
        EXPECT_EQ(d.headWords, c.words) << c.input;
        EXPECT_EQ(d.tokenizedWords, c.words) << c.input;
    }
    const TextData d(7, "<w>h</w>", "<w>t1</w><w>t2</w>", QString::fromUtf8("نص  كما هو"), "4, 5 ,,6 ,x", "");
    EXPECT_EQ(d.textNumber, 7);
    EXPECT_EQ(d.headWords, QStringList({"h"}));
    EXPECT_EQ(d.tokenizedWords, QStringList({"t1", "t2"}));
    EXPECT_EQ(d.clearedText, QString::fromUtf8("نص  كما هو"));
    // Blanks around a number are ignored and empty parts skipped, but the unreadable "x" keeps its
    // place as 0.
    EXPECT_EQ(d.ctHeadWords, QList<int>({4, 5, 6, 0}));
    EXPECT_TRUE(TextData(1, "", "", "", "", "").ctHeadWords.isEmpty());
}

TEST(ElideText, CutsAtTheLastBlankBeforeSeventy)
{
    const QString eighty(80, 'a');
    // Exactly 80 characters are still left whole; cutting starts at 81.
    EXPECT_EQ(elideText(eighty), eighty);
    QString withBlank = QString(64, 'b') + ' ' + QString(16, 'c'); // 81 characters, blank at 64
    EXPECT_EQ(elideText(withBlank), QString(64, 'b') + " ...");
    QString blankAt70 = QString(70, 'd') + ' ' + QString(20, 'e');
    // A blank at index 70 itself still counts as a place to cut.
    EXPECT_EQ(elideText(blankAt70), QString(70, 'd') + " ...");
    QString blankAfter70 = QString(75, 'f') + ' ' + QString(20, 'g');
    // The blank at 75 comes too late, so the text is cut hard after 80 characters: 75 f, the blank
    // and 4 g.
    EXPECT_EQ(elideText(blankAfter70), QString(80, 'f').left(75) + " " + QString(4, 'g') + " ...");
    EXPECT_EQ(elideText(QString(90, 'h')), QString(80, 'h') + " ...");
}

// Text records as a map the test fills.
class FakeTexts : public ITextPlaces {
public:
    // An unknown text returns false and leaves p untouched.
    bool textPlace(qint32 n, TextPlace& p) override
    {
        if (!places.contains(n))
            return false;
        p = places.value(n);
        return true;
    }
    // QMap::value gives a null string for an unknown book, which is what the path of text 15
    // expects.
    QString bookTitle(qint32 refId) override { return books.value(refId); }
    // Neither a connection nor a data folder.
    QSqlDatabase database() override { return {}; }
    QString dataFile(const QString& name) const override { return name; }

    QMap<qint32, TextPlace> places;
    QMap<qint32, QString> books;
};

// Every node belongs to book 1, and the serials are not set, because the captions are expected
// from parent links and titles alone.
Ref<ContentIndexNode> node(qint32 id, qint32 parent, const QString& title)
{
    auto* n = new ContentIndexNode;
    n->id = id, n->parentId = parent, n->refId = 1, n->nodeTitle = title;
    return Ref<ContentIndexNode>(n);
}

// The default locale belongs to the whole process, so it is saved in SetUp and put back in
// TearDown; otherwise later tests would inherit the Arabic digits.
class Captions : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = QLocale();
        testutil::useArabicLocale();
        // The titles carry dots, a leading "1 - " and a trailing blank, which the captions are
        // expected to tidy. Node 9 names a parent, 5, that the tree does not hold.
        tree.setNodes({node(1, 0, "root"), node(2, 1, QString::fromUtf8("كتاب.الإيمان 2")),
                       node(3, 2, QString::fromUtf8("1 - باب.الأول ")), node(9, 5, "orphan")});
        texts.books = {{1, QString::fromUtf8("صحيح")}};
        // In each place the first value is the book, the third the content node and the fourth the
        // number shown in the caption.
        texts.places = {
            {10, {1, 1, 1, 7}},  // a hadith in the book's own node
            {11, {1, 0, 3, 0}},  // unnumbered, two levels down
            {12, {1, 1, 3, 25}}, // numbered, two levels down
            {13, {1, 0, 0, 0}},  // no content node
            {14, {1, 1, 9, 3}},  // its node's parent is missing
            {15, {8, 1, 1, 2}},  // its book is missing
        };
    }
    void TearDown() override { QLocale::setDefault(saved); }

    QLocale saved;
    ContentIndexCache tree{nullptr};
    FakeTexts texts;
};

TEST_F(Captions, TitleLocationAndPath)
{
    const QString book = QString::fromUtf8("صحيح");
    const QString section = QString::fromUtf8("كتاب الإيمان ٢");
    const QString sub = QString::fromUtf8("باب الأول");
    struct Case {
        qint32 text;
        QString title;
        QStringList parts;
        QList<int> ids;
        QStringList path;
    };
    // The book title stands in for the root node, so "root" appears nowhere. Titles turn dots into
    // blanks, drop the leading "1 - " and use Arabic digits; paths only replace the dots, and run
    // from the deepest node up to the book. Ids match the parts one to one: for text 12 they are
    // the text number, then nodes 1, 2 and 3. A text without a node gets 0, and the missing parent
    // 5 is still listed for text 14.
    const Case cases[] = {
        {10, QString::fromUtf8("حديث ٧ - ") + book, {QString::fromUtf8("حديث ٧ "), " " + book}, {10, 1}, {book}},
        {11,
         book + " - " + section + " - " + sub,
         {book + " ", " " + section + " ", " " + sub},
         {1, 2, 3},
         {QString::fromUtf8("1 - باب الأول "), QString::fromUtf8("كتاب الإيمان 2"), book}},
        {12,
         QString::fromUtf8("حديث ٢٥ - ") + book + " - " + section + " - " + sub,
         {QString::fromUtf8("حديث ٢٥ "), " " + book + " ", " " + section + " ", " " + sub},
         {12, 1, 2, 3},
         {QString::fromUtf8("1 - باب الأول "), QString::fromUtf8("كتاب الإيمان 2"), book}},
        {13, book, {book}, {0}, {book}},
        {14,
         QString::fromUtf8("حديث ٣ - ") + book + " - orphan",
         {QString::fromUtf8("حديث ٣ "), " " + book + " ", " orphan"},
         {14, 5, 9},
         {"orphan", book}},
        {15, QString::fromUtf8("حديث ٢ - "), {QString::fromUtf8("حديث ٢ "), " "}, {15, 1}, {QString()}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textTitle(texts, &tree, c.text), c.title) << c.text;
        // Both lists start filled to show the difference: the old parts are replaced, while the
        // new ids are appended after -5.
        QStringList parts = {"old"};
        QList<int> ids = {-5};
        const QString location = textLocation(texts, &tree, c.text, parts, ids);
        // The location is the title with " * " as separator. The copy is needed because replace
        // changes the string in place and the case is const.
        EXPECT_EQ(location, QString(c.title).replace(" - ", " * ")) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
        EXPECT_EQ(ids, QList<int>({-5}) + c.ids) << c.text;
        EXPECT_EQ(textContentPath(texts, &tree, c.text), c.path) << c.text;
    }
    // The titles held by the tree are not changed by the captions.
    EXPECT_EQ(tree.getNode(2)->nodeTitle, QString::fromUtf8("كتاب.الإيمان 2"));
    // Asking again after the other texts must give the same title.
    EXPECT_EQ(textTitle(texts, &tree, 12), cases[2].title);
}

// The outputs are written only once the text is found, so even parts, otherwise replaced, keeps
// its old content.
TEST_F(Captions, UnknownTextGivesNullResultsAndLeavesOutputs)
{
    EXPECT_TRUE(textTitle(texts, &tree, 99).isNull());
    EXPECT_TRUE(textContentPath(texts, &tree, 99).isEmpty());
    QStringList parts = {"keep"};
    QList<int> ids = {4};
    EXPECT_TRUE(textLocation(texts, &tree, 99, parts, ids).isNull());
    EXPECT_EQ(parts, QStringList({"keep"}));
    EXPECT_EQ(ids, QList<int>({4}));
}

TEST(ContentNavigation, FindsTextsInsideANode)
{
    // Book 1: node 1 (1-10) holds 2 (2-5) and 3 (6-10); book 2: node 4 (1-8).
    CacheFixture db("create table dtContentIndex (ID integer, ParentID integer, REFID integer, NodeTitle text, "
                    "StartSerial integer, EndSerial integer);"
                    "insert into dtContentIndex values (1, 0, 1, 'a', 1, 10), (2, 1, 1, 'b', 2, 5), "
                    "(3, 1, 1, 'c', 6, 10), (4, 0, 2, 'd', 1, 8), (5, 1, 1, 'e', 11, 12);"
                    "create table dtText (TextNumber integer, REFID integer, ContentNodeID integer, "
                    "CNOrderNumber integer, CachedHNUM integer);"
                    "insert into dtText values (100, 1, 2, 2, 5), (101, 1, 2, 1, 4), (102, 1, 3, 1, 9), "
                    "(103, 1, 3, 2, 0), (104, 1, 1, 1, 0), (105, 2, 4, 1, 4), (106, 1, 5, 1, 0)");
    QSqlDatabase c = db.cacheDatabase(nullptr);
    struct Case {
        const char* what;
        qint32 got, expected;
    };
    // The queries run while this table is being built, and the loop below only compares. A number
    // is looked up in the whole book of the node: number 4 is found from node 3 although its text,
    // 101, lies in node 2. First and last follow the node order and then CNOrderNumber, passing
    // over texts whose number is 0, so node 1 ends with 102 and not 103. The intro is the
    // unnumbered text placed directly in the node, 104 for node 1. Wherever nothing fits, the
    // answer is 0.
    const Case cases[] = {
        {"number in book of node 3", contentnav::textNumberInNode(c, 3, 4), 101},
        {"number in book 2", contentnav::textNumberInNode(c, 4, 4), 105},
        {"number 0 runs no query", contentnav::textNumberInNode(c, 1, 0), 0},
        {"absent number", contentnav::textNumberInNode(c, 1, 77), 0},
        {"first of node 1", contentnav::firstTextOfNode(c, 1), 101},
        {"last of node 1", contentnav::lastTextOfNode(c, 1), 102},
        {"first of node 2", contentnav::firstTextOfNode(c, 2), 101},
        {"last of node 2", contentnav::lastTextOfNode(c, 2), 100},
        {"node 5 holds no numbered text", contentnav::firstTextOfNode(c, 5), 0},
        {"node 5 last", contentnav::lastTextOfNode(c, 5), 0},
        {"intro of node 1", contentnav::nodeIntroText(c, 1), 104},
        {"intro of node 2", contentnav::nodeIntroText(c, 2), 0},
        {"missing node", contentnav::firstTextOfNode(c, 99), 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.expected) << k.what;
}

} // namespace

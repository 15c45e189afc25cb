// Corpus files -> checked corpus.
#include "corpus.h"
#include "corpusfile.h"
#include "dbcheck.h"

#include <gtest/gtest.h>

using namespace sampledata;

namespace {

// Runs corpus text from string literals through parseCorpusText and buildCorpus and checks the
// Corpus or the error that comes out. kBase must build without error, and one test inspects what
// it turns into. Another appends one faulty piece to it per case, so that the refusal can be put
// down to that piece. The last test calls only the parser, because it checks the positions given
// in messages.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// A small, complete corpus; each error case appends to it.
const char* kBase = R"(
[book 1]
title = كتاب
access = k
order = 1
[node 1]
book = 1
title = كتاب
[node 2]
book = 1
parent = 1
title = باب أول
[node 3]
book = 1
parent = 2
title = فصل
[node 4]
book = 1
parent = 1
title = باب ثان
[persons]
1 | مالك
2 | نافع
[places]
1 | مكة | مَكَّة ; بكة
[poems]
1 | شعر | الطويل | باطل
[garh-grades]
1 | ثقة
[garh]
1 | 1 | 2 | 1
[connection-indexes]
1 | كتاب التخريج | التخريج
[text 1]
book = 1
node = 3
hadith = 1
chain = 1 2
takhrij = 1 7 2
speaker = 1 لبيد
body = حدثنا {garh:1 مالك} عن نافع
  قال {places:1 مكة} {poet:1 شعر}
)";

// The && keeps buildCorpus from running on blocks that did not parse, and both steps report into
// the same error. The name t.txt is what the unclosed-mark case looks for in its message.
bool build(const QString& text, Corpus* c, QString* error)
{
    QList<CorpusBlock> blocks;
    return parseCorpusText(text, "t.txt", &blocks, error) && buildCorpus(blocks, c, error);
}

} // namespace

TEST(CorpusFiles, BaseCorpusReads)
{
    Corpus c;
    QString error;
    ASSERT_TRUE(build(u(kBase), &c, &error)) << error.toStdString();
    ASSERT_EQ(c.texts.size(), 1);
    const Text& t = c.texts[0];
    EXPECT_EQ(t.chains, (QList<QList<int>>{{1, 2}}));
    // the continuation line joins the body with one blank
    EXPECT_EQ(t.body.words.size(), 7);
    ASSERT_EQ(t.takhrij.size(), 1);
    // The line "takhrij = 1 7 2" names connection index 1, link 7 and attachment 2; the id joins
    // the last two with a lam.
    EXPECT_EQ(t.takhrij[0].connId, u("7ل2"));
    EXPECT_EQ(t.takhrij[0].attached, 1);
    EXPECT_EQ(t.takhrij[0].attachmentNumber, 2);
    EXPECT_EQ(c.named.value("places").value(0).forms, (QStringList{u("مَكَّة"), u("بكة")}));
    // pre-order serials: every node's range holds its subtree
    QList<QPair<int, int>> serials;
    for (const Node& n : c.nodes)
        serials << qMakePair(n.startSerial, n.endSerial);
    // Node 1 holds node 2 (which holds node 3) and node 4. Starts count from 1 to 4 in that order
    // and an end is the last start in the subtree, so node 2 gets 2 to 3 and the leaf node 3 gets
    // 3 to 3.
    EXPECT_EQ(serials, (QList<QPair<int, int>>{{1, 4}, {2, 3}, {3, 3}, {4, 4}}));
}

TEST(CorpusFiles, InconsistentCorpusIsRefused)
{
    struct Case {
        const char* extra;
        const char* reason; // part of the error text
    };
    const Case cases[] = {
        {"[text 2]\nbook = 1\nchain = 1 9\nbody = قال", "unknown person 9"},
        {"[text 2]\nbook = 2\nbody = قال", "unknown book"},
        {"[text 2]\nbook = 1\nnode = 99\nbody = قال", "node not in its book"},
        {"[text 2]\nbook = 1\nbody = {places:5 مكة}", "unknown places 5"},
        {"[text 2]\nbook = 1\nbody = {dates:1 يوم}", "unknown dates 1"},
        {"[text 2]\nbook = 1\nbody = {poet:1 شعر}", "speaker"},
        {"[text 2]\nbook = 1\ntakhrij = 5 1\nbody = قال", "unknown connection index"},
        {"[text 1]\nbook = 1\nbody = قال", "text 1 is defined twice"},
        {"[node 5]\nbook = 1\nparent = 6\ntitle = باب\n[node 6]\nbook = 1\ntitle = ب", "parent must come before"},
        {"[garh]\n2 | 9 | 1 | 1", "garh 2"},
        {"[text 2]\nbook = 1\nbody = قال {places:1", "t.txt:"},
        {"[something]\na = b", "unknown block kind"},
        {"[persons]\nx | مالك", "not a number"},
        {"loose line", "neither"},
        {"[text 0]\nbook = 1", "positive"},
    };
    for (const Case& k : cases) {
        Corpus c;
        QString error;
        EXPECT_FALSE(build(u(kBase) + "\n" + u(k.extra) + "\n", &c, &error)) << k.extra;
        EXPECT_TRUE(error.contains(u(k.reason))) << k.extra << " -> " << error.toStdString();
    }
}

TEST(CorpusFiles, SyntaxErrorsNameTheLine)
{
    QList<CorpusBlock> blocks;
    QString error;
    // An indented line continues the entry directly above it, as in kBase; here a blank line comes
    // between, so there is nothing to continue.
    EXPECT_FALSE(parseCorpusText("[book 1]\ntitle = a\n\n  continued", "f.txt", &blocks, &error));
    EXPECT_EQ(error.left(6), QString("f.txt:"));
    EXPECT_TRUE(error.contains("continuation"));
    blocks.clear();
    EXPECT_FALSE(parseCorpusText("key = value", "f.txt", &blocks, &error));
    EXPECT_TRUE(error.startsWith("f.txt:1:"));
}

// Body markup of the corpus files -> words, sub-tokens and index marks.
#include "textmarkup.h"
#include "dbcheck.h"

#include <gtest/gtest.h>

using namespace sampledata;

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

QString heads(const ParsedBody& b)
{
    QStringList out;
    for (const Word& w : b.words)
        out << (w.head.isEmpty() ? u("_") : w.head);
    return out.join(' ');
}

QString groups(const ParsedBody& b)
{
    return toWordData(b.words).subtokens;
}

QString marks(const ParsedBody& b)
{
    QStringList out;
    for (const Mark& m : b.marks)
        out << QStringLiteral("%1:%2@%3-%4").arg(m.kind).arg(m.entity).arg(m.start).arg(m.end);
    return out.join(' ');
}

} // namespace

TEST(BodyMarkup, WordsSubtokensAndMarks)
{
    struct Case {
        const char* body;
        const char* heads; // "_" for a mark word
        const char* subtokens;
        const char* marks;
    };
    const Case cases[] = {
        // honorifics and the eulogy become one mark word each, without a head word
        {"عن أبى هريرة رضى الله عنه قال", "عن أبى هريرة _ قال", "32:2;32:3;32:5;27:12;32:3", ""},
        {"عن ابن عباس رضى الله عنهما قال", "عن ابن عباس _ قال", "32:2;32:3;32:4;29:14;32:3", ""},
        {"رسول الله صلى الله عليه وسلم قال", "رسول الله _ قال", "32:4;32:4;21:18;32:3", ""},
        {"إبراهيم عليه السلام", "إبراهيم _", "32:7;22:11", ""},
        // a formula word that stands alone is an ordinary word
        {"رضى عنه", "رضى عنه", "32:3;32:3", ""},
        // punctuation is a sub-token of its word, not part of the head word
        {"«قال» نعم، لا؟", "قال نعم لا", "32:1,32:3,32:1;32:3,32:1;32:2,32:1", ""},
        {"قال ، نعم", "قال نعم", "32:3,32:1;32:3", ""},
        // marks nest and count mark words as positions
        {"{places:1 مكة} {places:2 والمدينة}،", "مكة والمدينة", "32:3;32:8,32:1", "places:1@0-0 places:2@1-1"},
        {"{garh:4 محمد {places:8 مرو}} قال", "محمد مرو قال", "32:4;32:3;32:3", "places:8@1-1 garh:4@0-1"},
        {"{places:4 مسجد الرسول صلى الله عليه وسلم} قال", "مسجد الرسول _ قال", "32:4;32:6;21:18;32:3", "places:4@0-2"},
        // a quotation: the reference opens its first word, the closing marks end its last
        {"قال {verses:96:1-2 اقرأ باسم ربك * خلق الإنسان} ثم", "قال اقرأ باسم ربك خلق الإنسان ثم",
         "32:3;13:10,32:4;32:4;32:3;32:3;32:7,14:0,15:0;32:2", "verses:96001@1-3 verses:96002@4-5"},
        {"{verses:31:34 إن الله}", "إن الله", "13:9,32:2;32:4,14:0,15:0", "verses:31034@0-1"},
        // a line of poetry: start, middle and end marks of zero length
        {"قال << نحن الذين || على الجهاد >>", "قال نحن الذين على الجهاد", "32:3;10:0,32:3;32:5;11:0,32:3;32:6,12:0",
         ""},
        // harakat stay in the word
        {"إِنَّمَا الأَعْمَالُ", "إِنَّمَا الأَعْمَالُ", "32:8;32:11", ""},
    };
    for (const Case& c : cases) {
        ParsedBody b;
        QString error;
        ASSERT_TRUE(parseBody(u(c.body), &b, &error)) << c.body << ": " << error.toStdString();
        EXPECT_EQ(heads(b), u(c.heads)) << c.body;
        EXPECT_EQ(groups(b), u(c.subtokens)) << c.body;
        EXPECT_EQ(marks(b), u(c.marks)) << c.body;
    }
}

TEST(BodyMarkup, WordDataStrings)
{
    ParsedBody b;
    QString error;
    ASSERT_TRUE(parseBody(u("حدثنا مالك رضى الله عنه قال، نعم"), &b, &error)) << error.toStdString();
    const WordData d = toWordData(b.words);
    EXPECT_EQ(d.tokenizedWords, u("<w>حدثنا</w><w>مالك</w><w>رضى الله عنه</w><w>قال،</w><w>نعم</w>"));
    // the mark word keeps its position as an empty head word
    EXPECT_EQ(d.headWords, u("<w>حدثنا</w><w>مالك</w><w></w><w>قال</w><w>نعم</w>"));
    EXPECT_EQ(d.clearedText, u("حدثنا مالك قال نعم"));
    EXPECT_EQ(d.ctHeadWords, u("0,1,3,4"));
    EXPECT_EQ(d.subtokens, u("32:5;32:4;27:12;32:3,32:1;32:3"));
}

TEST(BodyMarkup, Errors)
{
    const char* bad[] = {
        "",                            // no words
        "{places:1 مكة",               // mark not closed
        "مكة}",                        // close without open
        "{places مكة}",                // no id
        "{places:0 مكة}",              // id not positive
        "{places:1 }",                 // mark without words
        "{verses:96:1-3 اقرأ * خلق}",  // parts do not match the verses
        "{verses:115:1 اقرأ}",         // no such surah
        "اقرأ * خلق",                  // '*' outside a quotation
        "قال << نحن || على || هنا >>", // two middles
        "قال << نحن الذين",            // line not ended
        "قال >>",                      // end without start
        "قال 12",                      // digits are not text
        "قال: نعم",                    // ':' is not kept punctuation
        "قال <",                       // stray bracket
        "«",                           // guillemet without a word
        "و{places:2 المدينة}",         // letter glued to a mark
        "{places:2 المدينة}ية",        // mark glued to the letters after it
    };
    for (const char* body : bad) {
        ParsedBody b;
        QString error;
        EXPECT_FALSE(parseBody(u(body), &b, &error)) << body;
        EXPECT_FALSE(error.isEmpty()) << body;
    }
}

// The panels that pass typed words on: contents (with its search over the
// content titles), margins and comments (no back end answers these two).
#include "tests/testutil/panelsapp.h"

#include "searchui/querywidgets/contentsqw.h"
#include "searchui/querywidgets/marginsqw.h"

#include "ui_commentsqw.h"
#include "ui_contentsqw.h"
#include "ui_marginsqw.h"

#include <gtest/gtest.h>

using namespace panels;

namespace {

// The fast closer is armed throughout. No test here picks from a list, and the boxes that do open
// are expected refusals.
class WordPanels : public ::testing::Test {
protected:
    void SetUp() override { armFastCloser(); }
    void TearDown() override { testutil::disarmUiCloser(); }
};

} // namespace

// The three modes are expressed in three flags. Identical sets all of them, all words sets only
// allWords, and any word sets none. The words are normalised on the way: a double space becomes
// one, tatweel goes and a dotted final yeh turns into the undotted one.
TEST_F(WordPanels, ContentsModesGiveKeysAndTitle)
{
    using Form = Ui::ContentsQWClass;
    struct Case {
        // An empty function leaves the mode as constructed, so the first and last rows test the
        // default, identical.
        std::function<void(Form*)> choose;
        QString typed;
        const char* allWords;
        const char* exactSequence;
        const char* completeWords;
        QString searchString;
        QString mode;
    };
    const QList<Case> cases{
        {[](Form*) {}, QStringLiteral("بدء الوحى"), "true", "true", "true", QStringLiteral("بدء الوحى"),
         QStringLiteral("متطابق")},
        {[](Form* f) { f->rbAllWords->setChecked(true); }, QStringLiteral("الإيمان  خمس"), "true", "false", "false",
         QStringLiteral("الإيمان خمس"), QStringLiteral("كل الكلمات")},
        {[](Form* f) { f->rbAnyWord->setChecked(true); }, QStringLiteral("الوحـى الإيمان"), "false", "false", "false",
         QStringLiteral("الوحى الإيمان"), QStringLiteral("أي كلمة")},
        {[](Form*) {}, QStringLiteral("النبي"), "true", "true", "true", QStringLiteral("النبى"),
         QStringLiteral("متطابق")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ContentsQW w(nullptr, appHost());
        EXPECT_TRUE(w.form()->rbIdentical->isChecked());
        c.choose(w.form());
        w.form()->leContent->setText(c.typed);
        const QMap<QString, QString> term = termOf(w);
        EXPECT_EQ(term.value("_entityType"), "content");
        EXPECT_EQ(term.value("allWords"), c.allWords);
        EXPECT_EQ(term.value("exactSequence"), c.exactSequence);
        EXPECT_EQ(term.value("completeWords"), c.completeWords);
        EXPECT_EQ(term.value("searchString"), c.searchString);
        // The title is built from the normalised words and not from the typed ones, followed by
        // the name of the mode.
        EXPECT_EQ(term.value("queryTitle"), QStringLiteral("فهرس المحتوى عن (%1) %2").arg(c.searchString, c.mode));
        // The normalised text is also written back, so the line edit, the title and the search
        // string agree after a resolve.
        EXPECT_EQ(w.form()->leContent->text(), c.searchString);
        EXPECT_GT(hitsOf(term), 0);
    }
}

// Two spaces are refused by each of the three panels with the same text but under the panel's own
// title. A refusal also has to leave earlier words in place, which is checked on the contents
// panel.
TEST_F(WordPanels, BlankLinesAreRefused)
{
    ContentsQW contents(nullptr, appHost());
    contents.form()->leContent->setText(QStringLiteral("بدء"));
    // Gives the contents panel words to keep. If this failed, the last check of the test would
    // have nothing to compare with.
    ASSERT_TRUE(contents.resolveParams());
    MarginsQW margins(nullptr, appHost());
    CommentsQW comments(nullptr, appHost());
    struct Case {
        QueryWidget* w;
        QLineEdit* line;
        QString title;
        QString text;
    };
    // The cases hold plain pointers to panels on the stack above, which outlive the loop.
    for (const Case& c : {Case{&contents, contents.form()->leContent, QStringLiteral("فهرس المحتوى"),
                               QStringLiteral("يجب تحديد كلمة بحث أو أكثر للبحث فى الفهرس")},
                          Case{&margins, margins.form()->leMarginText, QStringLiteral("فهرس الهوامش"),
                               QStringLiteral("يجب تحديد كلمة بحث أو أكثر للبحث فى الفهرس")},
                          Case{&comments, comments.form()->leInput, QStringLiteral("فهرس التعليقات"),
                               QStringLiteral("يجب تحديد كلمة بحث أو أكثر للبحث فى الفهرس")}}) {
        // Armed anew for each panel, so that the check for a single box is not thrown off by the
        // panel before.
        armFastCloser();
        c.line->setText(QStringLiteral("  "));
        EXPECT_FALSE(c.w->resolveParams());
        const QList<testutil::ClosedBox> boxes = testutil::closedBoxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.at(0).title, c.title);
        EXPECT_EQ(boxes.at(0).text, c.text);
    }
    // The refused resolve kept the contents panel's earlier words.
    QMap<QString, QString> term;
    // Reads the stored words although the line edit now holds only spaces; fillParams does not go
    // back to the line.
    contents.fillParams(term);
    EXPECT_EQ(term.value("searchString"), QStringLiteral("بدء"));
}

// Sets two panels that look alike against each other: margins restricts and normalises its input,
// comments has no validator and passes the text on unchanged.
TEST_F(WordPanels, MarginsAndCommentsKeys)
{
    MarginsQW margins(nullptr, appHost());
    ASSERT_NE(margins.form()->leMarginText->validator(), nullptr);
    margins.form()->leMarginText->setText(QStringLiteral("حدثنـا  فى"));
    QMap<QString, QString> term = termOf(margins);
    // Comparing the complete map also shows that nothing else is written, a queryTitle for
    // example.
    EXPECT_EQ(term, (QMap<QString, QString>{{"_entityType", "margins"}, {"text", QStringLiteral("حدثنا فى")}}));
    // Tatweel alone passes the blank test and leaves no words.
    margins.form()->leMarginText->setText(QStringLiteral("ـــ"));
    EXPECT_EQ(termOf(margins).value("text"), QString());

    CommentsQW comments(nullptr, appHost());
    EXPECT_EQ(comments.form()->leInput->validator(), nullptr);
    EXPECT_FALSE(comments.form()->chkInTitle->isChecked());
    // The comment text is searched by default and the title is not. The expected "inComment" below
    // comes from this initial state, as the test ticks only the title box.
    EXPECT_TRUE(comments.form()->chkInCommentText->isChecked());
    comments.form()->chkInTitle->setChecked(true);
    comments.form()->leInput->setText(QStringLiteral("النبـي"));
    term = termOf(comments);
    // kept as typed, without normalising
    EXPECT_EQ(term, (QMap<QString, QString>{{"_entityType", "comments"},
                                            {"inComment", "true"},
                                            {"inTitle", "true"},
                                            {"text", QStringLiteral("النبـي")}}));
}

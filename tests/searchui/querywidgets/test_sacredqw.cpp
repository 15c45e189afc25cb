/*
 * Drives a SacredQW through its form and checks the parameter map that comes out. A test sets the
 * line edit or the option buttons, calls resolveParams() to check and normalise the text, then
 * fillParams() to write the keys and the title. The search text is the one from the last
 * successful resolveParams(), while the option flags follow the buttons without another call. Both
 * constructor arguments are null, so the panel must work without a host.
 */
#include "searchui/querywidgets/sacredqw.h"
#include "tests/searchui/querywidgets/uihelpers.h"

#include "ui_sacredqw.h"

#include <QValidator>

#include <gtest/gtest.h>

namespace {

class SacredQWTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::ensureWidgetApp(testutil::kArabicLocale);
        armSlowCloser();
    }
    void TearDown() override { testutil::disarmUiCloser(); }
};

TEST_F(SacredQWTest, InitialOptionsGiveTheDocumentedTitleAndKeys)
{
    SacredQW w(nullptr, nullptr);
    w.form()->leInput->setText(QStringLiteral("إنما الأعمال"));
    ASSERT_TRUE(w.resolveParams());
    // The stale _entityType has to be overwritten, and comparing whole maps also shows that no
    // unexpected key is added.
    QMap<QString, QString> map{{"_entityType", "old"}};
    ASSERT_TRUE(w.fillParams(map));
    const QMap<QString, QString> expected{
        {"_entityType", "sacred"},
        {"allWords", "true"},
        {"exactSequence", "true"},
        {"completeWords", "true"},
        {"searchString", QStringLiteral("إنما الأعمال")},
        {"queryTitle", QStringLiteral("فهرس الأحاديث القدسية عن (إنما الأعمال) كل الكلمات ، متقارب ، كلمات كاملة")},
    };
    EXPECT_EQ(map, expected);
    EXPECT_FALSE(w.form()->gbSearchOption2->isEnabled());
}

TEST_F(SacredQWTest, OptionButtonsDriveTheFlagsAndTitleWords)
{
    SacredQW w(nullptr, nullptr);
    auto* f = w.form();
    w.form()->leInput->setText(QStringLiteral("قال"));
    ASSERT_TRUE(w.resolveParams());

    f->rbDistFar->setChecked(true);
    EXPECT_TRUE(f->gbSearchOption2->isEnabled());
    f->rbAnyWord->setChecked(true);
    f->rbPartialWords->setChecked(true);
    QMap<QString, QString> map;
    // resolveParams() is not repeated after the buttons change, so the flags must reach the map
    // through fillParams() alone.
    w.fillParams(map);
    EXPECT_EQ(map["allWords"], "false");
    EXPECT_EQ(map["exactSequence"], "false");
    EXPECT_EQ(map["completeWords"], "false");
    EXPECT_EQ(map["queryTitle"], QStringLiteral("فهرس الأحاديث القدسية عن (قال) بعض الكلمات ، متباعد ، كلمات جزئية"));

    // Back to consecutive words: all of the words again, group disabled.
    f->rbDistNear->setChecked(true);
    EXPECT_FALSE(f->gbSearchOption2->isEnabled());
    EXPECT_TRUE(f->rbAllWords->isChecked());
    // The map still holds the "false" values from above, so this also shows that they are
    // replaced.
    w.fillParams(map);
    EXPECT_EQ(map["allWords"], "true");
    EXPECT_EQ(map["exactSequence"], "true");
}

TEST_F(SacredQWTest, BlankWordsRefuseWithABoxAndKeepTheLastText)
{
    SacredQW w(nullptr, nullptr);
    w.form()->leInput->setText(QStringLiteral("الصلاة"));
    ASSERT_TRUE(w.resolveParams());

    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        // Arming again on each pass matters: the count of one below holds on the second pass only
        // if the first box is no longer recorded.
        testutil::armUiCloser();
        w.form()->leInput->setText(blank);
        EXPECT_FALSE(w.resolveParams());
        ASSERT_EQ(testutil::closedBoxes().size(), 1);
        EXPECT_EQ(testutil::closedBoxes().first().title, QStringLiteral("فهرس الأحاديث القدسية"));
        EXPECT_EQ(testutil::closedBoxes().first().text, QStringLiteral("يجب تحديد كلمة بحث أو أكثر للبحث فى الفهرس"));
        // A refused text stays as typed: the three spaces are not trimmed away, unlike accepted
        // text, which is written back normalised.
        EXPECT_EQ(w.form()->leInput->text(), blank);
    }
    QMap<QString, QString> map;
    w.fillParams(map);
    EXPECT_EQ(map["searchString"], QStringLiteral("الصلاة"));
}

TEST_F(SacredQWTest, TextIsNormalisedBeforeItIsSubmitted)
{
    struct Case {
        QString typed;
        QString submitted;
    };
    // Outer spaces go and inner runs shrink to one; both tatweel are dropped and the final yeh of
    // the last word becomes alef maksura.
    const QList<Case> cases{
        {QStringLiteral("  إنما    الأعمال "), QStringLiteral("إنما الأعمال")},
        {QStringLiteral("فى\u0640\u0640 النبي"), QStringLiteral("فى النبى")},
        // Only tatweel passes the blank test and submits nothing.
        {QStringLiteral("\u0640\u0640"), QString()},
    };
    for (const Case& c : cases) {
        SacredQW w(nullptr, nullptr);
        w.form()->leInput->setText(c.typed);
        ASSERT_TRUE(w.resolveParams()) << c.typed.toStdString();
        EXPECT_EQ(w.form()->leInput->text(), c.submitted);
        QMap<QString, QString> map;
        w.fillParams(map);
        EXPECT_EQ(map["searchString"], c.submitted);
        EXPECT_TRUE(map["queryTitle"].contains("(" + c.submitted + ")"));
    }
}

TEST_F(SacredQWTest, LongTextIsShortenedOnlyInTheTitle)
{
    QString text;
    while (text.size() < 100)
        text += QStringLiteral("كلمة ");
    // Each round adds five characters, so the loop stops at 100 and trimming the last space leaves
    // 99.
    text = text.trimmed();
    SacredQW w(nullptr, nullptr);
    w.form()->leInput->setText(text);
    ASSERT_TRUE(w.resolveParams());
    QMap<QString, QString> map;
    w.fillParams(map);
    EXPECT_EQ(map["searchString"], text);
    const QString title = map["queryTitle"];
    const int open = title.indexOf('(');
    const QString shown = title.mid(open + 1, title.indexOf(')') - open - 1);
    EXPECT_TRUE(shown.endsWith(" ...")) << shown.toStdString();
    // The suffix takes 4 characters, so at most 70 of the 99 typed ones appear in the title.
    EXPECT_LE(shown.size(), 74);
    EXPECT_TRUE(text.startsWith(shown.left(shown.size() - 4)));
}

TEST_F(SacredQWTest, InputAcceptsArabicOnly)
{
    SacredQW w(nullptr, nullptr);
    const QValidator* v = w.form()->leInput->validator();
    ASSERT_NE(v, nullptr);
    // Being a child of the line edit, the validator is deleted together with it.
    EXPECT_EQ(v->parent(), w.form()->leInput);
    QString arabic = QStringLiteral("قَالَ رسول");
    QString latin = QStringLiteral("abc");
    int pos = 0;
    EXPECT_EQ(v->validate(arabic, pos), QValidator::Acceptable);
    EXPECT_EQ(v->validate(latin, pos), QValidator::Invalid);
}

} // namespace

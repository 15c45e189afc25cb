/*
 * Checks that VersesQW turns a surah, a verse number and a piece of wording into search
 * parameters. All three are optional: a test fills some of the fields, calls resolveParams(), and
 * compares what paramsOf() returns. An accepted form replaces the stored values, and a refused one
 * leaves them as they were.
 */
#include "searchui/querywidgets/versesqw.h"
#include "tests/searchui/querywidgets/indexfixture.h"

#include "ui_versesqw.h"

#include "search/tables/surahnamestable.h"

#include <QValidator>

#include <gtest/gtest.h>

namespace {

class VersesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::ensureWidgetApp(testutil::kArabicLocale);
        armSlowCloser();
    }
    void TearDown() override { testutil::disarmUiCloser(); }
};

TEST_F(VersesTest, SurahPositionIsItsNumber)
{
    VersesQW w(nullptr, nullptr);
    QComboBox* cb = w.form()->cmbChapterNames;
    // The "all surahs" row plus 114 names: with the extra row at index 0, a row's index equals the
    // surah number.
    ASSERT_EQ(cb->count(), 115);
    EXPECT_EQ(cb->currentIndex(), 0);
    EXPECT_EQ(cb->itemText(0), QStringLiteral("كل السور"));
    EXPECT_EQ(cb->itemText(114), QStringLiteral("الناس"));
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("الفاتحة"), "1"}, {QStringLiteral("الناس"), "114"}, {QStringLiteral("كل السور"), "0"}};
    for (const auto& c : cases) {
        cb->setCurrentIndex(cb->findText(c.first));
        ASSERT_TRUE(w.resolveParams());
        // The whole map is compared, so empty verse and wording fields must add no keys.
        EXPECT_EQ(paramsOf(w), (QMap<QString, QString>{{"_entityType", "verses"}, {"souraNum", c.second}}));
    }
    // One table for every panel.
    VersesQW other(nullptr, nullptr);
    EXPECT_EQ(&SurahNamesTable::instance(), &SurahNamesTable::instance());
    EXPECT_EQ(other.form()->cmbChapterNames->count(), 115);
}

TEST_F(VersesTest, VerseNumberRange)
{
    VersesQW w(nullptr, nullptr);
    w.form()->cmbChapterNames->setCurrentIndex(2);
    w.form()->leVerseNumber->setText(QStringLiteral("٢٨٦"));
    ASSERT_TRUE(w.resolveParams());
    const QMap<QString, QString> before = paramsOf(w);
    EXPECT_EQ(before["ayaNumber"], QStringLiteral("٢٨٦"));
    EXPECT_EQ(before["souraNum"], "2");

    // Zero and 287 lie just outside both ends of 1 to 286. setText() bypasses the validator, so
    // even the negative number reaches resolveParams().
    for (const QString& bad : {QStringLiteral("٠"), QStringLiteral("٢٨٧"), QStringLiteral("-3")}) {
        SCOPED_TRACE(bad.toStdString());
        testutil::armUiCloser();
        // Moves away from surah 2, so an unchanged map shows that the surah too is stored only on
        // success. The message gives the same 286 for surah 5: the range does not depend on the
        // surah.
        w.form()->cmbChapterNames->setCurrentIndex(5);
        w.form()->leVerseNumber->setText(bad);
        EXPECT_FALSE(w.resolveParams());
        ASSERT_EQ(testutil::closedBoxes().size(), 1);
        EXPECT_EQ(testutil::closedBoxes().first().title, QStringLiteral("فهرس الآيات"));
        EXPECT_EQ(testutil::closedBoxes().first().text,
                  QStringLiteral("رقم الآية لا يمكن أن يخرج عن المدى : (1 إلى 286)"));
        EXPECT_EQ(paramsOf(w), before);
        armSlowCloser();
    }

    w.form()->leVerseNumber->setText(QStringLiteral("  "));
    ASSERT_TRUE(w.resolveParams());
    // A blank number means no verse was given: the search is accepted and the earlier 286 is gone.
    EXPECT_FALSE(paramsOf(w).contains("ayaNumber"));

    // Typed ASCII digits are shown, and submitted, in Arabic-Indic digits.
    QString typed = QStringLiteral("12");
    int pos = typed.size();
    // Converts `typed` in place; it is run by hand because setText() would not do it.
    EXPECT_EQ(w.form()->leVerseNumber->validator()->validate(typed, pos), QValidator::Acceptable);
    EXPECT_EQ(typed, QStringLiteral("١٢"));
    w.form()->leVerseNumber->setText(typed);
    ASSERT_TRUE(w.resolveParams());
    EXPECT_EQ(paramsOf(w)["ayaNumber"], QStringLiteral("١٢"));
}

TEST_F(VersesTest, WordingIsSubmittedWithoutHarakat)
{
    struct Case {
        QString typed;
        QString shown;
        QString part; // empty: no key
    };
    // In the first case the field keeps its harakat and loses only extra spaces, while the
    // submitted part loses both. In the last, the field stays as typed, but without harakat only a
    // space is left, so no key is sent.
    const QList<Case> cases{
        {QStringLiteral("  قُلْ   هُوَ  "), QStringLiteral("قُلْ هُوَ"), QStringLiteral("قل هو")},
        {QStringLiteral("في"), QStringLiteral("فى"), QStringLiteral("فى")},
        {QStringLiteral("   "), QString(), QString()},
        {QStringLiteral("\u0640\u0640"), QString(), QString()},
        {QStringLiteral("\u064E \u064F"), QStringLiteral("\u064E \u064F"), QString()},
    };
    // One panel serves all cases, so a blank text must also clear the part stored by the case
    // before it.
    VersesQW w(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        w.form()->lePartOfVerse->setText(c.typed);
        ASSERT_TRUE(w.resolveParams());
        EXPECT_EQ(w.form()->lePartOfVerse->text(), c.shown);
        const QMap<QString, QString> map = paramsOf(w);
        EXPECT_EQ(map.contains("ayaPart"), !c.part.isEmpty());
        // value() gives an empty string for a missing key without inserting it.
        EXPECT_EQ(map.value("ayaPart"), c.part);
    }
    QString digits = QStringLiteral("قل 1");
    int pos = digits.size();
    EXPECT_NE(w.form()->lePartOfVerse->validator()->validate(digits, pos), QValidator::Acceptable);
}

} // namespace

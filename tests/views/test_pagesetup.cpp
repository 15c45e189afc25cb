/*
 * Checks a modal print settings dialog whose values pass through a form. Values handed to the
 * setters go into the form's widgets on the first show, and later shows leave the widgets alone.
 * Once the dialog has been shown, the getters report what the form holds, so values it cannot
 * represent come back changed.
 */
#include "views/pagesetup.h"
#include "tests/testutil/widgetapp.h"
#include "ui_pagesetup.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

class PageSetupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testutil::ensureWidgetApp(); }
};

// Clicking needs a visible dialog, and the show is also what fills the form. A failed ASSERT
// leaves only this helper, so the calling test would carry on.
void showAndAccept(PageSetup& d)
{
    d.show();
    QTest::mouseClick(d.form()->pushButton, Qt::LeftButton);
    ASSERT_EQ(d.result(), int(QDialog::Accepted));
}

TEST_F(PageSetupTest, FormHoldsTheTwoGroupsAndButtons)
{
    PageSetup d;
    EXPECT_EQ(d.objectName(), QStringLiteral("PageSetup"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("إعدادات الطباعة"));
    EXPECT_TRUE(d.isModal());
    const Ui_PageSetup* ui = d.form();
    ASSERT_EQ(ui->comboBox->count(), 2);
    EXPECT_EQ(ui->comboBox->itemText(1), QStringLiteral("US Letter"));
    ASSERT_EQ(ui->comboBox_2->count(), 2);
    EXPECT_EQ(ui->comboBox_2->itemText(0), QStringLiteral("متوسط"));
    EXPECT_EQ(ui->comboBox_2->itemText(1), QStringLiteral("كبير"));
    EXPECT_EQ(ui->sbFTSHWords->minimum(), 2);
    EXPECT_EQ(ui->sbFTSHWords->maximum(), 7);
    EXPECT_TRUE(ui->pushButton->isDefault());

    d.show();
    QTest::mouseClick(ui->pushButton_2, Qt::LeftButton);
    EXPECT_EQ(d.result(), int(QDialog::Rejected));
}

TEST_F(PageSetupTest, WithoutSettersTheDefaultsComeBack)
{
    PageSetup d;
    // Before the first show the widgets hold the form's own defaults.
    EXPECT_FALSE(d.isFTSSuggestionsEnabled());
    EXPECT_EQ(d.getFTSHWords(), 2);
    showAndAccept(d);
    EXPECT_EQ(d.form()->comboBox->currentText(), QStringLiteral("A4"));
    EXPECT_EQ(d.form()->comboBox_2->currentText(), QStringLiteral("متوسط"));
    EXPECT_TRUE(d.form()->sbFTSHWords->isEnabled());
    EXPECT_EQ(d.getPaperSize(), 0);
    EXPECT_EQ(d.getFontSize(), QStringLiteral("small"));
    EXPECT_TRUE(d.isFTSSuggestionsEnabled());
    EXPECT_EQ(d.getFTSHWords(), 3);
}

TEST_F(PageSetupTest, SetValuesFillTheFormOnceAndComeBackNormalised)
{
    struct Case {
        int paper;
        QString font;
        bool fts;
        int words;
        int paperOut;
        QString fontOut;
        int wordsOut;
    };
    // The form has just two papers and two sizes, so paper 5 comes back as 2 and "medium" as
    // "large". The spin box holds 2 to 7, which turns 9 into 7 and 1 into 2.
    const Case cases[] = {
        {2, "large", true, 5, 2, "large", 5},
        {5, "medium", true, 9, 2, "large", 7},
        {0, "small", false, 1, 0, "small", 2},
    };
    for (const Case& c : cases) {
        PageSetup d;
        d.setPaperSize(c.paper);
        d.setFontSize(c.font);
        d.setFTSHSettings(c.fts, c.words);
        // Before the show, paper and font come back exactly as set, even values the form does not
        // know, such as 5.
        EXPECT_EQ(d.getPaperSize(), c.paper) << "before the show: what was set";
        EXPECT_EQ(d.getFontSize(), c.font);
        showAndAccept(d);
        EXPECT_EQ(d.getPaperSize(), c.paperOut) << c.paper;
        EXPECT_EQ(d.getFontSize(), c.fontOut) << c.paper;
        EXPECT_EQ(d.isFTSSuggestionsEnabled(), c.fts);
        // The word count is enabled or disabled from the setting when the form is filled.
        EXPECT_EQ(d.form()->sbFTSHWords->isEnabled(), c.fts);
        EXPECT_EQ(d.getFTSHWords(), c.wordsOut) << c.words;
    }
}

TEST_F(PageSetupTest, LaterShowsKeepTheUsersChoices)
{
    PageSetup d;
    d.setPaperSize(0);
    d.setFTSHSettings(false, 4);
    d.show();
    d.form()->comboBox->setCurrentIndex(1);
    d.form()->chkEnableFTSSuggestions->setChecked(true);
    EXPECT_FALSE(d.form()->sbFTSHWords->isEnabled()) << "the check box does not drive the word count";
    d.hide();
    // If this second show filled the form again, paper would return to 0 and the check box to off.
    // Instead, index 1 is kept and reads as paper 2.
    d.show();
    EXPECT_EQ(d.getPaperSize(), 2);
    EXPECT_TRUE(d.isFTSSuggestionsEnabled());
    d.hide();
}

} // namespace

/*
 * Tests the pick list dialog by setting its filter, current row and buttons through form() and
 * reading selectedIndex and result(). Rows are counted in two ways: the view counts what the
 * filter leaves, while selectedIndex counts in the list the caller passed in. Most tests click
 * buttons without running the dialog; the last one runs exec() with the box closer going at full
 * speed.
 */
#include "searchui/querywidgets/resolvedialog.h"
#include "tests/searchui/querywidgets/uihelpers.h"

#include "ui_resolvedialog.h"

#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ResolveDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::ensureWidgetApp(testutil::kArabicLocale);
        armSlowCloser();
    }
    void TearDown() override { testutil::disarmUiCloser(); }

    // Reads the model behind the view, so the filter has already been applied. Only the first
    // column is returned.
    static QStringList shownRows(ResolveDialog& d)
    {
        QStringList out;
        auto* m = d.form()->listWidget->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString();
        return out;
    }
    // The row counts among the rows shown at that moment, not in the caller's list. Set it before
    // or after the filter with that in mind.
    static void setCurrentRow(ResolveDialog& d, int row)
    {
        auto* view = d.form()->listWidget;
        view->setCurrentIndex(view->model()->index(row, 0));
    }
};

TEST_F(ResolveDialogTest, FilteredChoiceReportsThePositionInTheCallersList)
{
    ResolveDialog d(QStringList{QStringLiteral("مكة"), QStringLiteral("المدينة"), QStringLiteral("مكة المكرمة")}, "t",
                    QString(), nullptr);
    d.form()->leFilter->setText(QStringLiteral("مكة"));
    EXPECT_EQ(shownRows(d), (QStringList{QStringLiteral("مكة"), QStringLiteral("مكة المكرمة")}));
    // The filter hides المدينة, so shown row 1 is مكة المكرمة, which is entry 2 of the caller's
    // list. Reporting the shown row would give 1.
    setCurrentRow(d, 1);
    d.form()->btnOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.selectedIndex, 2);
}

TEST_F(ResolveDialogTest, FilterMatchesInsideCaseSensitivelyAndBlankShowsAll)
{
    const QStringList items{"Alpha", "beta", "alphabet"};
    struct Case {
        QString filter;
        QStringList shown;
    };
    // The filter is trimmed before it is compared: " bet " finds beta and alphabet, and blanks
    // alone filter nothing. The last case follows one without matches, so it also shows that all
    // rows come back.
    const QList<Case> cases{
        {"lph", {"Alpha", "alphabet"}},
        {"alpha", {"alphabet"}},
        {"   ", items},
        {" bet ", {"beta", "alphabet"}},
        {"zzz", {}},
        {"", items},
    };
    ResolveDialog d(items, "t", QString(), nullptr);
    for (const Case& c : cases) {
        d.form()->leFilter->setText(c.filter);
        EXPECT_EQ(shownRows(d), c.shown) << c.filter.toStdString();
    }
}

TEST_F(ResolveDialogTest, OkWithoutACurrentRowKeepsTheDialogOpen)
{
    ResolveDialog d(QStringList{"a", "b", "c"}, "t", QString(), nullptr);
    d.show();
    // Clears the current row explicitly, so the test does not depend on whether the dialog starts
    // with one.
    d.form()->listWidget->setCurrentIndex(QModelIndex());
    d.form()->btnOK->click();
    EXPECT_TRUE(d.isVisible());
    // 0 is also the value of QDialog::Rejected, so the visible dialog above is what shows that it
    // was not closed.
    EXPECT_EQ(d.result(), 0);

    // The current row filtered away is no current row either.
    setCurrentRow(d, 2);
    d.form()->leFilter->setText("a");
    d.form()->btnOK->click();
    EXPECT_TRUE(d.isVisible());
    d.form()->btnCancel->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(ResolveDialogTest, CurrentRowFollowsItsEntryThroughTheFilter)
{
    ResolveDialog d(QStringList{"xa", "yb", "xc"}, "t", QString(), nullptr);
    // Entry 2, xc, becomes shown row 1 once the filter drops yb. The choice must still report 2.
    setCurrentRow(d, 2);
    d.form()->leFilter->setText("x");
    d.form()->btnOK->click();
    EXPECT_EQ(d.selectedIndex, 2);
}

TEST_F(ResolveDialogTest, DoubleClickChoosesTheCurrentRow)
{
    ResolveDialog d(QStringList{"a", "b", "c"}, "t", QString(), nullptr);
    // The current row is 1 while the signal names row 0, so the two possible answers can be told
    // apart.
    setCurrentRow(d, 1);
    // The index the signal carries does not count.
    emit d.form()->listWidget->doubleClicked(d.form()->listWidget->model()->index(0, 0));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.selectedIndex, 1);
}

TEST_F(ResolveDialogTest, TitleAndPromptAndHeaders)
{
    ResolveDialog plain(QStringList{"a"}, QStringLiteral("فهرس"), QString(), nullptr);
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("فهرس"));
    EXPECT_EQ(plain.form()->lblTitle->text(), QStringLiteral("اختر عنصرا من القائمة:"));
    EXPECT_TRUE(plain.form()->listWidget->horizontalHeader()->isHidden());
    EXPECT_EQ(plain.form()->listWidget->model()->columnCount(), 1);

    // The constructor with headers takes rows of cells and shows a header line; the one with a
    // plain list has one column and hides it.
    ResolveDialog table(QStringList{QStringLiteral("الجذر"), QStringLiteral("الكلمة")},
                        QList<QStringList>{{"r1", "w1"}, {"r2", "w2"}}, "t", QStringLiteral("اختر:"), nullptr);
    EXPECT_EQ(table.form()->lblTitle->text(), QStringLiteral("اختر:"));
    EXPECT_FALSE(table.form()->listWidget->horizontalHeader()->isHidden());
    auto* m = table.form()->listWidget->model();
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("الكلمة"));
    EXPECT_EQ(m->index(1, 1).data().toString(), "w2");
    // Only the first column is filtered.
    table.form()->leFilter->setText("w1");
    // w1 stands in the second column of the first row, so a filter over all columns would leave
    // one row.
    EXPECT_EQ(m->rowCount(), 0);
}

TEST_F(ResolveDialogTest, TableSelectionChangeGivesTheTableTheFocus)
{
    ResolveDialog d(QStringList{"a", "b"}, QList<QStringList>{{"r1", "w1"}, {"r2", "w2"}}, "t", QString(), nullptr);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.form()->leFilter->setFocus();
    // The focus must really be in the filter first, or the check at the end would say nothing
    // about the selection change.
    ASSERT_TRUE(d.form()->leFilter->hasFocus());
    d.form()->listWidget->selectRow(1);
    EXPECT_TRUE(d.form()->listWidget->hasFocus());
}

} // namespace

// The box closer under the tests is only a net: a pick list the test's own
// driver handles is left to it, however soon the closer comes round on a
// busy machine (here: every millisecond, and still after the dialog shows).
TEST(PickListDriver, IsNeverBeatenByTheBoxCloser)
{
    testutil::ensureWidgetApp(testutil::kArabicLocale);
    testutil::UiCloserOptions everyMs;
    everyMs.intervalMs = 1;
    // 1 << 30 ms is about twelve days, so neither time limit can fire during the test. What
    // remains is the closer's turn every millisecond.
    everyMs.closeWindowsAfterMs = 1 << 30;
    everyMs.quitAfterMs = 1 << 30;
    testutil::armUiCloser(everyMs);
    // The outcome could depend on timing, so one good round proves little; twenty are run.
    for (int i = 0; i < 20; ++i) {
        ResolveDialog d(QStringList{QStringLiteral("مكة"), QStringLiteral("المدينة")}, "t", QString(), nullptr);
        // Must be set before exec(), which does not return until the dialog is closed. Each round
        // sets it again for its own dialog.
        onNextPickList([](ResolveDialog* shown) {
            // The closer's turns come first: the driver is late on purpose.
            QTest::qWait(5);
            auto* view = shown->form()->listWidget;
            view->setCurrentIndex(view->model()->index(1, 0));
            shown->form()->btnOK->click();
        });
        ASSERT_EQ(d.exec(), QDialog::Accepted) << "round " << i;
        EXPECT_EQ(d.selectedIndex, 1);
    }
    // Had the closer taken even one of the dialogs, it would be in this record.
    EXPECT_TRUE(testutil::closedBoxes().isEmpty());
    testutil::disarmUiCloser();
}

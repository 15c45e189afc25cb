// The merge target dialog (only OK accepts, and then with the chosen row) and
// the update failure dialog (its link and its ways out).
#include "tests/testutil/dialogsapp.h"
#include "mainwindow/dialogs/selectmergebasedlg.h"
#include "mainwindow/dialogs/updatefailuredlg.h"
#include "query/editable/textindex.h"
#include "tests/testutil/uicloser.h"
#include "ui_selectmergebasedlg.h"
#include "ui_updatefailuredlg.h"

#include <QDesktopServices>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The leading numbers don't follow the rows: row 2 holds 3. A mergeBase of 2 can therefore only be
// a row number.
QList<IndexItem> threeWords()
{
    return {{4, {QStringLiteral("أصل"), QStringLiteral("أ"), QStringLiteral("م")}},
            {1, {QStringLiteral("جذر"), QStringLiteral("ب"), QStringLiteral("م2")}},
            {3, {QStringLiteral("حذر"), QStringLiteral("أ"), QStringLiteral("م")}}};
}

struct MergeCase {
    const char* name;
    int items; // how many of threeWords
    std::function<void(SelectMergeBaseDlg&)> act;
    int result; // exec's answer
    // Follows the selected row even when the dialog is rejected: picking row 1 and cancelling
    // leaves 1. Whoever uses it has to look at exec's answer first.
    int mergeBase;
};

TEST(SelectMergeBaseDlg, AcceptsOnlyThroughOk)
{
    ensureDialogsApp();
    auto ok = [](SelectMergeBaseDlg& d) { QTest::mouseClick(d.findChild<QPushButton*>("pbOK"), Qt::LeftButton); };
    // Returns a click for the given row. The row is captured by value because the outer call is
    // over by the time the click runs.
    auto pickRow = [](int row) {
        return [row](SelectMergeBaseDlg& d) {
            auto* table = d.findChild<QTableWidget*>("twItems");
            // visualItemRect answers in viewport coordinates, so the click must go to the viewport
            // and not to the table.
            const QRect cell = table->visualItemRect(table->item(row, 0));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        };
    };
    const MergeCase cases[] = {
        {"OK at once takes the first", 3, ok, QDialog::Accepted, 0},
        {"third row then OK", 3,
         [&](SelectMergeBaseDlg& d) {
             pickRow(2)(d);
             ok(d);
         },
         QDialog::Accepted, 2},
        {"a pick then Cancel", 3,
         [&](SelectMergeBaseDlg& d) {
             pickRow(1)(d);
             QTest::mouseClick(d.findChild<QPushButton*>("pbCancel"), Qt::LeftButton);
         },
         QDialog::Rejected, 1},
        {"Escape", 3, [](SelectMergeBaseDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected, 0},
        {"window closed", 3, [](SelectMergeBaseDlg& d) { d.close(); }, QDialog::Rejected, 0},
        {"double click does not edit", 3,
         [&](SelectMergeBaseDlg& d) {
             auto* table = d.findChild<QTableWidget*>("twItems");
             const QRect cell = table->visualItemRect(table->item(1, 0));
             // The double click still selects row 1, which is why this case expects mergeBase 1,
             // but it must not open an editor that would take the typed text.
             QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
             typeText(table, QStringLiteral("xyz"));
             EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("جذر"));
             d.close();
         },
         QDialog::Rejected, 1},
    };
    StrangeWordsIndex index(nullptr);
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SelectMergeBaseDlg dialog(&index, threeWords().mid(0, c.items));
        auto* table = dialog.form()->twItems;
        ASSERT_EQ(table->rowCount(), c.items);
        ASSERT_EQ(table->columnCount(), 3);
        EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("الكلمة"));
        // Reads the third row without a null check, so a new case with fewer than three items
        // would crash here.
        EXPECT_EQ(table->item(2, 0)->text(), QStringLiteral("حذر"));
        EXPECT_EQ(dialog.mergeBase, 0);
        // exec blocks, so the action is queued first and runs inside its event loop. With the
        // dialog as context, a timer still waiting is dropped when the dialog goes, and the
        // captured references can't dangle.
        QTimer::singleShot(0, &dialog, [&]() { c.act(dialog); });
        // -7 is neither Accepted nor Rejected, so the comparison below fails instead of the test
        // waiting forever.
        QTimer::singleShot(3000, &dialog, [&]() { dialog.done(-7); }); // a case that hangs fails
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_EQ(dialog.mergeBase, c.mergeBase);
    }
}

TEST(SelectMergeBaseDlg, NoItemsShowsTheBoxAndStaysOpen)
{
    ensureDialogsApp();
    testutil::UiCloserOptions options;
    // Ten minutes for both limits, far beyond the test's length, so that the dialog itself is left
    // open and only the box is answered.
    options.closeWindowsAfterMs = 600000;
    options.quitAfterMs = 600000;
    testutil::armUiCloser(options);
    PlacesIndex index(nullptr);
    SelectMergeBaseDlg dialog(&index, {});
    dialog.show();
    // With no rows there is no selection; -1 is the value that makes OK show the box instead of
    // accepting.
    EXPECT_EQ(dialog.mergeBase, -1);
    // The box is modal inside the click; the closer answers it.
    QTest::mouseClick(dialog.form()->pbOK, Qt::LeftButton);
    testutil::disarmUiCloser();
    ASSERT_EQ(testutil::closedBoxes().size(), 1);
    EXPECT_EQ(testutil::closedBoxes()[0].title, QStringLiteral("دمج"));
    EXPECT_EQ(testutil::closedBoxes()[0].text, QStringLiteral("يرجى اختيار عنصر ليتم الدمج إليه."));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

// QDesktopServices calls the handler by the name given as a string, so open must remain a slot
// taking a QUrl.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

TEST(UpdateFailureDlg, LinkOpensOnceLeftToRightAndEveryWayOutRejects)
{
    ensureDialogsApp();
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    {
        UpdateFailureDlg dialog;
        QLabel* link = dialog.form()->lblLink;
        EXPECT_EQ(link->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(dialog.layoutDirection(), Qt::RightToLeft);
        EXPECT_TRUE(link->text().contains(QStringLiteral("/zvnupdate/")));
        EXPECT_EQ(manualUpdateUrl().path(), QStringLiteral("/zvnupdate/"));
        dialog.show();
        // The label runs left to right, so its text starts at the left edge and 20 pixels in lies
        // on the link; the middle of a wide label might miss it.
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(20, link->height() / 2));
        QCoreApplication::processEvents();
        // The label opens the link itself; the slot opens only when it is told.
        ASSERT_EQ(recorder.opened.size(), 1);
        EXPECT_EQ(recorder.opened[0], manualUpdateUrl());
    }
    // The OK button is among them: this dialog has nothing to accept, so it ends in Rejected too.
    const std::function<void(UpdateFailureDlg&)> ways[] = {
        [](UpdateFailureDlg& d) { QTest::mouseClick(d.form()->pbOK, Qt::LeftButton); },
        [](UpdateFailureDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](UpdateFailureDlg& d) { d.close(); },
    };
    for (const auto& way : ways) {
        UpdateFailureDlg dialog;
        QTimer::singleShot(0, &dialog, [&]() { way(dialog); });
        QTimer::singleShot(3000, &dialog, [&]() { dialog.done(-7); });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    }
    // The handler is registered for the whole process while recorder lives only in this test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

} // namespace

#include "test_smalldialogs.moc"

// A test's answerer stands in for the boxes of its window and the widgets inside
// it, and for no other window's; taking it away brings the real boxes back.
#include "tests/testutil/dialogsapp.h"
#include "mainwindow/dialogs/messagebox.h"
#include "tests/testutil/uicloser.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxAnswerer, AnswersOnlyTheBoxesOfItsOwnWindow)
{
    ensureDialogsApp();
    testutil::UiCloserOptions options;
    options.closeWindowsAfterMs = 600000;
    options.quitAfterMs = 600000;
    testutil::armUiCloser(options);

    QWidget first, second;
    QWidget* inner = new QWidget(&first);
    QStringList askedFirst, askedSecond;
    setMessageBoxAnswerer(&first, [&](const MessageBoxRequest& r) {
        askedFirst << r.text;
        return 1;
    });
    setMessageBoxAnswerer(&second, [&](const MessageBoxRequest& r) {
        askedSecond << r.text;
        return 2;
    });

    const QStringList buttons = {QStringLiteral("نعم"), QStringLiteral("لا"), QStringLiteral("إلغاء")};
    EXPECT_EQ(showMessageBox(inner, QMessageBox::Question, QStringLiteral("أ"), QStringLiteral("من الداخل"), buttons),
              1);
    EXPECT_EQ(
        showMessageBox(&second, QMessageBox::Question, QStringLiteral("ب"), QStringLiteral("من الثانية"), buttons), 2);
    EXPECT_EQ(askedFirst, QStringList{QStringLiteral("من الداخل")});
    EXPECT_EQ(askedSecond, QStringList{QStringLiteral("من الثانية")});

    // Without its answerer the first window shows a real box again (the closer shuts it).
    setMessageBoxAnswerer(&first, nullptr);
    showMessageBox(inner, QMessageBox::Warning, QStringLiteral("ج"), QStringLiteral("صندوق حقيقي"));
    testutil::disarmUiCloser();
    EXPECT_EQ(askedFirst.size(), 1);
    EXPECT_EQ(askedSecond.size(), 1);
    ASSERT_EQ(testutil::closedBoxes().size(), 1);
    EXPECT_EQ(testutil::closedBoxes()[0].text, QStringLiteral("صندوق حقيقي"));
}

} // namespace

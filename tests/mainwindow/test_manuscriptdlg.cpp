/*
 * Checks that the manuscript dialog, given an application with no manuscripts, hides its list,
 * shows a blank page and still closes by its button.
 */
#include "app/hadithapplication.h"
#include "mainwindow/dialogs/manuscriptinfodlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QtWebKitWidgets/QWebView>

#include <gtest/gtest.h>

namespace {

// An application that has loaded nothing: the list is empty, so the page
// stays blank and no page is built.
TEST(ManuscriptInfoDlg, EmptyListLeavesTheBlankPage)
{
    // QApplication keeps references to these, so they are declared before it and outlive it.
    int argc = 1;
    char arg0[] = "mainwindow_manuscripts_tests";
    char* argv[] = {arg0, nullptr};
    HadithApplication app(argc, argv);
    ASSERT_TRUE(app.getManuscriptsInfo().manuscripts.isEmpty());
    ManuscriptInfoDlg dlg(QStringLiteral("Q"), app);
    auto* combo = dlg.findChild<QComboBox*>("cbManuscripts");
    auto* view = dlg.findChild<QWebView*>("wvInfo");
    ASSERT_TRUE(combo && view);
    EXPECT_EQ(combo->count(), 0);
    // isHidden() tells an explicit hide; isVisible() would be false for any child before the
    // dialog is shown.
    EXPECT_TRUE(combo->isHidden());
    EXPECT_EQ(view->url(), QUrl(QStringLiteral("about:blank")));
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("معلومات المخطوط"));
    dlg.show();
    QTest::mouseClick(dlg.findChild<QPushButton*>("pbClose"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
}

} // namespace

/*
 * Checks how the help dialog makes the path of its index page from a data folder, and how its
 * window opens and closes when that page does not exist.
 */
#include "mainwindow/dialogs/helpwidget.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

namespace {

TEST(HelpWidget, IndexPathAddsOneSeparator)
{
    // A separator is added only where the folder does not end in one; an empty folder therefore
    // gives a path at the root.
    const struct {
        const char* data;
        const char* expected;
    } cases[] = {
        {"/opt/zvn/data", "/opt/zvn/data/index.htm"},
        {"/opt/zvn/data/", "/opt/zvn/data/index.htm"},
        {"", "/index.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelpWidget::indexPath(QString::fromUtf8(c.data)), QString::fromUtf8(c.expected)) << c.data;
}

// No index page: the dialog still opens maximized and its button closes it.
TEST(HelpWidget, OpensMaximizedAndClosesWithoutAnIndexPage)
{
    testutil::ensureWidgetApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The new folder is empty, so the address checked below names a file that does not exist.
    HelpWidget w(nullptr, dir.path());
    EXPECT_EQ(w.pageUrl(), QUrl::fromLocalFile(dir.path() + QStringLiteral("/index.htm")));
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("المساعدة"));
    w.show();
    ASSERT_TRUE(w.isVisible());
    auto* close = w.findChild<QPushButton*>("pbClose");
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

} // namespace

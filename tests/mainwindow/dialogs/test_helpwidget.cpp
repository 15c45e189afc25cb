/*
 * Tests the help window and the help pages it shows. The HelpWidget tests need no real pages: they
 * check how the index path is built and how the window opens and closes over an empty folder. The
 * HelpPages tests read the folder named by ZVN_SAMPLE_DATA; one crawls the pages from index.htm
 * and compares what it reached with the files on disk, the other loads three pages in the window's
 * own view and saves pictures of them.
 */
#include "mainwindow/dialogs/helpwidget.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

namespace {

// A trailing slash is not doubled, and an empty folder still gets the separator, which makes the
// path absolute.
TEST(HelpWidget, IndexPathAddsOneSeparator)
{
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
    // Qt needs the application object before the first widget is built.
    testutil::ensureWidgetApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder is new and empty, so the index page is sure to be missing, yet pageUrl() must
    // still name it.
    HelpWidget w(nullptr, dir.path());
    EXPECT_EQ(w.pageUrl(), QUrl::fromLocalFile(dir.path() + QStringLiteral("/index.htm")));
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("المساعدة"));
    w.show();
    ASSERT_TRUE(w.isVisible());
    // Looked up by object name, so renaming the button in the dialog breaks this test. The
    // assertion stops the test before a null button would be clicked.
    auto* close = w.findChild<QPushButton*>("pbClose");
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

} // namespace

namespace {

// The help pages as the build installs them into the data folder.
QString helpDataFolder()
{
    // An unset variable gives an empty path, which QDir takes as the current folder; the crawl's
    // first assertion then fails unless an index.htm lies there.
    return QString::fromLocal8Bit(qgetenv("ZVN_SAMPLE_DATA"));
}

bool loadPage(QWebFrame* frame, const QUrl& url)
{
    // The spy is connected before the load begins, so a quick finish is not missed. The result is
    // false on a timeout of 15 seconds as well as when the page reports a failed load.
    QSignalSpy finished(frame, &QWebFrame::loadFinished);
    frame->load(url);
    return finished.wait(15000) && finished.first().first().toBool();
}

// Every page reached from "index.htm": each link, style sheet and picture is
// found by the web view itself (pictures decoded, anchors present), nothing
// leaves the data folder, no page runs a script, and every page of the help
// folder is reached.
TEST(HelpPages, EveryLinkFromTheIndexFindsItsTarget)
{
    testutil::ensureWidgetApp();
    const QDir data(helpDataFolder());
    ASSERT_TRUE(data.exists(QStringLiteral("index.htm"))) << data.path().toStdString();

    QWebPage page;
    QStringList queue{data.filePath(QStringLiteral("index.htm"))};
    // Pages are marked when queued, not when loaded, so pages that link to each other do not keep
    // the crawl going forever.
    QSet<QString> seen(queue.begin(), queue.end());
    int links = 0, pictures = 0;
    while (!queue.isEmpty()) {
        const QString file = queue.takeFirst();
        // Adds the current page to each failure message inside this round of the loop.
        SCOPED_TRACE(file.toStdString());
        QWebFrame* frame = page.mainFrame();
        ASSERT_TRUE(loadPage(frame, QUrl::fromLocalFile(file)));
        EXPECT_FALSE(frame->title().isEmpty());
        EXPECT_EQ(frame->documentElement().attribute(QStringLiteral("dir")), QStringLiteral("rtl"));
        EXPECT_EQ(frame->findAllElements(QStringLiteral("script")).count(), 0);

        struct Target {
            QUrl url;
            bool picture;
        };
        QList<Target> targets;
        // Addresses are resolved against the page they stand on, so the same relative link can
        // mean different files in different folders. Style sheets are gathered here too and count
        // as links.
        for (const QWebElement& e : frame->findAllElements(QStringLiteral("a[href], link[href]")))
            targets.append({frame->baseUrl().resolved(QUrl(e.attribute(QStringLiteral("href")))), false});
        for (QWebElement e : frame->findAllElements(QStringLiteral("img"))) {
            targets.append({frame->baseUrl().resolved(QUrl(e.attribute(QStringLiteral("src")))), true});
            // A browser also calls a broken picture complete; the natural width above 0 is what
            // shows that it was decoded.
            EXPECT_TRUE(e.evaluateJavaScript(QStringLiteral("this.complete && this.naturalWidth > 0")).toBool())
                << "picture not shown: " << e.attribute(QStringLiteral("src")).toStdString();
        }
        for (const Target& t : targets) {
            ASSERT_TRUE(t.url.isLocalFile()) << "leaves the data folder: " << t.url.toString().toStdString();
            // The canonical path is empty for a missing file, which the next assertion relies on.
            // It also resolves ".." and symbolic links, so different spellings of one page share
            // an entry in seen, and a "#part" at the end of a link plays no role.
            const QString target = QFileInfo(t.url.toLocalFile()).canonicalFilePath();
            ASSERT_FALSE(target.isEmpty()) << "missing: " << t.url.toString().toStdString();
            // The added slash keeps out neighbours with a similar name: /a/data2/x.htm starts with
            // /a/data but not with /a/data/.
            EXPECT_TRUE(target.startsWith(QFileInfo(data.path()).canonicalFilePath() + QLatin1Char('/')))
                << target.toStdString();
            ++(t.picture ? pictures : links);
            // Style sheets and pictures need only exist; pages are queued to have their own links
            // followed.
            if (target.endsWith(QLatin1String(".htm")) && !seen.contains(target)) {
                seen.insert(target);
                queue.append(target);
            }
        }
    }
    // The reverse check: it starts from the files and finds pages that no link reaches. The index
    // lies outside the help folder, so it is not part of onDisk.
    QDirIterator pagesOnDisk(data.filePath(QStringLiteral("help")), {QStringLiteral("*.htm")}, QDir::Files,
                             QDirIterator::Subdirectories);
    int onDisk = 0;
    while (pagesOnDisk.hasNext()) {
        const QString file = QFileInfo(pagesOnDisk.next()).canonicalFilePath();
        ++onDisk;
        EXPECT_TRUE(seen.contains(file)) << "no link leads to " << file.toStdString();
    }
    // These lower bounds keep the test from passing on a nearly empty folder, where the loops
    // above would have little or nothing to check.
    EXPECT_GE(onDisk, 10) << "a page for each window a reader uses";
    EXPECT_GT(pictures, 10);
    EXPECT_GT(links, onDisk);
}

// The help window opens on the index page of the data folder.
TEST(HelpPages, HelpWindowShowsTheIndexAndItsPages)
{
    testutil::ensureWidgetApp();
    HelpWidget w(nullptr, helpDataFolder());
    auto* view = w.findChild<QWebView*>(QStringLiteral("webView"));
    ASSERT_TRUE(view);
    // Connected before show(), so a load that finishes while the window appears is still counted.
    QSignalSpy finished(view, &QWebView::loadFinished);
    w.show();
    // Leaves the maximized state the window opens in, so that the saved pictures have a fixed size
    // whatever the screen.
    w.setWindowState(Qt::WindowNoState);
    w.resize(1100, 780);
    ASSERT_TRUE(finished.wait(15000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(view->title(), QString::fromUtf8("مساعدة موسوعة الحديث الشريف"));
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    w.grab().save(testutil::screenPath(QStringLiteral("help-index.png")));

    // A link of the index, followed by the view itself.
    const QWebElement link =
        view->page()->mainFrame()->findFirstElement(QStringLiteral("a[href=\"help/results.htm\"]"));
    // Fails here if the index no longer links to the results page under exactly this address.
    ASSERT_FALSE(link.isNull());
    // Drops the index page's signal, so the spy holds just the load that follows.
    finished.clear();
    view->load(view->url().resolved(QUrl(link.attribute(QStringLiteral("href")))));
    ASSERT_TRUE(finished.wait(15000));
    EXPECT_EQ(view->title(), QString::fromUtf8("نتائج البحث"));
    QApplication::processEvents();
    w.grab().save(testutil::screenPath(QStringLiteral("help-page-results.png")));

    finished.clear();
    // Resolved against the page now shown: from help/results.htm, "keyboard.htm" leads to
    // help/keyboard.htm, not to a file beside the index.
    view->load(view->url().resolved(QUrl(QStringLiteral("keyboard.htm"))));
    ASSERT_TRUE(finished.wait(15000));
    EXPECT_EQ(view->title(), QString::fromUtf8("لوحة المفاتيح"));
    QApplication::processEvents();
    w.grab().save(testutil::screenPath(QStringLiteral("help-page-keyboard.png")));
}

} // namespace

// The manuscript information dialog: the page it builds, and the dialog over
// an application that has loaded nothing.
#include "app/hadithapplication.h"
#include "mainwindow/dialogs/manuscriptinfodlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QtWebKitWidgets/QWebView>

#include <gtest/gtest.h>

namespace {

// Sets the name, which the lookups compare, and the fields as title and text pairs; everything
// else in m keeps its default.
ManuscriptInfo manuscript(const QString& name, QList<QPair<QString, QString>> fields = {})
{
    ManuscriptInfo m;
    m.name = name;
    m.properties = fields;
    m.isNull = false;
    return m;
}

// Marks each call so the page shows size, colour and the fragment cut.
QStringList fakeRender(const QString& text, int size, const QColor& colour, int perWord)
{
    // Size 16 in red gives "16/r:"; a colour other than red gives "b".
    const QString tag = QStringLiteral("%1/%2:").arg(size).arg(colour == QColor(Qt::red) ? "r" : "b");
    // With perWord 0 the text stays one fragment, spaces included. Otherwise "one two" becomes two
    // fragments, each with its own tag.
    if (perWord == 0)
        return {tag + text};
    QStringList words;
    for (const QString& w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words << tag + w;
    return words;
}

// Cuts the template at its first "%1", checks that the page begins and ends with the two halves,
// and returns what was filled in between. A failed check is reported but does not stop the cut.
QString rowsOf(const QString& page)
{
    const QString head = QString::fromUtf8(manuscriptPageTemplate).section(QStringLiteral("%1"), 0, 0);
    const QString tail = QString::fromUtf8(manuscriptPageTemplate).section(QStringLiteral("%1"), 1);
    EXPECT_TRUE(page.startsWith(head));
    EXPECT_TRUE(page.endsWith(tail));
    return page.mid(head.size(), page.size() - head.size() - tail.size());
}

TEST(ManuscriptInfo, InitialIndexIsTheLastMatchOrZero)
{
    const QList<ManuscriptInfo> list{manuscript("A"), manuscript("B"), manuscript("A")};
    // "A" stands at 0 and 2, and the later one wins. Because 0 is also the answer for no match and
    // for an empty list, a caller can't take it as proof that an entry exists.
    EXPECT_EQ(manuscriptInitialIndex(list, "A"), 2);
    EXPECT_EQ(manuscriptInitialIndex(list, "B"), 1);
    EXPECT_EQ(manuscriptInitialIndex(list, "none"), 0);
    EXPECT_EQ(manuscriptInitialIndex({}, "A"), 0);
}

TEST(ManuscriptInfo, PageHasSiglumRowThenOneRowPerFieldWithEveryLineEnded)
{
    const QList<ManuscriptInfo> list{
        manuscript("Q", {{QStringLiteral("  Place "), QStringLiteral("one two\r\n\r\n three ")}})};
    const QString rows = rowsOf(manuscriptPageHtml(list, "Q", fakeRender));
    // The title loses its outer spaces. The text has three lines, the middle one empty, and each
    // is closed by a break, so the empty line leaves two breaks in a row.
    const QString expected =
        QString::fromUtf8("<tr><td><span class=\"header\">16/r:رمز المخطوط</span></td><td>16/b:Q</td></tr>")
        + QStringLiteral("<tr><td class=\"alt\"><span class=\"header\">16/r:Place</span></td>"
                         "<td>16/b:one 16/b:two<br/><br/>16/b:three<br/></td></tr>");
    EXPECT_EQ(rows, expected);
}

TEST(ManuscriptInfo, WindowsAndUnixLineEndsGiveTheSameCell)
{
    const QList<ManuscriptInfo> crlf{manuscript("Q", {{"t", "a\r\nb\r\nc"}})};
    const QList<ManuscriptInfo> lf{manuscript("Q", {{"t", "a\nb\nc"}})};
    const QString page = manuscriptPageHtml(crlf, "Q", fakeRender);
    EXPECT_EQ(page, manuscriptPageHtml(lf, "Q", fakeRender));
    // Three lines give three breaks, the last line included.
    EXPECT_EQ(page.count(QStringLiteral("<br/>")), 3);
}

TEST(ManuscriptInfo, SameNameShowsTheFirstManuscript)
{
    // The page takes the first match while manuscriptInitialIndex takes the last, so with
    // duplicate names the two point at different entries.
    const QList<ManuscriptInfo> list{manuscript("A", {{"t", "first"}}), manuscript("A", {{"t", "second"}})};
    const QString page = manuscriptPageHtml(list, "A", fakeRender);
    EXPECT_TRUE(page.contains(QStringLiteral("16/b:first")));
    EXPECT_FALSE(page.contains(QStringLiteral("second")));
}

// An application that has loaded nothing: the list is empty, so the page
// stays blank and no page is built.
TEST(ManuscriptInfoDlg, EmptyListLeavesTheBlankPage)
{
    // Declared before the application so that they outlive it: QApplication keeps referring to
    // argc and argv.
    int argc = 1;
    char arg0[] = "mainwindow_dialogs_manuscripts_tests";
    char* argv[] = {arg0, nullptr};
    // A process can hold one application object at a time, so no other test may have one alive
    // when this runs.
    HadithApplication app(argc, argv);
    ASSERT_TRUE(app.getManuscriptsInfo().manuscripts.isEmpty());
    ManuscriptInfoDlg dlg(QStringLiteral("Q"), app);
    auto* combo = dlg.findChild<QComboBox*>("cbManuscripts");
    auto* view = dlg.findChild<QWebView*>("wvInfo");
    ASSERT_TRUE(combo && view);
    EXPECT_EQ(combo->count(), 0);
    // The dialog is not shown yet, so isVisible would be false for any child; isHidden tells that
    // the combo box itself was hidden.
    EXPECT_TRUE(combo->isHidden());
    EXPECT_EQ(view->url(), QUrl(QStringLiteral("about:blank")));
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("معلومات المخطوط"));
    dlg.show();
    QTest::mouseClick(dlg.findChild<QPushButton*>("pbClose"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
}

} // namespace

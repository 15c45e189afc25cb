// The manuscripts index and a manuscript's page on a copy of the sample data,
// as a reader sees them; and how the manuscripts page is composed.
#include "tests/testutil/dialogsapp.h"
#include "tests/testutil/testdata.h"
#include "mainwindow/dialogs/localnetworkaccess.h"
#include "mainwindow/dialogs/manuscriptsindexdlg.h"
#include "tests/testutil/sampledb.h"
#include "shaper/renderer/htmltext.h"
#include "shaper/renderer/zomelprocessor.h"
#include "ui_manuscriptsindexdlg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include "mainwindow/dialogs/manuscriptinfodlg.h"

#include <gtest/gtest.h>

namespace {

// Built on the first call and then shared by the tests of this process, so the data file is read
// only when calligraphy is really drawn.
ZomelProcessor& shaper()
{
    static ZomelProcessor r(QDir(testutil::sampleData()).filePath(QStringLiteral("1.bin")));
    return r;
}

// Fits the shared shaper to the callback signature that both the index dialog and
// manuscriptPageHtml take.
QStringList calligraphy(const QString& text, int size, const QColor& colour, int perWord)
{
    return renderTextHtml(&shaper(), text, size, colour, perWord);
}

// Shows what each call asked for, so the page's structure can be read.
QStringList marked(const QString& text, int size, const QColor& colour, int perWord)
{
    // Size 20 in red gives "[20r:", 18 in blue "[18u:", and a colour that is neither red nor blue
    // gives "k".
    const QString tag = QStringLiteral("[%1%2:").arg(size).arg(colour == QColor(Qt::red)    ? "r"
                                                               : colour == QColor(Qt::blue) ? "u"
                                                                                            : "k");
    // With perWord 0 the whole text sits in one pair of brackets; otherwise each word gets its
    // own, and repeated spaces make no empty fragment.
    if (!perWord)
        return {tag + text + QLatin1Char(']')};
    QStringList out;
    for (const QString& w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << tag + w + QLatin1Char(']');
    return out;
}

// The book number decides which table the manuscript lands in and is what the title callback
// receives.
ManuscriptInfo manuscript(qint32 book, const QString& name)
{
    ManuscriptInfo m;
    m.referenceId = book;
    m.name = name;
    m.isNull = false;
    return m;
}

QString bodyOf(const QString& page)
{
    // 16 is the length of the searched body tag, so the cut starts just behind it. The two must
    // change together.
    const int from = page.indexOf(QStringLiteral("<body dir='rtl'>")) + 16;
    return page.mid(from, page.lastIndexOf(QStringLiteral("</body>")) - from);
}

// The spy starts listening here, so a loadFinished sent before the call is missed; call it right
// after the page is shown. qWait keeps the event loop running, without which the load would not go
// on. After five seconds without the signal it returns false.
bool waitLoaded(QWebView* view)
{
    QSignalSpy spy(view, SIGNAL(loadFinished(bool)));
    QElapsedTimer t;
    t.start();
    while (spy.isEmpty() && t.elapsed() < 5000)
        QTest::qWait(20);
    return !spy.isEmpty();
}

} // namespace

TEST(ManuscriptsIndex, SplitTagsCases)
{
    // Joining the pieces gives the text back unchanged. A tag at the very end is followed by an
    // empty piece, a tag at the start has none before it, an empty text is one empty piece, and a
    // "<" that is never closed stays in one piece with what follows.
    const struct {
        QString text;
        QStringList pieces;
    } cases[] = {
        {QString(), {QString()}},
        {QStringLiteral("كلمة <b>ثانية</b> ثالثة"), {"كلمة ", "<b>", "ثانية", "</b>", " ثالثة"}},
        {QStringLiteral("نص <i>"), {"نص ", "<i>", ""}},
        {QStringLiteral("<p>أ<br/>ب</p>"), {"<p>", "أ", "<br/>", "ب", "</p>", ""}},
        {QStringLiteral("أ <b ب"), {"أ ", "<b ب"}},
        {QStringLiteral("بلا وسوم"), {"بلا وسوم"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitTags(c.text), c.pieces) << qPrintable(c.text);
}

TEST(ManuscriptsIndex, PageHasOneTablePerBookFourSiglaARow)
{
    QList<ManuscriptInfo> list;
    // Book 2 is added before book 1, so the order expected below can't come from the order of the
    // list.
    for (const char* n : {"أ", "ب", "ج", "د", "هـ"})
        list << manuscript(2, QString::fromUtf8(n));
    list << manuscript(1, QStringLiteral("ص")) << manuscript(1, QStringLiteral("ص"));
    // An empty title stands for an unknown book, which makes the page head the table with the
    // book's number.
    auto title = [](qint32 book) { return book == 1 ? QStringLiteral("البخارى") : QString(); };
    const QString body = bodyOf(manuscriptsIndexHtml(list, QStringLiteral("شكر <b>جزيل</b>"), title, marked));
    // The letters after the sizes show the styles: heading and book titles red, acknowledgements
    // black, sigla blue. Tags in the acknowledgements pass through unrendered. Rows are filled up
    // to four cells with empty links: two names leave two blanks, and five names leave one in the
    // second row with three blanks. Links are percent-encoded while the labels keep the plain
    // name.
    const QString expected =
        QStringLiteral("<span style='color:red;font-size:18pt;text-align:center;display:block;'>[20r:المخطوطات]"
                       "</span><br/>[16k:شكر]<b>[16k:جزيل]</b>")
        // Book 1 first; its two manuscripts of one name share one image.
        + QStringLiteral("<ul><li><span class=\"refTitle\">[20r:البخارى]</span></li></ul><br/><table border='1'>"
                         "<tr class=\"alt\"><td><a href='%1'/>[18u:ص]</td><td><a href='%1'/>[18u:ص]</td>"
                         "<td><a href=''/></td><td><a href=''/></td></tr></table><br/>")
              .arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("ص"))))
        // Book 2 is unknown: headed by its number; five names give two rows, "alt" first.
        + QStringLiteral("<ul><li><span class=\"refTitle\">[20r:2]</span></li></ul><br/><table border='1'>"
                         "<tr class=\"alt\"><td><a href='%1'/>[18u:أ]</td><td><a href='%2'/>[18u:ب]</td>"
                         "<td><a href='%3'/>[18u:ج]</td><td><a href='%4'/>[18u:د]</td></tr>"
                         "<tr><td><a href='%5'/>[18u:هـ]</td><td><a href=''/></td><td><a href=''/></td>"
                         "<td><a href=''/></td></tr></table><br/>")
              .arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("أ"))),
                   QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("ب"))),
                   QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("ج"))),
                   QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("د"))),
                   QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("هـ"))));
    EXPECT_EQ(body, expected);

    // An empty list and no acknowledgements: the heading and one empty piece.
    EXPECT_EQ(bodyOf(manuscriptsIndexHtml({}, QString(), title, marked)),
              QStringLiteral("<span style='color:red;font-size:18pt;text-align:center;display:block;'>[20r:المخطوطات]"
                             "</span><br/>"));
}

TEST(ManuscriptsIndex, NamesCannotBreakThePageOrTheirLinks)
{
    // A siglum with "%2", a quote and a slash.
    const QString odd = QStringLiteral("ك%2'/و");
    // Each character threatens something else: "%2" looks like a placeholder of QString::arg, the
    // quote would end the href, and the slash would split the link's path. The title callback is
    // null here, which the page builder must also accept.
    const QString page = manuscriptsIndexHtml({manuscript(1, odd)}, QString(), nullptr, marked);
    EXPECT_TRUE(page.contains(QStringLiteral("[18u:ك%2'/و]")));
    EXPECT_FALSE(page.contains(QStringLiteral("href='ك")));
    // 9 is the length of the searched text, so at points to the first character of the address.
    // The address ends at the next single quote, so a raw quote in the name would cut it short and
    // fail the comparison below.
    const int at = page.indexOf(QStringLiteral("<a href='")) + 9;
    const QString href = page.mid(at, page.indexOf(QLatin1Char('\''), at) - at);
    // The round trip must give back the exact siglum, since the dialog looks manuscripts up by the
    // name taken from the link.
    EXPECT_EQ(manuscriptOfLink(QUrl(href)), odd);
    // Plain links keep their last path part.
    EXPECT_EQ(manuscriptOfLink(QUrl(QStringLiteral("x/y"))), QStringLiteral("y"));
    EXPECT_EQ(manuscriptOfLink(QUrl(QStringLiteral("ص"))), QStringLiteral("ص"));
}

TEST(ManuscriptsIndex, SampleEditionPageLoadsNothingFromTheNetwork)
{
    ensureDialogsApp();
    SampleDatabase sample;
    ASSERT_TRUE(sample.copied);
    ManuscriptsInfo info;
    ASSERT_TRUE(reftables::loadManuscripts(sample.db(), info));
    ASSERT_GE(info.manuscripts.size(), 5);
    QSqlQuery q(sample.db());
    // next() moves to the first row; without it value(0) below would be invalid.
    ASSERT_TRUE(q.exec(QStringLiteral("select value from dtProperties where name = 'manuscriptsThanks'")) && q.next());
    // A picture from the network must not be fetched: a local server sees no connection.
    QTcpServer server;
    // Port 0 lets the system pick a free port, so the number is known only after listening and is
    // read below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const QString outside = QStringLiteral("http://127.0.0.1:%1/x.png").arg(server.serverPort());
    const QString thanks = q.value(0).toString() + QStringLiteral("<img src='%1'/>").arg(outside);
    // Holds sample by reference, so sample must outlive the dialog; it is declared first and
    // therefore destroyed last. A failed query or a missing book gives an empty title.
    auto title = [&sample](qint32 book) {
        QSqlQuery t(sample.db());
        t.prepare(QStringLiteral("select RefTitle from dtReferences where REFID = ?"));
        t.addBindValue(book);
        return t.exec() && t.next() ? t.value(0).toString() : QString();
    };
    ManuscriptsIndexDlg dialog(info.manuscripts, thanks, title, calligraphy);
    QStringList opened;
    // Replaces the dialog's reaction to a link, so the test sees which siglum was asked for
    // without opening a second dialog.
    dialog.showManuscript = [&](const QString& siglum) { opened << siglum; };
    dialog.resize(760, 820);
    dialog.show();
    QWebView* view = dialog.form()->webView;
    ASSERT_TRUE(waitLoaded(view));
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(view->page()->linkDelegationPolicy(), QWebPage::DelegateAllLinks);
    // Gives a late request time to reach the server, as new connections are noticed only while
    // events are processed.
    QTest::qWait(200);
    EXPECT_FALSE(server.hasPendingConnections());
    // Exactly one address is refused: the page's own pictures are embedded as data and don't
    // appear in this list.
    EXPECT_EQ(dialog.networkAccess()->refused, QList<QUrl>{QUrl(outside)});
    const QString html = view->page()->mainFrame()->toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("data:image/png;base64,")));
    EXPECT_EQ(html.count(QStringLiteral("class=\"alt\"")), 2); // one table per book, each opening with "alt"
    dialog.grab().save(screenPath(QStringLiteral("manuscripts-index.png")));

    // A click on a siglum's link opens its information, the page stays.
    emit view->linkClicked(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("ظ1")))));
    // The link was sent percent-encoded, as the page writes it, so the dialog must decode it
    // before calling showManuscript.
    EXPECT_EQ(opened, QStringList{QStringLiteral("ظ1")});
    EXPECT_EQ(view->page()->mainFrame()->toHtml(), html);

    // The blocker answers an outside request with an error at once.
    QNetworkReply* reply = dialog.networkAccess()->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:9/"))));
    QSignalSpy finished(reply, SIGNAL(finished()));
    // The reply may have finished before the spy was attached; the signal would then never be
    // seen, so isFinished is asked as well.
    EXPECT_TRUE(finished.wait(3000) || reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::ProtocolUnknownError);
    // A reply belongs to whoever called get and has to be released here.
    reply->deleteLater();
}

// The information page of a sample manuscript in calligraphy, as its dialog shows it.
TEST(ManuscriptInfoScreen, SampleManuscriptPage)
{
    ensureDialogsApp();
    SampleDatabase sample;
    ASSERT_TRUE(sample.copied);
    ManuscriptsInfo info;
    ASSERT_TRUE(reftables::loadManuscripts(sample.db(), info));
    ASSERT_FALSE(info.manuscripts.isEmpty());
    // A reference into info.manuscripts, so the list must not change while it is used.
    const ManuscriptInfo& first = info.manuscripts.first();
    ASSERT_FALSE(first.properties.isEmpty());
    QWebView view;
    view.resize(700, 520);
    view.setHtml(manuscriptPageHtml(info.manuscripts, first.name, calligraphy), QUrl());
    view.show();
    ASSERT_TRUE(waitLoaded(&view));
    // One picture for the siglum's header, its name and each field's header and words.
    const QString html = view.page()->mainFrame()->toHtml();
    // Two pictures for the siglum row and at least two per field: three fields need eight or more.
    // A value of several words gives extra pictures, hence no exact count.
    EXPECT_GE(html.count(QStringLiteral("data:image/png;base64,")), 2 + 2 * first.properties.size());
    QTest::qWait(100);
    view.grab().save(screenPath(QStringLiteral("manuscript-info.png")));
}

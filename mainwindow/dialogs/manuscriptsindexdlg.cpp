/*
 * Builds an HTML index of manuscripts, grouped by reference id and four to a row, and opens the
 * details of the one whose link is clicked. Names travel out through linkOf and come back through
 * manuscriptOfLink, so the two must stay inverses. The constructor without data delegates to the
 * other one, which prepares the web view, and then fills the page and sets the click handler from
 * the application. Without an application object it stops before both.
 */
#include "mainwindow/dialogs/manuscriptsindexdlg.h"

#include "app/hadithapplication.h"
#include "mainwindow/dialogs/localnetworkaccess.h"
#include "query/engine/textrecords.h"
#include "ui_manuscriptsindexdlg.h"

#include <QEvent>
#include <QLocale>
#include <QMap>
#include <QtWebKit/QWebSettings>
#include <QtWebKitWidgets/QWebPage>
#include <QtWebKitWidgets/QWebView>

namespace {

const char* const sectionTemplate =
    "<ul><li><span class=\"refTitle\">%1</span></li></ul><br/><table border='1'>%2</table>";
// In both row templates the odd markers are link targets and the even ones the rendered names,
// four pairs in all.
const char* const altRowTemplate =
    "<tr class=\"alt\"><td><a href='%1'/>%2</td><td><a href='%3'/>%4</td><td><a href='%5'/>%6</td><td><a "
    "href='%7'/>%8</td></tr>";
const char* const rowTemplate =
    "<tr><td><a href='%1'/>%2</td><td><a href='%3'/>%4</td><td><a href='%5'/>%6</td><td><a href='%7'/>%8</td></tr>";
const char* const pageTemplate =
    "<html dir=\"rtl\"><head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/><style "
    "type=\"text/css\">"
    "span.refTitle{color:black; font-family:Traditional Arabic; font-size:16pt;}"
    "thead{background-color:#ECE9D8; color:black; font-family:Traditional Arabic; font-size:20pt; height:20pt; }"
    "tbody{font-family:Traditional Arabic; font-size:16pt; border:0px none;}"
    "table{border-collapse:collapse; margin-left: auto; margin-right: auto;}"
    ".alt{background-color:#f0f0f0}"
    "a:link{color: #0000ff; text-decoration: none;}"
    "a:visited{color: #0000ff; text-decoration: none;}"
    "a:hover{color: #9A7E7E; text-decoration: underline;}"
    "a:active{color: #9A7E7E; text-decoration: none;}"
    "td{vertical-align:top; text-align:center; }"
    "tr{}"
    ".alt{background-color:#eee;}"
    ".header{color:red;white-space:nowrap;}"
    "</style> </head><body dir='rtl'>%1</body></html>";

// A siglum as a link target: every character that could end the attribute,
// start a query or split the path is escaped, and manuscriptOfLink undoes it.
QString linkOf(const QString& name)
{
    // "a/b c" becomes "a%2Fb%20c". The result is pure ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

} // namespace

// Cuts text into tags and the stretches between them, in order, so that joining the pieces gives
// the input back: "a<b>c" gives "a", "<b>", "c". Text that ends in a tag, or is empty, yields a
// final empty piece.
QStringList splitTags(const QString& text)
{
    QStringList pieces;
    int from = 0;
    int lastEnd = -1;
    for (;;) {
        const int lt = text.indexOf(QLatin1Char('<'), from);
        if (lt < 0) {
            pieces << text.mid(lastEnd + 1);
            return pieces;
        }
        if (lastEnd + 1 < lt)
            pieces << text.mid(lastEnd + 1, lt - lastEnd - 1);
        const int gt = text.indexOf(QLatin1Char('>'), lt);
        // An unclosed tag takes the rest of the text as one piece, which the caller treats as a
        // tag because it starts with "<".
        if (gt < 0) {
            pieces << text.mid(lt);
            return pieces;
        }
        pieces << text.mid(lt, gt - lt + 1);
        from = gt;
        lastEnd = gt;
    }
}

QString manuscriptsIndexHtml(const QList<ManuscriptInfo>& manuscripts, const QString& thanks,
                             const std::function<QString(qint32)>& bookTitle, const ManuscriptRenderer& render)
{
    QString body = QStringLiteral("<span style='color:red;font-size:18pt;text-align:center;display:block;'>%1</span>")
                       .arg(render(QStringLiteral("المخطوطات"), 20, Qt::red, 0).join(QString()));
    body += QStringLiteral("<br/>");
    for (const QString& piece : splitTags(thanks)) {
        // Tags enter the page unchanged; only the text between them is trimmed and rendered.
        if (piece.startsWith(QLatin1Char('<')))
            body += piece;
        else
            body += render(piece.trimmed(), 16, Qt::black, 1).join(QStringLiteral(" "));
    }

    QMap<QString, QString> images;
    // The map orders the sections by ascending reference id; within one, names keep their input
    // order.
    QMap<qint32, QStringList> groups;
    for (const ManuscriptInfo& m : manuscripts) {
        images[m.name] = render(m.name, 18, Qt::blue, 0).join(QString());
        groups[m.referenceId] << m.name;
    }
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        QStringList names = group.value();
        // Each row template needs four names: 5 are padded to 8, 4 stay 4. A padding name finds no
        // image, and the map then supplies an empty string.
        while (names.size() % 4 != 0)
            names << QString();
        QString rows;
        for (int i = 0; i < names.size(); i += 4) {
            // One substitution pass, so a "%1" inside a name or an image stays text.
            const QString row = QString::fromUtf8((i / 4) % 2 == 0 ? altRowTemplate : rowTemplate);
            rows += row.arg(linkOf(names[i]), images[names[i]], linkOf(names[i + 1]), images[names[i + 1]],
                            linkOf(names[i + 2]), images[names[i + 2]], linkOf(names[i + 3]), images[names[i + 3]]);
        }
        QString title = bookTitle ? bookTitle(group.key()) : QString();
        // A book the edition does not list is headed by its number.
        if (title.isNull())
            title = QLocale().toString(group.key());
        body += QString::fromUtf8(sectionTemplate).arg(render(title, 20, Qt::red, 0).join(QString()), rows);
        body += QStringLiteral("<br/>");
    }
    return QString::fromUtf8(pageTemplate).arg(body);
}

QString manuscriptOfLink(const QUrl& url)
{
    // Kept encoded so that a slash within a name is still "%2F" and the last "/" is a real
    // separator: "a%2Fb" comes back as "a/b". A path without any slash is taken whole, as
    // lastIndexOf then gives -1.
    const QString path = url.path(QUrl::FullyEncoded);
    return QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
}

// The null renderer keeps the other constructor from showing a page, so the page is built once,
// below.
ManuscriptsIndexDlg::ManuscriptsIndexDlg(QWidget* parent)
    : ManuscriptsIndexDlg(QList<ManuscriptInfo>(), QString(), nullptr, nullptr, parent)
{
    HadithApplication* app = HadithApplication::instance();
    if (!app)
        return;
    showPage(manuscriptsIndexHtml(
        app->getManuscriptsInfo().manuscripts, app->getDbProperty(QStringLiteral("manuscriptsThanks")),
        [app](qint32 refId) {
            ReferenceInfo* reference = app->getReference(refId);
            return reference ? reference->title : QString();
        },
        [app](const QString& text, int size, const QColor& colour, int perWord) {
            return app->renderTextHtml(text, size, colour, perWord);
        }));
    // Runs a modal dialog on the stack; exec() returns only after it is closed.
    showManuscript = [this, app](const QString& siglum) {
        ManuscriptInfoDlg dialog(siglum, *app, this);
        dialog.exec();
    };
}

ManuscriptsIndexDlg::ManuscriptsIndexDlg(const QList<ManuscriptInfo>& manuscripts, const QString& thanks,
                                         const std::function<QString(qint32)>& bookTitle,
                                         const ManuscriptRenderer& render, QWidget* parent)
    : QDialog(parent), ui(new Ui::ManuscriptsIndexDlg), network(nullptr)
{
    ui->setupUi(this);
    QWebPage* page = ui->webView->page();
    // Owned by the page. It is installed before any HTML is set, so the first load is filtered
    // too.
    network = new LocalNetworkAccess(page);
    page->setNetworkAccessManager(network);
    // The acknowledgements are HTML from the database: shown, never run.
    page->settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
    page->settings()->setAttribute(QWebSettings::PluginsEnabled, false);
    ui->webView->setContextMenuPolicy(Qt::NoContextMenu);
    // Clicks are reported through linkClicked instead of navigating, as the targets are encoded
    // names and not pages.
    page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    connect(ui->webView, SIGNAL(linkClicked(QUrl)), this, SLOT(webView_linkClicked(QUrl)));
    if (render)
        showPage(manuscriptsIndexHtml(manuscripts, thanks, bookTitle, render));
}

ManuscriptsIndexDlg::~ManuscriptsIndexDlg()
{
    delete ui;
}

void ManuscriptsIndexDlg::showPage(const QString& html)
{
    ui->webView->setHtml(html, QUrl());
}

void ManuscriptsIndexDlg::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Renews the form's own texts; the HTML page is not rebuilt.
    if (e->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void ManuscriptsIndexDlg::on_pbClose_clicked()
{
    close();
}

void ManuscriptsIndexDlg::webView_linkClicked(const QUrl& url)
{
    // The handler is set only by the constructor that uses the application; in a dialog built from
    // given data a click does nothing.
    if (showManuscript)
        showManuscript(manuscriptOfLink(url));
}

/*
 * Builds an HTML table about one manuscript and shows it in a web view. The constructor fills a
 * combo box, which it then hides, and selects the requested name; the index change runs the slot
 * that builds the page from the current text. All text passes through a renderer callback, so the
 * page builder itself needs no application object.
 */
#include "mainwindow/dialogs/manuscriptinfodlg.h"

#include "app/hadithapplication.h"
#include "core/log.h"
#include "ui_manuscriptinfodlg.h"

#include <QEvent>

// %1 takes the finished rows. A percent sign followed by a digit in the style sheet could be
// mistaken for a place marker.
const char* const manuscriptPageTemplate =
    "<html dir=\"rtl\"><head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/> "
    "<style type=\"text/css\"> thead{background-color:#ECE9D8; color:black; font-family:Traditional Arabic; "
    "font-size:20pt; height:20pt; }"
    "tbody{font-family:Traditional Arabic; font-size:16pt; border:0px none;}"
    "table{border-collapse:collapse;}"
    ".alt{background-color:#f0f0f0}"
    "a:link         {color: #0000ff; text-decoration: none;}"
    "a:visited      {color: #0000ff; text-decoration: none;}"
    "a:hover        {color: #9A7E7E; text-decoration: underline;}"
    "a:active       {color: #9A7E7E; text-decoration: none;}"
    "td{vertical-align:top; padding-right:5pt; text-align:justify; }"
    "tr{}"
    ".alt{background-color:#eee;}"
    ".header{color:red;white-space:nowrap;}"
    "</style> </head><body dir=\"rtl\"><table border=\"1\" cellspacing=\"0\" frame=\"border\">%1</table></body>";

namespace {

// Both markers of a row are filled by one two-argument arg() call, so a "%2" inside the rendered
// title stays text.
const char* const firstRow = "<tr><td><span class=\"header\">%1</span></td><td>%2</td></tr>";
const char* const fieldRow = "<tr><td class=\"alt\"><span class=\"header\">%1</span></td><td>%2</td></tr>";

} // namespace

int manuscriptInitialIndex(const QList<ManuscriptInfo>& manuscripts, const QString& name)
{
    // The loop runs on after a match: for names A, B, A the name A gives 2. An empty list gives 0
    // as well.
    int index = 0;
    for (int i = 0; i < manuscripts.size(); ++i)
        if (manuscripts.at(i).name == name)
            index = i;
    return index;
}

QString manuscriptPageHtml(const QList<ManuscriptInfo>& manuscripts, const QString& name,
                           const ManuscriptRenderer& render)
{
    // If no name matches, info stays as constructed here and the page is still built from it.
    ManuscriptInfo info;
    for (const ManuscriptInfo& m : manuscripts) {
        if (m.name == name) {
            info = m;
            break;
        }
    }
    QString rows =
        QString::fromUtf8(firstRow).arg(render(QString::fromUtf8("رمز المخطوط"), 16, Qt::red, 0).join(QString()),
                                        render(info.name, 16, Qt::black, 0).join(QString()));
    for (const auto& field : info.properties) {
        const QString title = render(field.first.trimmed(), 16, Qt::red, 0).join(QString());
        QString text = field.second;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QString value;
        // "a\r\nb" becomes two rendered lines, each followed by a break. An empty value still
        // splits into one empty line and so yields one break.
        for (const QString& line : text.split(QLatin1Char('\n')))
            value += render(line.trimmed(), 16, Qt::black, 1).join(QStringLiteral(" ")) + QStringLiteral("<br/>");
        rows += QString::fromUtf8(fieldRow).arg(title, value);
    }
    // The rows go in last and no arg() follows, so a "%1" within them survives.
    return QString::fromUtf8(manuscriptPageTemplate).arg(rows);
}

ManuscriptInfoDlg::ManuscriptInfoDlg(const QString& name, HadithApplication& app, QWidget* parent)
    : QDialog(parent), ui(new Ui::ManuscriptInfoDlg), app(&app)
{
    ui->setupUi(this);
    ui->wvInfo->setContextMenuPolicy(Qt::NoContextMenu);
    const QList<ManuscriptInfo> list = app.getManuscriptsInfo().manuscripts;
    // The first item added to an empty box becomes current and already fires the slot, which reads
    // app; app must therefore be set before this loop.
    for (const ManuscriptInfo& m : list)
        ui->cbManuscripts->addItem(m.name);
    const int initial = manuscriptInitialIndex(list, name);
    logMessage(QStringLiteral("ManuscriptInfoDlg::ManuscriptInfoDlg(const QString&, HadithApplication&, QWidget*)"),
               QStringLiteral("initial index = %1").arg(initial));
    // Emits only if the index differs from the current one, so for 0 the page built while filling
    // the box stands. With an empty list nothing is selected and the slot does not run.
    ui->cbManuscripts->setCurrentIndex(initial);
    ui->cbManuscripts->hide();
}

ManuscriptInfoDlg::~ManuscriptInfoDlg()
{
    delete ui;
}

void ManuscriptInfoDlg::on_cbManuscripts_currentIndexChanged(int index)
{
    logMessage(QStringLiteral("void ManuscriptInfoDlg::on_cbManuscripts_currentIndexChanged(int)"),
               QStringLiteral("index = %1").arg(index));
    // -1 means that no item is selected; the view is blanked.
    if (index == -1) {
        ui->wvInfo->setHtml(QString(), QUrl());
        return;
    }
    HadithApplication* a = app;
    // The page is looked up by name, not by index, so entries sharing a name all show the first of
    // them.
    const QString html = manuscriptPageHtml(a->getManuscriptsInfo().manuscripts, ui->cbManuscripts->currentText(),
                                            [a](const QString& text, int size, const QColor& colour, int perWord) {
                                                return a->renderTextHtml(text, size, colour, perWord);
                                            });
    ui->wvInfo->setHtml(html, QUrl());
}

void ManuscriptInfoDlg::on_pbClose_clicked()
{
    close();
}

void ManuscriptInfoDlg::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) {
        setWindowTitle(QCoreApplication::translate("ManuscriptInfoDlg", "معلومات المخطوط"));
        ui->pbClose->setText(QCoreApplication::translate("ManuscriptInfoDlg", "إغلاق"));
    }
}

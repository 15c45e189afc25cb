/*
 * Shows the index page of a data folder in a web view, in a window that opens maximized. One
 * constructor finds the folder and delegates to the other, which does the work and can be given
 * any folder.
 */
#include "mainwindow/dialogs/helpwidget.h"

#include "app/hadithapplication.h"
#include "ui_helpwidget.h"

#include <QEvent>

namespace {

QString applicationDataPath()
{
    if (HadithApplication* app = HadithApplication::instance())
        return app->dataPath();
    return QCoreApplication::applicationDirPath();
}

} // namespace

HelpWidget::HelpWidget(QWidget* parent) : HelpWidget(parent, applicationDataPath()) {}

HelpWidget::HelpWidget(QWidget* parent, const QString& dataPath) : QDialog(parent), ui(new Ui::HelpWidget)
{
    ui->setupUi(this);
    loaded = QUrl::fromLocalFile(indexPath(dataPath));
    ui->webView->load(loaded);
    // CustomizeWindowHint drops the default decorations, so only the listed ones are requested;
    // minimize is not among them.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowState(Qt::WindowMaximized);
}

HelpWidget::~HelpWidget()
{
    delete ui;
}

// "/data" and "/data/" both give "/data/index.htm".
QString HelpWidget::indexPath(QString dataPath)
{
    if (!dataPath.endsWith(QLatin1Char('/')))
        dataPath += QLatin1Char('/');
    return dataPath + QStringLiteral("index.htm");
}

// The address asked for at construction, not a page reached by following links.
QUrl HelpWidget::pageUrl() const
{
    return loaded;
}

void HelpWidget::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) {
        setWindowTitle(QCoreApplication::translate("HelpWidget", "المساعدة"));
        ui->pbClose->setText(QCoreApplication::translate("HelpWidget", "إغلاق"));
    }
}

void HelpWidget::on_pbClose_clicked()
{
    close();
}

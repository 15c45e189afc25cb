/*
 * Shows the failure notice with a link to the manual update page, built in code from
 * manualUpdateUrl() and opened through the desktop's URL handler.
 */
#include "mainwindow/dialogs/updatefailuredlg.h"

#include "ui_updatefailuredlg.h"

#include <QDesktopServices>
#include <QEvent>

const char* const manualUpdateHost = "www.velmora-soft.com";

QUrl manualUpdateUrl()
{
    return QUrl(QStringLiteral("http://%1/zvnupdate/").arg(QString::fromLatin1(manualUpdateHost)));
}

UpdateFailureDlg::UpdateFailureDlg(QWidget* parent) : QDialog(parent), ui(new Ui::UpdateFailureDlg)
{
    ui->setupUi(this);
    setLinkText();
}

UpdateFailureDlg::~UpdateFailureDlg()
{
    delete ui;
}

void UpdateFailureDlg::setLinkText()
{
    const QString address = manualUpdateUrl().toString();
    ui->lblLink->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), address.toHtmlEscaped()));
}

void UpdateFailureDlg::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi() writes the form's own texts again, so the link is set after it; in the
        // other order a language change could lose the address.
        setLinkText();
    }
}

void UpdateFailureDlg::on_lblLink_linkActivated(const QString& link)
{
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

void UpdateFailureDlg::on_pbOK_clicked()
{
    close();
}

/*
 * Asks whether to visit a site. Both buttons copy the check box into dontShowAgain before closing,
 * and Yes also hands a redirect address to the desktop; closing the window otherwise keeps the
 * value given to the constructor.
 */
#include "mainwindow/dialogs/gototemvodlg.h"

#include "app/hadithapplication.h"
#include "mainwindow/main/webnetwork.h"
#include "ui_gototemvodlg.h"

#include <QDesktopServices>
#include <QEvent>

GotoTEMVODlg::GotoTEMVODlg(bool dontShowAgain, QWidget* parent)
    : QDialog(parent), dontShowAgain(dontShowAgain), ui(new Ui::GotoTEMVODlg)
{
    ui->setupUi(this);
    ui->checkBox->setChecked(dontShowAgain);
}

GotoTEMVODlg::~GotoTEMVODlg()
{
    delete ui;
}

void GotoTEMVODlg::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void GotoTEMVODlg::on_pbNo_clicked()
{
    dontShowAgain = ui->checkBox->isChecked();
    close();
}

void GotoTEMVODlg::on_pbYes_clicked()
{
    dontShowAgain = ui->checkBox->isChecked();
    HadithApplication* app = HadithApplication::instance();
    // Without an application object the version id passed is a null string.
    QDesktopServices::openUrl(webNetworkRedirectUrl(QStringLiteral("temvo"), app ? app->getVersionId() : QString()));
    close();
}

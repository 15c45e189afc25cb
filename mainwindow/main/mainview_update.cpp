// The update notices: a silent check after start-up and the user's check from
// the file menu; every outcome is kept in dtProperties. A silent check never
// asks: found updates become a link in the status bar, failures are told only
// after a month without success.
#include "mainwindow/main/mainview.h"

#include "app/hadithapplication.h"
#include "core/log.h"
#include "mainwindow/dialogs/messagebox.h"
#include "mainwindow/dialogs/updatefailuredlg.h"
#include "widgets/clickablelabel.h"

#include "ui_mainview.h"

#include <QApplication>
#include <QDateTime>
#include <QStatusBar>

namespace {
const QString stateKey = QStringLiteral("LUCState");
const QString checkTimeKey = QStringLiteral("LUCTS");
const QString successTimeKey = QStringLiteral("LSUCTS");
const QString successful = QStringLiteral("successfull"); // as stored since the first release
const QString failed = QStringLiteral("failed");
const QString title = QStringLiteral("تحديث الموسوعة");
const char* const timeFormat = "yyyyMMddhhmmss";

QString now()
{
    return QDateTime::currentDateTime().toString(QLatin1String(timeFormat));
}
} // namespace

void MainView::startupUpdateCheck()
{
    if (!app)
        return;
    ui->actionUpdate->setEnabled(false);
    app->controllerClient()->updateCheck(true);
}

void MainView::on_actionUpdate_triggered()
{
    ui->actionUpdate->setEnabled(false);
    app->controllerClient()->updateCheck(false);
}

bool MainView::on_updateCheckUpdateExist(bool silent, QString)
{
    ui->actionUpdate->setEnabled(true);
    const QString stamp = now();
    app->setDbPropertyLater(stateKey, successful);
    app->setDbPropertyLater(checkTimeKey, stamp);
    app->setDbPropertyLater(successTimeKey, stamp);
    if (silent) {
        if (!updateLink) {
            updateLink = new ClickableLabel(QStringLiteral("يوجد تحديثات للموسوعة. لإجراء التحديث اضغط هنا."));
            updateLink->setTextColor(Qt::blue);
            connect(updateLink, SIGNAL(clicked()), this, SLOT(on_updateLinkClicked()));
            statusBar()->addWidget(updateLink, 0);
        }
        return false;
    }
    const int answer =
        showMessageBox(this, QMessageBox::Information, title,
                       QStringLiteral("تم العثور على تحديثات لSandrel\r\nهل تريد تحديث الموسوعة الآن؟"),
                       {QStringLiteral("نعم ( الخروج وتحديث الموسوعة)"), QStringLiteral("لا ( العودة إلى الموسوعة )")});
    if (answer == 0)
        handOverToUpdater();
    // The hand-over is this window's: the client must not write the message itself.
    return false;
}

void MainView::handOverToUpdater()
{
    // The updater's message is written only once the window will really
    // close: the unsaved-results question comes first.
    if (!closeRuleAllows())
        return;
    closeApproved = true;
    app->controllerClient()->update(); // message 1, then quitEncyclopedia closes every window
    if (isVisible())
        closeApproved = false; // the segment was out of reach: the window stays
}

void MainView::on_updateCheckNoUpdates(bool silent)
{
    const QString stamp = now();
    app->setDbPropertyLater(stateKey, successful);
    app->setDbPropertyLater(checkTimeKey, stamp);
    app->setDbPropertyLater(successTimeKey, stamp);
    if (!silent)
        showMessageBox(this, QMessageBox::Information, title, QStringLiteral("لا توجد تحديثات حاليا لSandrel"),
                       {QStringLiteral("حسنا")});
    ui->actionUpdate->setEnabled(true);
}

void MainView::on_updateCheckFailed(bool silent)
{
    const QString lastSuccess = app->getDbProperty(successTimeKey);
    const QString previousState = app->getDbProperty(stateKey);
    app->setDbPropertyLater(stateKey, failed);
    app->setDbPropertyLater(checkTimeKey, now());
    if (silent) {
        if (previousState == failed && !lastSuccess.isEmpty()) {
            const QDateTime since = QDateTime::fromString(lastSuccess, QLatin1String(timeFormat));
            if (since.isValid() && since.daysTo(QDateTime::currentDateTime()) > 29) {
                UpdateFailureDlg dialog(this);
                dialog.exec();
            }
        }
        ui->actionUpdate->setEnabled(true);
        return;
    }
    const int answer =
        showMessageBox(this, QMessageBox::Warning, title, QStringLiteral("لم يتمكن البرنامج من فحص التحديثات المتاحة"),
                       {QStringLiteral("إعادة المحاولة"), QStringLiteral("إلغاء الأمر")});
    if (answer == 0)
        app->controllerClient()->updateCheck(false);
    else
        ui->actionUpdate->setEnabled(true);
}

void MainView::on_updateLinkClicked()
{
    handOverToUpdater();
}

void MainView::on_updaterRunFailed()
{
    showMessageBox(this, QMessageBox::Warning, title, QStringLiteral("فشلت عملية تحديث الموسوعة"),
                   {QStringLiteral("حسنا")});
}

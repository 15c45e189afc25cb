// The menu actions: exit, copy and select all on the current text, the about
// box, help, log, manuscripts index, index review, the web network's links,
// printing and the page setup.
#include "mainwindow/main/mainview.h"

#include "app/applicationservices.h"
#include "app/hadithapplication.h"
#include "app/progressdialogproxy.h"
#include "core/preferencesfile.h"
#include "mainwindow/dialogs/helpwidget.h"
#include "mainwindow/review/indexfilteringdlg.h"
#include "mainwindow/dialogs/logviewer.h"
#include "mainwindow/dialogs/manuscriptsindexdlg.h"
#include "mainwindow/dialogs/messagebox.h"
#include "mainwindow/main/splashscreen.h"
#include "mainwindow/main/webnetwork.h"
#include "search/completion/ftshelper.h"
#include "mainwindow/main/customtabwidget.h"
#include "views/hadithview.h"
#include "views/pagesetup.h"

#include "ui_mainview.h"

#include <QDesktopServices>
#include <QProgressDialog>

void MainView::on_actionExit_triggered()
{
    close();
}

void MainView::on_actionCopy_triggered()
{
    // The cast gives null when no tab is open or the current tab is not a text, such as a result
    // list, so the action then does nothing. The same test guards select all and printing.
    if (auto* view = qobject_cast<HadithView*>(ui->twTabs->currentWidget()))
        view->copySelectedText();
}

void MainView::on_actionSelectAll_triggered()
{
    if (auto* view = qobject_cast<HadithView*>(ui->twTabs->currentWidget()))
        view->selectAll();
}

void MainView::on_actionShowAbout_triggered()
{
    // On the heap because show() returns at once; a local object would be destroyed at the end of
    // this method. The modality is set before show(), since Qt does not apply a change of it to a
    // window that is already visible.
    auto* about = new SplashScreen(this, true);
    about->setWindowModality(Qt::ApplicationModal);
    about->show();
}

void MainView::on_actionHelp_triggered()
{
    HelpWidget help(this);
    help.exec();
}

void MainView::on_action_View_log()
{
    app->writeLogLines();
    LogViewer viewer(app->getLogLines());
    viewer.exec();
}

void MainView::on_action_ManuscriptsIndex_triggered()
{
    ManuscriptsIndexDlg dialog(this);
    dialog.exec();
}

void MainView::on_actionFilterIndices_triggered()
{
    // One review tab at a time: a second request brings the open one to the front. on_tabClosing
    // sets the pointer back to null, and without that this branch would use a closed tab.
    if (indexReviewTab) {
        ui->twTabs->setCurrentWidget(indexReviewTab);
        return;
    }
    auto* review = new IndexFilteringDlg(app ? app->services() : nullptr, this);
    // displayText has two overloads on both sides, and the parameter lists in the strings pick
    // which one is connected. A changed signature is not caught when compiling; the connect fails
    // at run time.
    connect(review, SIGNAL(displayText(qint32)), this, SLOT(displayText(qint32)));
    connect(review, SIGNAL(displayText(Ref<SearchResult>, qint32)), this, SLOT(displayText(Ref<SearchResult>, qint32)));
    ui->twTabs->addTab(review, QStringLiteral("مراجعة الفهارس"));
    ui->twTabs->setCurrentWidget(review);
    indexReviewTab = review;
}

// Shared by printing and PDF output, which differ only in the flag handed on to the view.
void MainView::printCurrentText(bool pdf)
{
    auto* view = qobject_cast<HadithView*>(ui->twTabs->currentWidget());
    if (!view)
        return;
    int paper = 0;
    QString font;
    // When no setting can be read, both values are set again, so nothing half filled by the failed
    // call reaches the view. The stored number is cast straight to QPrinter::PaperSize and must
    // therefore stay a value of that enum.
    if (!app->getPreferences()->getIndexText(QStringLiteral("PrinterSettings"), paper, font)) {
        paper = 0;
        font = QStringLiteral("small");
    }
    view->print(QPrinter::PaperSize(paper), font, pdf);
}

void MainView::on_actionPrint_triggered()
{
    printCurrentText(false);
}

void MainView::on_action_PDF_triggered()
{
    printCurrentText(true);
}

// The four web actions differ only in the target word; the address is built from it and the
// version id, then handed to the desktop's own handler.
void MainView::openRedirect(const QString& target)
{
    QDesktopServices::openUrl(webNetworkRedirectUrl(target, app->getVersionId()));
}

void MainView::on_actionReportABug_triggered()
{
    openRedirect(QStringLiteral("reportABug"));
}

void MainView::on_actionAboutTemvo_triggered()
{
    openRedirect(QStringLiteral("aboutTemvo"));
}

void MainView::on_actionRegisterInTemvo_triggered()
{
    openRedirect(QStringLiteral("registerInTemvo"));
}

void MainView::on_actionTemvoMain_triggered()
{
    openRedirect(QStringLiteral("temvo"));
}

// Two groups of settings with different rules: paper and font are stored as soon as the dialog is
// accepted, while the search suggestion settings may first need the text indexed again and are
// stored only once that has succeeded.
void MainView::on_actionPrintSetup_triggered()
{
    PreferencesFile* prefs = app->getPreferences();
    PageSetup dialog(this);
    int paper = 0;
    QString font;
    // Stored values outside the accepted pairs, such as paper 1 or another font word, are not
    // passed on, and the dialog keeps what it starts with.
    if (prefs->getIndexText(QStringLiteral("PrinterSettings"), paper, font) && (paper == 0 || paper == 2)
        && (font == QLatin1String("small") || font == QLatin1String("large"))) {
        dialog.setPaperSize(paper);
        dialog.setFontSize(font);
    }
    bool oldFlag = true;
    int oldCount = 3;
    if (!prefs->getFlagCount(QLatin1String(ftsHelperSettingsKey), oldFlag, oldCount)) {
        showMessageBox(this, QMessageBox::Critical, QStringLiteral("الإعدادات"),
                       QStringLiteral("خطأ أثناء قراءة الإعدادات."));
        return;
    }
    dialog.setFTSHSettings(oldFlag, oldCount);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Written before the question about indexing, so refusing or cancelling the indexing does not
    // undo the paper and font choice.
    prefs->setIndexText(QStringLiteral("PrinterSettings"), dialog.getPaperSize(), dialog.getFontSize());

    const bool newFlag = dialog.isFTSSuggestionsEnabled();
    const int newCount = dialog.getFTSHWords();
    // Indexing again is needed when suggestions are switched on or the word count changes. From
    // on/3, off/3 is stored at once, while on/4 needs the index; from off/3, on/3 needs it too,
    // though the count is the same.
    if (!((!oldFlag && newFlag) || newCount != oldCount)) {
        prefs->setFlagCount(QLatin1String(ftsHelperSettingsKey), newFlag, newCount);
        return;
    }
    // The result is compared with the position of the button in the list: 0 is the first, which
    // agrees. Any other answer leaves the old suggestion settings stored.
    if (showMessageBox(this, QMessageBox::Question, QStringLiteral("الإعدادات"),
                       QStringLiteral("يتطلب تغيير اختيار اقتراحات البحث فى النص إعادة فهرسة النص."),
                       {QStringLiteral("موافق"), QStringLiteral("إلغاء")})
        != 0)
        return;

    FTSHelper* helper = app->getFtsHelper();
    QProgressDialog progress(QStringLiteral("فهرسة النص لضبط اقتراحات البحث"), QStringLiteral("إلغاء"), 0, 100, this);
    progress.setWindowTitle(QStringLiteral("فهرسة النص"));
    progress.setWindowModality(Qt::WindowModal);
    // By default the dialog would reset and hide itself on reaching 100, which can come before
    // initialize() has returned.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    ProgressDialogProxy proxy(&progress);
    bool rebuilt = false;
    if (helper) {
        helper->progressProxy = &proxy;
        // The new index is written aside and renamed into place; a cancel or a
        // failure keeps the old file and the index already loaded.
        rebuilt = helper->initialize(newCount, true);
        // The proxy lives on this stack frame while the helper belongs to the application, so the
        // pointer is cleared before the frame ends.
        helper->progressProxy = nullptr;
    }
    // Read before close(), because closing a QProgressDialog counts as a cancel in Qt and a
    // failure would then pass for the user's choice.
    const bool cancelled = proxy.wasCanceled();
    progress.close();
    if (rebuilt) {
        prefs->setFlagCount(QLatin1String(ftsHelperSettingsKey), newFlag, newCount);
        return;
    }
    // A cancel ends quietly. A failed run, or no helper at all, gives the message; in both cases
    // the stored flag and count stay as they were.
    if (!cancelled)
        showMessageBox(this, QMessageBox::Critical, QStringLiteral("حفظ الإعدادات"),
                       QStringLiteral("فشلت عملية إعادة فهرسة النص."), {QStringLiteral("حسنًا")});
}

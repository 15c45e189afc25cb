// The menu actions: the index review page, the web network's links, the about
// box, help, the log, the manuscripts index, PDF of the current text and the
// page setup with its suggestion-index rebuild.
#include "tests/testutil/mainwindowtest.h"

#include "app/hadithapplication.h"
#include "core/preferencesfile.h"
#include "mainwindow/review/indexfilteringdlg.h"
#include "mainwindow/main/mainview.h"
#include "mainwindow/main/splashscreen.h"
#include "search/completion/ftshelper.h"
#include "mainwindow/main/customtabwidget.h"
#include "views/hadithview.h"
#include "views/pagesetup.h"
#include "views/textprinter.h"

#include "ui_mainview.h"
#include "ui_pagesetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUrl>

using namespace mwtest;

namespace {

// Takes the place of the browser for http addresses. The handler is found by its name, so open
// must stay a slot.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

// Answers the printer's questions without showing a dialog: a fixed file for the PDF and a refusal
// for a real printer. Warnings are collected so that a test can require there were none.
class PdfDialogs : public PrintDialogs {
public:
    explicit PdfDialogs(QString file) : file(std::move(file)) {}
    QString pdfFileName(QWidget*) override { return file; }
    bool choosePrinter(QWidget*, QPrinter*) override { return false; }
    void warning(QWidget*, const QString&, const QString& text) override { warnings << text; }
    QString file;
    QStringList warnings;
};

class Actions : public MainWindowTest {
protected:
    PreferencesFile* prefs() const { return panetest::app()->getPreferences(); }
    // Runs the page setup; the dialog gets the given choices and OK (or is rejected).
    void pageSetup(bool accept, int paperIndex, int fontIndex, bool suggestions, int words)
    {
        // Registered before the action is triggered, because the dialog is filled in and closed
        // while trigger runs. The cast relies on the class name given here, and the choices are
        // captured by value.
        onNextDialog("PageSetup", [=](QWidget* w) {
            auto* d = static_cast<PageSetup*>(w);
            d->form()->comboBox->setCurrentIndex(paperIndex);
            d->form()->comboBox_2->setCurrentIndex(fontIndex);
            d->form()->chkEnableFTSSuggestions->setChecked(suggestions);
            d->form()->sbFTSHWords->setValue(words);
            if (accept)
                d->form()->pushButton->click();
            else
                d->form()->pushButton_2->click();
        });
        window->form()->actionPrintSetup->trigger();
    }
};

} // namespace

TEST_F(Actions, IndexReviewOpensOnceAndAgainAfterClosing)
{
    CustomTabWidget* tabs = window->form()->twTabs;
    window->form()->actionFilterIndices->trigger();
    // One tab is there from the start; the review page is the second.
    ASSERT_EQ(tabs->count(), 2);
    QWidget* review = tabs->currentWidget();
    EXPECT_NE(qobject_cast<IndexFilteringDlg*>(review), nullptr);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("مراجعة الفهارس"));
    tabs->setCurrentIndex(0);
    window->form()->actionFilterIndices->trigger();
    EXPECT_EQ(tabs->count(), 2);
    // The same widget as before, brought to the front rather than built again.
    EXPECT_EQ(tabs->currentWidget(), review);
    tabs->closeCurrentTab();
    // Carries out pending deleteLater calls now, so that the last trigger meets a page that is
    // really gone and must create a new one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabs->count(), 1);
    window->form()->actionFilterIndices->trigger();
    EXPECT_EQ(tabs->count(), 2);
}

TEST_F(Actions, WebNetworkLinksCarryTheVersionId)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    Ui::MainViewClass* ui = window->form();
    // The order must match targets below, since addresses and targets are compared by position.
    for (QAction* a : {ui->actionReportABug, ui->actionAboutTemvo, ui->actionRegisterInTemvo, ui->actionTemvoMain})
        a->trigger();
    // Removed before the first assertion that can return early, because catcher is a local object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(catcher.urls.size(), 4);
    const QStringList targets{"reportABug", "aboutTemvo", "registerInTemvo", "temvo"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(catcher.urls[i].path(), QStringLiteral("/redir/"));
        // The last action gives "to=temvo&source=ZVN-Windows-2.0.0". The version is written out,
        // so this line has to follow a change of the version id.
        EXPECT_EQ(catcher.urls[i].query(), QStringLiteral("to=%1&source=ZVN-Windows-2.0.0").arg(targets[i]));
    }
}

TEST_F(Actions, DialogsOfTheMenusOpen)
{
    testutil::UiCloserOptions fast;
    fast.intervalMs = 10;
    // 1 << 30 milliseconds is about twelve days, which keeps both limits out of the test while
    // dialogs are looked for every 10 milliseconds.
    fast.closeWindowsAfterMs = 1 << 30;
    fast.quitAfterMs = 1 << 30;
    testutil::armUiCloser(fast);
    expectClosedBoxes = true;
    Ui::MainViewClass* ui = window->form();
    ui->actionHelp->trigger();
    ui->action_ManuscriptsIndex->trigger();
    // The slot is called by its name as a string, so renaming it still compiles and shows up only
    // as a missing LogViewer in the list below.
    QMetaObject::invokeMethod(window.get(), "on_action_View_log");
    QStringList seen;
    for (const testutil::ClosedBox& b : testutil::closedBoxes())
        seen << b.className;
    EXPECT_EQ(seen, (QStringList{"HelpWidget", "ManuscriptsIndexDlg", "LogViewer"}));
    EXPECT_TRUE(QFile::exists(panetest::app()->dataPath() + QStringLiteral("/log.txt")));
    // Disarmed before the about box opens, so that the test can inspect it and close it itself.
    testutil::disarmUiCloser();

    ui->actionShowAbout->trigger();
    auto* about = window->findChild<SplashScreen*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
    about->close();
}

TEST_F(Actions, PdfOfTheCurrentText)
{
    QTemporaryDir dir;
    PdfDialogs dialogs(dir.filePath(QStringLiteral("text.pdf")));
    window->form()->action_PDF->trigger(); // no text tab: nothing
    EXPECT_FALSE(QFile::exists(dialogs.file));

    window->displayText(6);
    ASSERT_TRUE(waitLoaded());
    // The printer keeps a pointer to dialogs, a local object; it is taken back below before an
    // assertion can end the test.
    window->textTab(6)->textPrinter().setDialogs(&dialogs);
    // Stored as one text, number first: index 0 and "large" become "0;large".
    prefs()->setIndexText(QStringLiteral("PrinterSettings"), 0, QStringLiteral("large"));
    window->form()->action_PDF->trigger();
    window->textTab(6)->textPrinter().setDialogs(nullptr);
    QFile pdf(dialogs.file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_TRUE(dialogs.warnings.isEmpty());
    EXPECT_GE(window->textTab(6)->textPrinter().lastPageCount(), 1);
    const QString screens = screensFolder() + QStringLiteral("/main-window-text.pdf");
    // QFile::copy doesn't overwrite, so the file of an earlier run has to go first.
    QFile::remove(screens);
    EXPECT_TRUE(QFile::copy(dialogs.file, screens));
}

TEST_F(Actions, PageSetupStoresAndRebuildsOnlyWhenNeeded)
{
    const QString key = QLatin1String(ftsHelperSettingsKey);
    // Stored as "1;3": the switch, then the number of words.
    prefs()->setFlagCount(key, true, 3);
    prefs()->setIndexText(QStringLiteral("PrinterSettings"), 0, QStringLiteral("small"));

    // Rejected: nothing stored.
    pageSetup(false, 1, 1, false, 5);
    EXPECT_EQ(prefs()->value(QStringLiteral("PrinterSettings")), QStringLiteral("0;small"));
    EXPECT_EQ(prefs()->value(key), QStringLiteral("1;3"));

    // Same suggestion settings: both stored, no question.
    pageSetup(true, 1, 1, true, 3);
    // The second entry of the paper list is stored as 2, so the stored number is not the list
    // index.
    EXPECT_EQ(prefs()->value(QStringLiteral("PrinterSettings")), QStringLiteral("2;large"));
    EXPECT_EQ(prefs()->value(key), QStringLiteral("1;3"));
    EXPECT_TRUE(asked.isEmpty());

    // Switched off, same count: stored without a rebuild.
    pageSetup(true, 0, 0, false, 3);
    // Switching off needs no new index as long as the count stays 3.
    EXPECT_EQ(prefs()->value(key), QStringLiteral("0;3"));
    EXPECT_TRUE(asked.isEmpty());

    // A new count asks even with suggestions off; "cancel" keeps the old value.
    answerBoxes({1});
    pageSetup(true, 0, 0, false, 4);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("يتطلب تغيير اختيار اقتراحات البحث فى النص إعادة فهرسة النص."));
    EXPECT_EQ(prefs()->value(key), QStringLiteral("0;3"));
    EXPECT_EQ(prefs()->value(QStringLiteral("PrinterSettings")), QStringLiteral("0;small"));

    // Switched on, "OK": the index is rebuilt for the new count and stored.
    FTSHelper* helper = panetest::app()->getFtsHelper();
    ASSERT_NE(helper, nullptr);
    answerBoxes({0});
    pageSetup(true, 0, 0, true, 2);
    // asked keeps growing through the test: the cancelled question and this one make two.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(prefs()->value(key), QStringLiteral("1;2"));
    // Read through the pointer taken before the rebuild, so the rebuild has to work on the same
    // FTSHelper and not replace it.
    EXPECT_EQ(helper->order, 2);
    EXPECT_FALSE(helper->getSuggestions(true, {QStringLiteral("رس")}, 0, false).isEmpty());
    EXPECT_EQ(helper->progressProxy, nullptr) << "the reporter is detached";

    // Back to three for the other tests.
    answerBoxes({0});
    // Going from 2 to 3 words is again a change of count, so this run also asks and needs the OK
    // prepared above.
    pageSetup(true, 0, 0, true, 3);
    EXPECT_EQ(prefs()->value(key), QStringLiteral("1;3"));
}

#include "test_actions.moc"

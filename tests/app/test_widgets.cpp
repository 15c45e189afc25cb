#include "app/progressdialogproxy.h"
#include "app/windowstate.h"
#include "core/log.h"
#include "core/preferencesfile.h"
#include "mainwindow/dialogs/gototemvodlg.h"
#include "mainwindow/main/splashscreen.h"
#include "mainwindow/main/webnetwork.h"
#include "tests/app/appfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

namespace {

class Widgets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static Args a;
        if (!QCoreApplication::instance())
            app = new QApplication(a.argc, a.argv);
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }
    static QApplication* app;
    QTemporaryDir dir;
};
QApplication* Widgets::app = nullptr;

} // namespace

TEST_F(Widgets, ProgressDialogProxyDrivesTheDialog)
{
    setLogFilePath(dir.filePath("ZVNI.log"));
    QProgressDialog dialog;
    dialog.setRange(0, 100);
    dialog.setAutoReset(false);
    ProgressDialogProxy proxy(&dialog);
    proxy.updateProgress(1, 3);
    EXPECT_EQ(dialog.value(), 33);
    proxy.updateProgress(2, 3);
    EXPECT_EQ(dialog.value(), 66);
    QFile log(dir.filePath("ZVNI.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("ProgressDialogProxy::updateProgress() percent=33.3333\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("ProgressDialogProxy::updateProgress() percent=66.6667\r\n")) << text.constData();
    setLogFileName("ZVNI.log");
}

TEST_F(Widgets, ProgressDialogProxyCancel)
{
    QProgressDialog byUser;
    ProgressDialogProxy watching(&byUser);
    EXPECT_FALSE(watching.wasCanceled());
    byUser.cancel(); // as the cancel button does
    EXPECT_TRUE(watching.wasCanceled());
    byUser.reset(); // the dialog forgets; the proxy does not
    EXPECT_TRUE(watching.wasCanceled());

    QProgressDialog other;
    ProgressDialogProxy proxy(&other);
    proxy.cancel();
    EXPECT_TRUE(other.wasCanceled());
    EXPECT_TRUE(proxy.wasCanceled());
}

TEST_F(Widgets, WindowStateRoundTripThroughPreferences)
{
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", dir.path().toLocal8Bit());
    {
        PreferencesFile prefs(".KVO-ZVN-2");
        QWidget window;
        const QRect s = QGuiApplication::primaryScreen()->geometry();
        window.setGeometry(s.width() / 4, s.height() / 4, s.width() / 2, s.height() / 2);
        EXPECT_TRUE(storeWindowState(prefs, "W", &window));
        EXPECT_EQ(prefs.value("W"), QString("S0.25,0.25,0.5,0.5"));
        bool maximized = true;
        int x = 0, y = 0, w = 0, h = 0;
        EXPECT_TRUE(getWindowState(prefs, "W", &window, maximized, x, y, w, h));
        EXPECT_FALSE(maximized);
        EXPECT_EQ(QRect(x, y, w, h), QRect(s.width() / 4, s.height() / 4, s.width() / 2, s.height() / 2));

        window.setWindowState(Qt::WindowMaximized);
        EXPECT_TRUE(storeWindowState(prefs, "W", &window));
        EXPECT_EQ(prefs.value("W"), QString("M"));
        EXPECT_FALSE(storeWindowState(prefs, "W", nullptr));
    }
    qputenv("HOME", savedHome);
}

TEST_F(Widgets, SplashScreenShowsEachProgressForm)
{
    SplashScreen splash(nullptr, false);
    splash.progress(40);
    EXPECT_EQ(splash.progressValue(), 40);
    EXPECT_EQ(splash.progressMaximum(), 100);
    splash.progress(3, 12);
    EXPECT_EQ(splash.progressValue(), 3);
    EXPECT_EQ(splash.progressMaximum(), 12);
    splash.progress(QString::fromUtf8("الإعداد"), 5, 12);
    EXPECT_EQ(splash.progressText(), QString::fromUtf8("الإعداد"));
    EXPECT_EQ(splash.progressValue(), 5);
}

TEST_F(Widgets, InvitationButtonsRecordTheCheckBox)
{
    struct Case {
        const char* button;
        bool ticked;
        bool answer;
    } cases[] = {{"pbNo", true, true}, {"pbNo", false, false}};
    for (const Case& c : cases) {
        GotoTEMVODlg dialog(false, nullptr);
        dialog.show();
        dialog.findChild<QCheckBox*>("checkBox")->setChecked(c.ticked);
        dialog.findChild<QPushButton*>(c.button)->click();
        EXPECT_EQ(dialog.dontShowAgain, c.answer) << c.button << c.ticked;
        EXPECT_FALSE(dialog.isVisible());
    }
    // Closed without a button: the constructor's value stays, even with the box ticked.
    GotoTEMVODlg closed(false, nullptr);
    closed.show();
    closed.findChild<QCheckBox*>("checkBox")->setChecked(true);
    closed.reject();
    EXPECT_FALSE(closed.dontShowAgain);
    GotoTEMVODlg preset(true, nullptr);
    EXPECT_TRUE(preset.findChild<QCheckBox*>("checkBox")->isChecked());
}

TEST(WebNetwork, RedirectLinkKeepsTheSourceUnescaped)
{
    const QUrl url = webNetworkRedirectUrl("temvo", "ZVN-Windows-2.0.0");
    EXPECT_EQ(url.toString(), QString("http://%1/redir/?to=temvo&source=ZVN-Windows-2.0.0").arg(webNetworkRedirectHost));
}

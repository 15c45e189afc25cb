/*
 * Runs the widget helpers against real Qt widgets: progress and cancelling passed through a proxy
 * to a dialog, and a window's placement written to preferences and read back. The tests share one
 * QApplication, made before the first and deleted after the last, while each has its own temporary
 * folder for the log or as home directory.
 */
#include "app/progressdialogproxy.h"
#include "app/windowstate.h"
#include "core/log.h"
#include "core/preferencesfile.h"
#include "tests/app/appfixture.h"

#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QScreen>
#include <QTemporaryDir>

namespace {

class Widgets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static because QApplication keeps a reference to argc and uses argv for as long as it
        // lives. A process can have only one application object, so an existing one is left in
        // use.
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
    // The dialog takes whole numbers and the fraction is cut off, not rounded: 2 of 3 is 66.6667
    // percent and shows as 66. The log keeps the fraction.
    EXPECT_EQ(dialog.value(), 33);
    proxy.updateProgress(2, 3);
    EXPECT_EQ(dialog.value(), 66);
    QFile log(dir.filePath("ZVNI.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("ProgressDialogProxy::updateProgress() percent=33.3333\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("ProgressDialogProxy::updateProgress() percent=66.6667\r\n")) << text.constData();
    // The path set above lies in a folder that is deleted with this test, so the log is named anew
    // before that.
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
    // Set before the preferences object is made and put back after its block has ended, so the
    // test's file stays out of the real home directory.
    qputenv("HOME", dir.path().toLocal8Bit());
    {
        PreferencesFile prefs(".KVO-ZVN-2");
        QWidget window;
        const QRect s = QGuiApplication::primaryScreen()->geometry();
        // Placement is stored as fractions of the screen: on one of 800 by 600 the window sits at
        // 200,150 with size 400 by 300, and 200 / 800 gives 0.25. A maximized window is stored as
        // "M" without numbers.
        window.setGeometry(s.width() / 4, s.height() / 4, s.width() / 2, s.height() / 2);
        EXPECT_TRUE(storeWindowState(prefs, "W", &window));
        EXPECT_EQ(prefs.value("W"), QString("S0.25,0.25,0.5,0.5"));
        // Starts as the opposite of the expected value, so the call has to set it.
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

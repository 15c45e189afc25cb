#include "tests/testutil/mainwindowtest.h"

#include "app/hadithapplication.h"
#include "mainwindow/main/mainview.h"
#include "ui_mainview.h"
#include "views/hadithview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <iostream>

namespace mwtest {

namespace {
QList<QPointer<QTimer>>& drivers()
{
    static QList<QPointer<QTimer>> list;
    return list;
}
} // namespace

void MainWindowTest::SetUp()
{
    if (!panetest::app())
        GTEST_FAIL() << "no sample data or the start failed";
    // The silent check at construction goes nowhere: a refused port fails at once.
    qputenv("ZVN_UPDATE_BASE", "http://127.0.0.1:9");
    qunsetenv("http_proxy");
    // A net under every box the test does not drive itself: nothing waits for a click.
    testutil::UiCloserOptions net;
    net.intervalMs = 400;
    net.closeWindowsAfterMs = 1 << 30;
    net.quitAfterMs = 1 << 30;
    testutil::armUiCloser(net);
    // The window's silent check ends before the test: the client keeps one
    // silent flag, which an overlapping check would take over.
    ControllerClient* client = panetest::app()->controllerClient();
    int outcomes = 0;
    QList<QMetaObject::Connection> counted{
        QObject::connect(client, &ControllerClient::updateCheckFailed, [&outcomes](bool) { ++outcomes; }),
        QObject::connect(client, &ControllerClient::updateCheckNoUpdates, [&outcomes](bool) { ++outcomes; }),
        QObject::connect(client, &ControllerClient::updateCheckUpdatesExist, [&outcomes](bool, QString) {
            ++outcomes;
            return false;
        })};
    window = newMainView();
    window->resize(1280, 800);
    window->show();
    const bool checked = waitFor([&outcomes]() { return outcomes > 0; }, 10000);
    for (const QMetaObject::Connection& c : counted)
        QObject::disconnect(c);
    ASSERT_TRUE(checked);
    ASSERT_TRUE(window->form()->actionUpdate->isEnabled());
}

std::unique_ptr<MainView> MainWindowTest::newMainView()
{
    auto made = std::make_unique<MainView>(nullptr, Qt::WindowFlags());
    setMessageBoxAnswerer(made.get(), [this](const MessageBoxRequest& r) {
        asked.append({r.title, r.text, r.buttons});
        // Unscripted boxes take the last button: retry loops and hand-overs never start by themselves.
        return answers.isEmpty() ? qMax(0, r.buttons.size() - 1) : answers.takeFirst();
    });
    return made;
}

void MainWindowTest::TearDown()
{
    for (const testutil::ClosedBox& b : testutil::closedBoxes())
        if (!expectClosedBoxes)
            ADD_FAILURE() << "unexpected " << b.className.toStdString() << ": " << b.title.toStdString() << " / "
                          << b.text.toStdString();
    if (HasFailure())
        for (const AskedBox& b : asked)
            std::cerr << "asked: " << b.title.toStdString() << " / " << b.text.toStdString() << "\n";
    window.reset(); // its answerer with it
    testutil::disarmUiCloser();
    // A driver whose dialog never came must not answer the next test's.
    for (const QPointer<QTimer>& t : drivers())
        delete t.data();
    drivers().clear();
    // Deferred deletions of closed tabs.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void MainWindowTest::answerBoxes(const QList<int>& a)
{
    answers = a;
}

bool MainWindowTest::waitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool MainWindowTest::waitLoaded(int timeoutMs)
{
    return waitFor(
        [this]() {
            if (!window)
                return true;
            for (HadithView* v : window->findChildren<HadithView*>())
                if (!v->isLoaded() || !v->isEnabled())
                    return false;
            return true;
        },
        timeoutMs);
}

QString MainWindowTest::screensFolder() const
{
    const QString folder = qEnvironmentVariable("ZVN_BINARY_DIR") + QStringLiteral("/screens");
    QDir().mkpath(folder);
    return folder;
}

void onNextDialog(const char* className, std::function<void(QWidget*)> act)
{
    // The driver answers this dialog, not the net.
    testutil::disarmUiCloser();
    auto* timer = new QTimer(qApp);
    drivers() << timer;
    timer->setInterval(10);
    const QString name = QString::fromLatin1(className);
    QElapsedTimer* since = new QElapsedTimer;
    since->start();
    QObject::connect(timer, &QTimer::destroyed, [since]() { delete since; });
    QObject::connect(timer, &QTimer::timeout, [timer, act, name, since]() {
        if (since->elapsed() > 20000) { // nothing came: give up, the test's own check fails
            timer->stop();
            timer->deleteLater();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->inherits(name.toLatin1().constData())) {
                timer->stop();
                timer->deleteLater();
                act(w);
                return;
            }
        }
    });
    timer->start();
}

} // namespace mwtest

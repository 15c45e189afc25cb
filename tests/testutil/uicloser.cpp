/*
 * Closes modal boxes from a repeating timer while a test runs, and records what each one showed.
 * armUiCloser() stores the options and starts the timer on the application object, or leaves that
 * to a pre-routine when no application exists yet. After the set delays the tick also closes the
 * ordinary windows and quits the event loop. Widgets marked with claimForTest() are passed over by
 * the modal handling, so a test can drive them itself.
 */
#include "tests/testutil/uicloser.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace testutil {
namespace {

// The timer is a child of the application object and goes with it; the QPointer then turns null,
// so later arming or disarming does not delete it twice.
struct State {
    bool armed = false;
    bool preRoutineAdded = false;
    UiCloserOptions options;
    QList<ClosedBox> closed;
    QPointer<QTimer> timer;
    QElapsedTimer clock;
};

State& state()
{
    static State s;
    return s;
}

// Recorded before closing, while the widget surely still exists. Text and button labels are filled
// for a QMessageBox only.
void closeModal(QWidget* w)
{
    ClosedBox box;
    box.className = QString::fromLatin1(w->metaObject()->className());
    box.title = w->windowTitle();
    if (auto* mb = qobject_cast<QMessageBox*>(w)) {
        box.text = mb->text();
        for (QAbstractButton* b : mb->buttons())
            box.buttons << b->text();
    }
    state().closed.append(box);
    if (auto* d = qobject_cast<QDialog*>(w))
        d->reject(); // ends exec() like Escape or the title bar's close button
    else
        w->close();
}

// Handles at most one box per tick. The time limits are reached only on a tick that finds no
// unclaimed modal widget, so an open box is dealt with before windows close or the program quits.
void tick()
{
    State& s = state();
    if (!s.armed)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !claimedForTest(modal)) {
        closeModal(modal);
        return;
    }
    // Modal widgets that are shown but not active (offscreen focus quirks).
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isModal() && !claimedForTest(w)) {
            closeModal(w);
            return;
        }
    }
    const qint64 elapsed = s.clock.elapsed();
    if (elapsed >= s.options.closeWindowsAfterMs) {
        // Again on every tick: windows shown later (the main window after the
        // start-up steps) are closed too.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                QApplication::closeAllWindows();
                break;
            }
        }
    }
    if (elapsed >= s.options.quitAfterMs)
        QCoreApplication::quit();
}

// As a pre-routine this runs for later application objects too, so the armed check keeps a
// disarmed closer from starting. The delays count from here, not from the arming.
void startOnApplication()
{
    State& s = state();
    if (!s.armed || !QCoreApplication::instance())
        return;
    s.clock.start();
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(s.options.intervalMs);
    QObject::connect(timer, &QTimer::timeout, &tick);
    timer->start();
    s.timer = timer;
}

} // namespace

// Arming again forgets the boxes recorded so far and restarts the clock with the new options.
void armUiCloser(const UiCloserOptions& options)
{
    State& s = state();
    s.options = options;
    s.armed = true;
    s.closed.clear();
    if (QCoreApplication::instance()) {
        if (s.timer)
            delete s.timer.data();
        startOnApplication();
    } else if (!s.preRoutineAdded) {
        // Runs in every later QCoreApplication constructor.
        qAddPreRoutine(&startOnApplication);
        // Keeps the routine from being added twice, which would start two timers on one
        // application.
        s.preRoutineAdded = true;
    }
}

// The record of closed boxes is kept, so it can still be read afterwards.
void disarmUiCloser()
{
    State& s = state();
    s.armed = false;
    if (s.timer)
        delete s.timer.data();
}

QList<ClosedBox> closedBoxes()
{
    return state().closed;
}

namespace {
const char* const ClaimProperty = "zvnClaimedForTest";
}

// The mark is a dynamic property on the widget, so it disappears with the widget and needs no
// clean-up.
void claimForTest(QWidget* widget)
{
    widget->setProperty(ClaimProperty, true);
}

bool claimedForTest(const QWidget* widget)
{
    return widget->property(ClaimProperty).toBool();
}

} // namespace testutil

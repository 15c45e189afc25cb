#pragma once
// Keeps in-process start-up tests from waiting for a click: a timer closes any
// modal box or dialog as soon as it shows; after a delay it closes every window
// it finds shown, and in the end quits the event loop. It arms itself on the next application
// object (or the current one).
#include <QString>
#include <QStringList>

class QWidget;

namespace testutil {

struct ClosedBox {
    QString className;
    QString title;
    QString text;        // a message box's text; empty for other dialogs
    QStringList buttons; // a message box's button texts
};

struct UiCloserOptions {
    int intervalMs = 20;           // how often modal widgets are looked for
    int closeWindowsAfterMs = 200; // from then on shown windows are closed
    int quitAfterMs = 5000;        // last resort: the event loop is told to quit
};

// Arms the closer; the timings count from the moment the application exists.
void armUiCloser(const UiCloserOptions& options = UiCloserOptions());
// Stops closing (the next application starts unarmed).
void disarmUiCloser();

// Everything modal closed since the closer was last armed.
QList<ClosedBox> closedBoxes();

// A widget the test drives itself: the closer never takes it, however late
// the test's own driver comes on a busy machine.
void claimForTest(QWidget* widget);
bool claimedForTest(const QWidget* widget);

} // namespace testutil

#pragma once
// The widget application of a test program, where its pictures go, and the
// drivers for modal boxes that every window test uses.
#include "tests/testutil/uicloser.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testutil {

struct WidgetAppOptions {
    // Arabic (Egypt) default locale without group separators, so that locale
    // digits differ from ASCII.
    bool arabicLocale = false;
    bool rightToLeft = false;
};
inline constexpr WidgetAppOptions kArabicLocale{true, false};
inline constexpr WidgetAppOptions kRightToLeft{false, true};

// One widget application for the whole test program, kept until exit: styles
// and models a test makes may wrap or outlive it. The options of the call that
// makes it hold.
QApplication* ensureWidgetApp(const WidgetAppOptions& options = WidgetAppOptions());

// build/screens/<name>; the folder is made.
QString screenPath(const QString& name);

// Arms the box closer as a net under every modal box: slow enough that a
// test's own driver acts first, and it never closes plain windows.
void armSlowCloser();

// Runs `act` on each window of type T that shows while it lives (with
// `once`, on the first only, and then it goes). The window is claimed in its
// show event, so the box closer never takes it first; `act` runs from the
// event loop that shows it (a modal dialog's own).
template <class T> class ShownWatch : public QObject {
public:
    ShownWatch(std::function<void(T*)> act, bool once) : act(std::move(act)), once(once)
    {
        qApp->installEventFilter(this);
    }
    ~ShownWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || done)
            return false;
        auto* shown = qobject_cast<T*>(object);
        if (!shown || !shown->isWindow() || claimedForTest(shown))
            return false;
        claimForTest(shown);
        done = once;
        QPointer<T> target(shown);
        QTimer::singleShot(0, this, [this, target]() {
            if (target)
                act(target.data());
            if (once)
                deleteLater();
        });
        return false;
    }

private:
    std::function<void(T*)> act;
    bool once;
    bool done = false;
};

// Runs `act` on the next window of type T that shows; one call, one widget.
template <class T> void onNextShown(std::function<void(T*)> act)
{
    new ShownWatch<T>(std::move(act), true);
}

} // namespace testutil

#pragma once
// The widget application of a test program, where its pictures go, and the
// drivers for modal boxes that every window test uses.
#include <QApplication>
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

// Runs `act` on the first visible top-level widget of type T; one call, one widget.
template <class T> void onNextShown(std::function<void(T*)> act)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* t = qobject_cast<T*>(w);
            if (t && t->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(t);
                return;
            }
        }
    });
    timer->start();
}

} // namespace testutil

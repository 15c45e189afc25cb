#pragma once
// One widget application per test program, an Arabic default locale (so that
// locale digits differ from ASCII), and drivers for the modal boxes.
#include "searchui/querywidgets/resolvedialog.h"
#include "tests/testutil/uicloser.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <functional>

inline void ensureWidgetApp()
{
    static int argc = 1;
    static char name[] = "searchui_querywidgets_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        QLocale arabic(QLocale::Arabic, QLocale::Egypt);
        arabic.setNumberOptions(QLocale::OmitGroupSeparator);
        QLocale::setDefault(arabic);
    }
}

// Arms the closer as a net under every modal box: slow enough that a test's
// own driver (below) acts first, and it never closes plain windows.
inline void armSlowCloser()
{
    testutil::UiCloserOptions o;
    o.intervalMs = 300;
    o.closeWindowsAfterMs = 1 << 30;
    o.quitAfterMs = 1 << 30;
    testutil::armUiCloser(o);
}

// Runs `act` on the first pick list that shows; each call handles one dialog.
inline void onNextPickList(std::function<void(ResolveDialog*)> act)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<ResolveDialog*>(w);
            if (d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(d);
                return;
            }
        }
    });
    timer->start();
}

#include "tests/testutil/widgetapp.h"

#include "tests/testutil/testdata.h"
#include "tests/testutil/uicloser.h"

#include <QDir>

namespace testutil {

QApplication* ensureWidgetApp(const WidgetAppOptions& options)
{
    static int argc = 1;
    static char name[] = "zvn_tests";
    static char* argv[] = {name, nullptr};
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    auto* app = new QApplication(argc, argv);
    if (options.arabicLocale)
        useArabicLocale();
    if (options.rightToLeft)
        QApplication::setLayoutDirection(Qt::RightToLeft);
    return app;
}

QString screenPath(const QString& name)
{
    const QString folder = qEnvironmentVariable("ZVN_BINARY_DIR", QStringLiteral(".")) + QStringLiteral("/screens");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

void armSlowCloser()
{
    UiCloserOptions o;
    o.intervalMs = 300;
    o.closeWindowsAfterMs = 1 << 30;
    o.quitAfterMs = 1 << 30;
    armUiCloser(o);
}

} // namespace testutil

#pragma once
// One widget application for the whole test program, kept until exit: the tab
// bar's style wraps the application's style, which must outlive it.
#include <QApplication>
#include <QLocale>

inline void ensureWidgetApp()
{
    static int argc = 1;
    static char name[] = "searchui_widgets_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        QLocale arabic(QLocale::Arabic, QLocale::Egypt);
        arabic.setNumberOptions(QLocale::OmitGroupSeparator);
        QLocale::setDefault(arabic);
    }
}

#pragma once
// One widget application for the whole test program.
#include <QApplication>

inline void ensureViewsApp()
{
    static int argc = 1;
    static char name[] = "views_widgets_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

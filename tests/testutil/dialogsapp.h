#pragma once
// One widget application for the test program, and where pictures go.
#include "tests/testutil/widgetapp.h"

#include <QApplication>
#include <QString>
#include <QWidget>

inline void ensureDialogsApp()
{
    testutil::ensureWidgetApp(testutil::kRightToLeft);
}

using testutil::screenPath;

#include <QKeyEvent>

// Types the text key by key; QTest's own typing knows Latin-1 keys only.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

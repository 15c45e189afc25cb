#pragma once
// One widget application for the test program, and where pictures go.
#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

inline void ensureDialogsApp()
{
    static int argc = 1;
    static char name[] = "mainwindow_dialogs_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }
}

// build/screens/<name>
inline QString screenPath(const QString& name)
{
    const QString folder = qEnvironmentVariable("ZVN_BINARY_DIR") + QStringLiteral("/screens");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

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

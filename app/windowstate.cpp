/*
 * Stores a window's state, position and size as one preference text and reads it back, passing the
 * current screen's size along both times.
 */
#include "app/windowstate.h"

#include "core/preferencesfile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// Falls back from the window's screen to the primary one, and without any screen to a 1 by 1
// rectangle, so width and height are not zero.
QRect screenGeometry(QWidget* window)
{
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1, 1);
}
} // namespace

bool storeWindowState(PreferencesFile& preferences, const QString& key, QWidget* window)
{
    if (!window)
        return false;
    const QRect s = screenGeometry(window);
    // Position includes the frame, size is the client area.
    preferences.setValue(key,
                         PreferencesFile::windowStateText(window->isMaximized(), window->x(), window->y(),
                                                          window->width(), window->height(), s.width(), s.height()));
    return true;
}

bool getWindowState(const PreferencesFile& preferences, const QString& key, QWidget* window, bool& maximized, int& x,
                    int& y, int& width, int& height)
{
    // Measured anew, so the text is parsed against today's screen, which may differ from the one
    // it was stored on.
    const QRect s = screenGeometry(window);
    return PreferencesFile::parseWindowState(preferences.value(key), s.width(), s.height(), maximized, x, y, width,
                                             height);
}

#pragma once
// A window's placement in the preferences file. Free functions rather than
// members of PreferencesFile: that class is in the QtCore base library, and
// these need the widgets.
#include <QString>

class PreferencesFile;
class QWidget;

// Stores "M" or "S%1,%2,%3,%4" (fractions of the window's screen); false only for a null window.
bool storeWindowState(PreferencesFile& preferences, const QString& key, QWidget* window);
// False when the key holds no well-formed placement.
bool getWindowState(const PreferencesFile& preferences, const QString& key, QWidget* window, bool& maximized, int& x,
                    int& y, int& width, int& height);

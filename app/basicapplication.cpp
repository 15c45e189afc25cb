/*
 * Keeps the settings map for the application; setting() answers from it, so loadSettings() has to
 * come first.
 */
#include "app/basicapplication.h"

BasicApplication::BasicApplication(int& argc, char** argv) : QApplication(argc, argv) {}

BasicApplication::~BasicApplication() {}

bool BasicApplication::loadSettings(const QString& path)
{
    return settings.readSettingsFile(path);
}

QString BasicApplication::setting(const QString& key) const
{
    return settings.setting(key);
}

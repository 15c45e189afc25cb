#pragma once
// The viewer's base application: a QApplication carrying the settings map.
#include "core/settingsmap.h"

#include <QApplication>

class BasicApplication : public QApplication {
public:
    BasicApplication(int& argc, char** argv);
    ~BasicApplication() override;

    bool loadSettings(const QString& path);
    QString setting(const QString& key) const;

protected:
    SettingsMap settings;
};

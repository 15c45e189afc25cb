#pragma once
// The settings of "settings.xml": an XML document of <key name value type>
// elements, stored scrambled by a repeating 11-byte XOR.
#include <QByteArray>
#include <QMap>
#include <QString>

class SettingsMap {
public:
    bool readSettingsFile(const QString& path);
    static bool writeSettingsFile(const QString& path, const QString& text);

    bool hasSetting(const QString& key) const;
    QString setting(const QString& key) const;
    static QString expandPath(const QString& value);

    // XOR with the key, byte i with key byte i mod 11; its own inverse.
    static QByteArray scramble(const QByteArray& bytes);
    static const char scrambleKey[12]; // 11 characters and the terminator

    // The text written at every start.
    static QString builtInText();

private:
    QMap<QString, QString> values;
};

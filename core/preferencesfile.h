#pragma once
// Per-user preferences: key=value lines in ".KVO-ZVN-2" in the home folder.
// Every change rewrites the file at once; a value stored again unchanged
// writes nothing.
#include <QMap>
#include <QString>

class QWidget;

class PreferencesFile {
public:
    explicit PreferencesFile(const QString& fileName);

    // The home folder when the file can be opened there, else the current folder.
    QString location() const;
    QString filePath() const;

    bool load();
    bool save();

    QString value(const QString& key) const;
    bool isLoaded() const { return loaded; }
    bool setValue(const QString& key, const QString& value);

    // "%1;%2" forms.
    bool setFlagCount(const QString& key, bool flag, int count);
    bool setIndexText(const QString& key, int index, const QString& text);
    bool getFlagCount(const QString& key, bool& flag, int& count);
    bool getIndexText(const QString& key, int& index, QString& text) const;

    // Window placement, "M" or "S%1,%2,%3,%4" as fractions of the screen; the
    // functions that take a window are in app/windowstate.h.
    // The placement text for a window geometry on a screen of the given size.
    static QString windowStateText(bool maximized, int x, int y, int width, int height, int screenWidth,
                                   int screenHeight);
    // Parses a placement; false when malformed (outputs untouched).
    static bool parseWindowState(const QString& text, int screenWidth, int screenHeight, bool& maximized, int& x,
                                 int& y, int& width, int& height);

private:
    QString fileName;
    QMap<QString, QString> values;
    bool loaded;
    QString defaultValue;
};

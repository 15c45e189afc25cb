/*
 * Keeps preferences in a sorted map that the constructor fills from disk and setValue writes back
 * whole. load() and save() both ask filePath() for the place, and location() probes the home
 * folder anew at each call. The paired forms are packed into one value with ";" and go through the
 * same map. The two window placement functions are static and only convert between text and
 * numbers, leaving storage to the caller.
 */
#include "core/preferencesfile.h"

#include "core/digits.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

PreferencesFile::PreferencesFile(const QString& fileName)
    : fileName(fileName), loaded(false), defaultValue(QStringLiteral(""))
{
    load();
}

QString PreferencesFile::location() const
{
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    QFile probe(QDir(QDir::homePath()).filePath(fileName));
    // Opening for read and write creates a missing file, so merely asking for the location can
    // leave an empty one in the home folder. On a first start load() then finds that file and
    // succeeds with no values.
    if (probe.open(QIODevice::ReadWrite)) {
        probe.close();
        return home;
    }
    return QDir::toNativeSeparators(QDir::currentPath());
}

QString PreferencesFile::filePath() const
{
    return QDir(QDir::fromNativeSeparators(location())).filePath(fileName);
}

bool PreferencesFile::load()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Cleared only once the file is open: a failed load keeps the values held before.
    values.clear();
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            qDebug() << "Invalid line in preferences file[" << fileName << "]: " << line;
            continue;
        }
        // Split at the first "=", so a value may hold more of them: "a=b=c" gives key "a" and
        // value "b=c". Of lines with the same key the last one wins.
        values.insert(line.left(eq), line.mid(eq + 1));
    }
    file.close();
    loaded = true;
    return true;
}

bool PreferencesFile::save()
{
    // Written aside and renamed, so a crash mid-write keeps the old file.
    QSaveFile file(filePath());
    // A writable file in a folder that takes no new files is written in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        out << it.key() << '=' << it.value() << '\n';
    // The stream buffers its text; it must reach the file before commit() renames it into place.
    out.flush();
    return file.commit();
}

QString PreferencesFile::value(const QString& key) const
{
    return values.value(key, defaultValue);
}

bool PreferencesFile::setValue(const QString& key, const QString& value)
{
    // The window stores its placement at every move and resize, the start's
    // too: a value the file already holds is not written (and synced) again.
    const auto at = values.constFind(key);
    // An absent key is stored even when the new value equals the default that value() returns for
    // it.
    if (at != values.constEnd() && *at == value)
        return true;
    values.insert(key, value);
    return save();
}

bool PreferencesFile::setFlagCount(const QString& key, bool flag, int count)
{
    setValue(key, QStringLiteral("%1;%2").arg(flag ? 1 : 0).arg(count));
    return true;
}

bool PreferencesFile::setIndexText(const QString& key, int index, const QString& text)
{
    setValue(key, QStringLiteral("%1;%2").arg(index).arg(text));
    return true;
}

bool PreferencesFile::getFlagCount(const QString& key, bool& flag, int& count)
{
    flag = true;
    count = 3;
    const QStringList parts = value(key).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // A missing or incomplete entry is replaced by "1;3", so this read can write the file.
    if (parts.size() < 2) {
        setFlagCount(key, true, 3);
        return true;
    }
    // parseNumber gives 0 for text that is no number, which reads as a false flag or a count of 0.
    flag = parseNumber(parts.at(0)) == 1;
    count = parseNumber(parts.at(1));
    return true;
}

bool PreferencesFile::getIndexText(const QString& key, int& index, QString& text) const
{
    if (!values.contains(key))
        return false;
    const QStringList parts = values.value(key).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return false;
    bool ok = false;
    index = parseNumber(parts.at(0), &ok);
    if (!ok)
        return false;
    text = parts.at(1);
    return true;
}

QString PreferencesFile::windowStateText(bool maximized, int x, int y, int width, int height, int screenWidth,
                                         int screenHeight)
{
    // The geometry is not recorded for a maximized window.
    if (maximized)
        return QStringLiteral("M");
    // QString::number is locale-free: always "." and ASCII digits.
    auto frac = [](int v, int total) { return QString::number(double(v) / double(total), 'g', 6); };
    // On a 1920 by 1080 screen, a 960 by 540 window at 480,270 gives "S0.25,0.25,0.5,0.5".
    return QStringLiteral("S%1,%2,%3,%4")
        .arg(frac(x, screenWidth), frac(y, screenHeight), frac(width, screenWidth), frac(height, screenHeight));
}

bool PreferencesFile::parseWindowState(const QString& text, int screenWidth, int screenHeight, bool& maximized, int& x,
                                       int& y, int& width, int& height)
{
    maximized = false;
    // Anything not starting with "S", an empty text included, means maximized and leaves the
    // geometry outputs as they were.
    if (!text.startsWith(QLatin1Char('S'))) {
        maximized = true;
        return true;
    }
    const QStringList parts = text.mid(1).split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    // Collected here first, so a bad fourth number does not leave the first three in the outputs.
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toDouble(&ok);
        if (!ok)
            return false;
    }
    x = int(v[0] * screenWidth);
    y = int(v[1] * screenHeight);
    width = int(v[2] * screenWidth);
    height = int(v[3] * screenHeight);
    return true;
}

/*
 * Reads and writes a scrambled XML settings document and answers lookups from a map in memory.
 * Reading unscrambles, parses and then merges the pairs into the map, while writing scrambles a
 * given text and leaves the map alone. One XOR function serves both directions. A refused file
 * changes nothing in the map.
 */
#include "core/settingsmap.h"

#include "core/paths.h"

#include <QFile>
#include <QXmlStreamReader>

// Keeps the file format; it protects nothing.
const char SettingsMap::scrambleKey[12] = "Zq7#Velm0ra";

QByteArray SettingsMap::scramble(const QByteArray& bytes)
{
    QByteArray out = bytes;
    // The terminator is left out of the cycle: byte 10 uses the last key character and byte 11
    // starts again at the first.
    const int keyLength = 11;
    for (int i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ scrambleKey[i % keyLength]);
    return out;
}

QString SettingsMap::builtInText()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<settings>\n"
                          "  <key name=\"DataPath\" type=\"path\" value=\"$$EXEDir$$\"/>\n"
                          "  <key name=\"DBServer\" type=\"name\" value=\"zvn-db\"/>\n"
                          "  <key name=\"DataSource\" type=\"name\" value=\"sqlserver\"/>\n"
                          "  <key name=\"DBUser\" value=\"\"/>\n"
                          "  <key name=\"DBPassword\" value=\"\"/>\n"
                          "  <key name=\"DBDatabase\" value=\"ZVN\"/>\n"
                          "  <!--DataSource can be: SqlServer or SQLite-->\n"
                          "</settings>\n");
}

bool SettingsMap::readSettingsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = scramble(file.readAll());
    file.close();

    // Read the whole document first: a parse error anywhere refuses the file.
    QMap<QString, QString> found;
    QXmlStreamReader xml(bytes);
    // A prefixed name stays one plain name, and an undeclared prefix is no parse error.
    xml.setNamespaceProcessing(false);
    // The root is at depth 1 and its children at 2, so a key nested inside another key, at 3, is
    // ignored.
    int depth = 0;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1)
                sawRoot = true;
            // Only the document element's own children count.
            if (depth == 2 && xml.name() == QLatin1String("key")) {
                const QXmlStreamAttributes a = xml.attributes();
                const bool hasName = a.hasAttribute(QLatin1String("name"));
                const bool hasValue = a.hasAttribute(QLatin1String("value"));
                QString value = a.value(QLatin1String("value")).toString();
                if (a.hasAttribute(QLatin1String("type")) && a.value(QLatin1String("type")) == QLatin1String("path"))
                    value = expandPath(value);
                // An element lacking either attribute is skipped without refusing the file; of two
                // with the same name the later wins.
                if (hasName && hasValue)
                    found.insert(a.value(QLatin1String("name")).toString(), value);
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError() || !sawRoot)
        return false;
    // Merged, not replaced: names from an earlier file stay unless this one holds them too.
    for (auto it = found.constBegin(); it != found.constEnd(); ++it)
        values.insert(it.key(), it.value());
    return true;
}

bool SettingsMap::writeSettingsFile(const QString& path, const QString& text)
{
    const QByteArray bytes = scramble(text.toUtf8());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    return ok;
}

bool SettingsMap::hasSetting(const QString& key) const
{
    return values.contains(key);
}

QString SettingsMap::setting(const QString& key) const
{
    // A missing key and one stored with an empty value look alike here; hasSetting() tells them
    // apart.
    return values.value(key, QStringLiteral(""));
}

QString SettingsMap::expandPath(const QString& value)
{
    static const QString placeholder = QStringLiteral("$$EXEDir$$");
    QString out = value;
    const int at = out.indexOf(placeholder);
    // Only the first placeholder is replaced: if the folder is /opt/app, "$$EXEDir$$/db" becomes
    // "/opt/app/db".
    if (at >= 0)
        out.replace(at, placeholder.size(), applicationDirPath());
    return out;
}

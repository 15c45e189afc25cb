/*
 * Writes HTML tables for looking up the glyphs of set 204, and fills the token map that leads from
 * ya ligature names to their undotted forms. Both sheets draw through a temporary ZomelProcessor
 * on data/1.bin and are saved in the program folder; the word sheet takes its numbers from
 * buildNarrationWordMap. The token map is independent of them and runs joined glyph names through
 * withoutYaDots.
 */
#include "shaper/renderer/maintenancesheets.h"

#include "shaper/codes/glyphcodetable.h"
#include "shaper/renderer/zomelprocessor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

QString folderOf(const QString& programFolder)
{
    return programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
}

// Pads with zeros to three digits, so 7 gives "007", the form used in the dc204 tags and the index
// column.
QString number3(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

QString tagImage(ZomelProcessor& renderer, int n)
{
    return renderer.wordToHtmlImage(QStringLiteral("<dc204_%1>").arg(number3(n)), 26,
                                    RXZomelShaper::CmykColor(0, 0, 0, 1), QStringLiteral("-30%"), nullptr);
}

// Overwrites an existing sheet; when the file cannot be opened, nothing is written and the caller
// is not told.
void writeSheet(const QString& path, const QString& page)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(page.toUtf8());
}

} // namespace

QMap<QString, int> buildNarrationWordMap()
{
    // The renderer's list, with the sheet's own spellings and its numbering of
    // the first words (one lower than the renderer's for 2..16 and 25..32).
    ZomelProcessor none(QString{});
    // The processor gets an empty path because only its word list is read here; nothing is drawn
    // with it.
    none.buildNarrationWords();
    const QMap<QString, QString> spelling = {
        {QString::fromUtf8("واستوصوا"), QString::fromUtf8("وإستوصوا")},
        {QString::fromUtf8("والق"), QString::fromUtf8("وألق")},
        {QString::fromUtf8("فصدقت"), QString::fromUtf8("فصدّقت")},
        {QString::fromUtf8("فقصت"), QString::fromUtf8("فقصّت")},
    };
    QMap<QString, int> map;
    for (auto it = none.narrationWords.constBegin(); it != none.narrationWords.constEnd(); ++it) {
        const int n = it.value();
        // At the edges of the ranges, 16 becomes 15 while 17 stays 17, and 32 becomes 31 while 33
        // stays 33.
        const int sheetNumber = (n >= 2 && n <= 16) || (n >= 25 && n <= 32) ? n - 1 : n;
        map.insert(spelling.value(it.key(), it.key()), sheetNumber);
    }
    return map;
}

void dumpGlyphCodesHtml(const QString& programFolder)
{
    const QString folder = folderOf(programFolder);
    ZomelProcessor renderer(QDir(folder).filePath(QStringLiteral("data/1.bin")));
    QString rows;
    for (int n = 0; n <= 258; ++n)
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(number3(n), tagImage(renderer, n));
    writeSheet(QDir(folder).filePath(QStringLiteral("hsr2.html")),
               QStringLiteral("<html dir='ltr'><body><table><tr><td>Index</td><td>Rendered</td></tr>%1</table></body>")
                   .arg(rows));
}

void dumpNarrationWordsHtml(const QString& programFolder)
{
    const QString folder = folderOf(programFolder);
    ZomelProcessor renderer(QDir(folder).filePath(QStringLiteral("data/1.bin")));
    QMap<int, QString> byNumber;
    const QMap<QString, int> words = buildNarrationWordMap();
    for (auto it = words.constBegin(); it != words.constEnd(); ++it) {
        // Keying by number puts the rows in ascending order and keeps one word per number, the
        // last one inserted.
        byNumber.insert(it.value(), it.key());
        if (it.value() <= 32)
            qDebug() << it.key();
    }
    QString rows;
    for (auto it = byNumber.constBegin(); it != byNumber.constEnd(); ++it)
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                    .arg(number3(it.key()), it.value(), tagImage(renderer, it.key()));
    writeSheet(QDir(folder).filePath(QStringLiteral("hsr1.html")),
               QStringLiteral("<html dir='ltr'><body><table><tr><td>Index</td><td>Word</td><td>Rendered</td></tr>%1"
                              "</table></body>")
                   .arg(rows));
}

QString withoutYaDots(const QString& name)
{
    QStringList parts = name.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        QString& p = parts[i];
        const bool ya = p.startsWith(QLatin1String("y-dots")) || p.startsWith(QLatin1String("x-y-dots"));
        if (!ya)
            continue;
        // Only the last component can keep its dots: "y-dots-m/y-dots-f" becomes "y-m/y-dots-f",
        // while a last component ending in "-i" or "-m" loses them.
        const bool lastKept =
            i == parts.size() - 1 && (p.endsWith(QLatin1String("-f")) || p.endsWith(QLatin1String("-u")));
        if (!lastKept)
            p.replace(p.indexOf(QLatin1String("-dots")), 5, QString());
    }
    return parts.join(QLatin1Char('/'));
}

// Does nothing without a name table. Glyph numbers run from 1 to glyphCount inclusive, so
// glyphName needs at least glyphCount + 1 entries. Names without a "/" and names that
// withoutYaDots leaves unchanged get no entry.
void RXZomelShaper::GlyphCodeTable::fillTokenMap()
{
    const Ref<GlyphNameTable> t = nameTable();
    if (t.isNull())
        return;
    for (int i = 1; i <= t->glyphCount; ++i) {
        const QString& name = t->glyphName.at(i);
        if (!name.contains(QLatin1Char('/')))
            continue;
        const QString plain = withoutYaDots(name);
        if (plain != name)
            tokenMap.insert(name, plain);
    }
}

// zvn-tool sheets PROGRAMFOLDER: the maintenance sheets "hsr1.html" (narration
// words) and "hsr2.html" (set 204 by number), made from PROGRAMFOLDER/data/1.bin
// and written into PROGRAMFOLDER. zvn-tool narrationwords: the sheet's word list.
// zvn-tool tokenmap PROGRAMFOLDER: the code table's ya-dots token substitutions.
#include "toolcommand.h"

#include "shaper/codes/glyphcodetable.h"
#include "shaper/renderer/maintenancesheets.h"
#include "shaper/renderer/zomelprocessor.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Wants exactly one argument, with the package inside that folder, and prints the usage itself; a
// caller only has to return 2. It runs before any work, so a wrong folder gets no sheets written
// into it.
bool hasPackage(const QStringList& args, const char* usage)
{
    if (args.size() == 1 && QFileInfo::exists(QDir(args[0]).filePath(QStringLiteral("data/1.bin"))))
        return true;
    QTextStream(stderr) << "usage: zvn-tool " << usage << " (the folder holding data/1.bin)\n";
    return false;
}

int sheets(const QStringList& args)
{
    if (!hasPackage(args, "sheets PROGRAMFOLDER"))
        return 2;
    dumpGlyphCodesHtml(args[0]);
    dumpNarrationWordsHtml(args[0]);
    QTextStream(stdout) << QDir(args[0]).filePath(QStringLiteral("hsr1.html")) << "\n"
                        << QDir(args[0]).filePath(QStringLiteral("hsr2.html")) << "\n";
    return 0;
}

// Takes no notice of its arguments. QMap iterates by key, so the lines come out sorted by word and
// not by the number in the first column.
int narrationWords(const QStringList&)
{
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    const QMap<QString, int> words = buildNarrationWordMap();
    for (auto it = words.constBegin(); it != words.constEnd(); ++it)
        out << it.value() << "\t" << it.key() << "\n";
    return 0;
}

int tokenMap(const QStringList& args)
{
    if (!hasPackage(args, "tokenmap PROGRAMFOLDER"))
        return 2;
    ZomelProcessor renderer(QDir(args[0]).filePath(QStringLiteral("data/1.bin")));
    // Both tests must precede the use of codeTable: a processor that failed to load is ruled out
    // first, then a missing table, which the next call would dereference.
    if (renderer.failed || renderer.codeTable.isNull())
        return 1;
    // Has to run before the loop, which reads the map this call fills.
    renderer.codeTable->fillTokenMap();
    QTextStream out(stdout);
    for (auto it = renderer.codeTable->tokenMap.constBegin(); it != renderer.codeTable->tokenMap.constEnd(); ++it)
        out << it.key() << " = " << it.value() << "\n";
    // The count closes the list, so even an empty map gives a line of output.
    out << renderer.codeTable->tokenMap.size() << " substitutions\n";
    return 0;
}

} // namespace

ZVN_TOOL_COMMAND("sheets", "PROGRAMFOLDER   write hsr1.html and hsr2.html from PROGRAMFOLDER/data/1.bin", sheets);
ZVN_TOOL_COMMAND("narrationwords", "  the narration words of the sheets with their set-204 numbers", narrationWords);
ZVN_TOOL_COMMAND("tokenmap", "PROGRAMFOLDER   the code table's ya-dots token substitutions", tokenMap);

// zvn-tool icons FOLDER: writes the drawn button icons (up_arrow.png,
// down_arrow.png) into FOLDER, to refresh the compiled-in copies.
#include "toolcommand.h"

#include "searchui/arrowicons.h"

#include <QDir>
#include <QTextStream>

namespace {

int writeIcons(const QStringList& args)
{
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: zvn-tool icons FOLDER\n";
        return 2;
    }
    const QDir folder(args.at(0));
    for (bool up : {true, false}) {
        const QString path = folder.filePath(up ? QStringLiteral("up_arrow.png") : QStringLiteral("down_arrow.png"));
        if (!drawArrowIcon(up).save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}

} // namespace

ZVN_TOOL_COMMAND("icons", "icons FOLDER  write the drawn arrow icons", writeIcons);

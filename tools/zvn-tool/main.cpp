// zvn-tool: the developer's command line to inspect what the programs read.
#include "toolcommand.h"
#include "core/filemodes.h"

#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <cstring>

QList<ToolCommand>& toolCommands()
{
    static QList<ToolCommand> commands;
    return commands;
}

static int usage()
{
    QTextStream err(stderr);
    err << "usage: zvn-tool COMMAND ARGS...\n";
    for (const ToolCommand& c : toolCommands())
        err << "  zvn-tool " << c.name << " " << c.usage << "\n";
    return 2;
}

int main(int argc, char** argv)
{
    filemodes::useOrdinaryModes();
    // Glyph drawing needs QtGui; run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const ToolCommand& c : toolCommands()) {
        if (name == QLatin1String(c.name))
            return c.run(args);
    }
    return usage();
}

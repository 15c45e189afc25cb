// zvn-tool: the developer's command line to inspect what the programs read.
#include "toolcommand.h"
#include "core/filemodes.h"

#include <QGuiApplication>
#include <QScopedPointer>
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
    const ToolCommand* command = nullptr;
    for (const ToolCommand& c : toolCommands()) {
        if (argc > 1 && std::strcmp(argv[1], c.name) == 0)
            command = &c;
    }
    if (!command) {
        QCoreApplication app(argc, argv);
        return usage();
    }
    // Only glyph drawing needs QtGui (without a display); the rest starts as fast as a plain tool.
    QScopedPointer<QCoreApplication> app;
    if (command->needsGui) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app.reset(new QGuiApplication(argc, argv));
    } else {
        app.reset(new QCoreApplication(argc, argv));
    }
    return command->run(app->arguments().mid(2));
}

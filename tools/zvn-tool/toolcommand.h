#pragma once
// Sub-commands of zvn-tool register themselves with ZVN_TOOL_COMMAND in their own file.
#include <QStringList>
#include <QList>

struct ToolCommand {
    const char* name;
    const char* usage;
    int (*run)(const QStringList& args); // args after the command name
    bool needsGui = false;               // draws glyphs: runs under QGuiApplication
};

QList<ToolCommand>& toolCommands();

struct ToolCommandRegistrar {
    explicit ToolCommandRegistrar(const ToolCommand& c) { toolCommands().append(c); }
};

#define ZVN_TOOL_CONCAT2(a, b) a##b
#define ZVN_TOOL_CONCAT(a, b) ZVN_TOOL_CONCAT2(a, b)
#define ZVN_TOOL_COMMAND(name, usage, fn)                                                                              \
    static ToolCommandRegistrar ZVN_TOOL_CONCAT(toolCommandRegistrar_, __LINE__)(ToolCommand{name, usage, fn})
#define ZVN_TOOL_GUI_COMMAND(name, usage, fn)                                                                          \
    static ToolCommandRegistrar ZVN_TOOL_CONCAT(toolCommandRegistrar_, __LINE__)(ToolCommand{name, usage, fn, true})

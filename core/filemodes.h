#pragma once
// Modes of the files and folders the programs create: 0644 and 0755, whatever
// umask the programs were started under.
#include <QString>

namespace filemodes {

// Sets the process's umask to 022: every file and folder created after it,
// by Qt, SQLite or our own code, is at most 0644 or 0755. Each program calls
// it first thing in main.
void useOrdinaryModes();

// 0644 on an existing file (one that replaced an earlier file keeps that
// file's mode otherwise); false when it cannot be set.
bool setFileMode(const QString& path);
// 0755 on an existing folder.
bool setFolderMode(const QString& path);

} // namespace filemodes

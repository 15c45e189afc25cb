#pragma once
// The files the viewer derives from its database into the data folder: every
// "*.bin" but the shaper's "1.bin" and the database "6.bin", every "*.ng" and
// "*.map", each with its checksum file ("<name>.crc"). Any of them may go at
// any time: a start builds again whatever is missing.
#include <QString>
#include <QStringList>

namespace derivedfiles {

bool isDerived(const QString& fileName);
// A writer's temporary file beside its target ("<derived name>.XXXXXX"),
// left behind by a kill during its build.
bool isLeftTemporary(const QString& fileName);

// Removes the derived files of a folder; false when one of them stays.
// `removed`, when given, receives their names.
bool removeAll(const QString& folder, QStringList* removed = nullptr);
// Removes the temporary files left beside them; their names go to `removed`.
void removeLeftTemporaries(const QString& folder, QStringList* removed = nullptr);

} // namespace derivedfiles

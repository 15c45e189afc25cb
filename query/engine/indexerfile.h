#pragma once
// "5.bin" on disk: read in one pass with every count checked, written through a
// temporary file that is renamed into place.
#include "core/ref.h"
#include "query/engine/indexer.h"

#include <QString>

enum class IndexerFileStatus { Missing, Unreadable, Damaged, Read };

// The indexer of the file, or null with the reason in status.
Ref<Indexer> readIndexerFile(const QString& fileName, IndexerFileStatus* status = nullptr);

// False when the file cannot be written; error gets the reason.
bool saveIndexerFile(const Ref<Indexer>& indexer, const QString& fileName, QString* error = nullptr);

#pragma once
// Feeds the full-text index writer from a plain encyclopedia database.
#include <QString>

class FtsIndexWriter;

struct FtsSourceCounts {
    int books = 0;
    int records = 0;
    int misaligned = 0; // texts whose word count differs from their head-word positions
};

// kind "text": one record per text (its cleared words, one per head-word
// position); kind "content": one record per content node (its title).
// Every book gets a collection named by its access name.
bool readFtsSource(const QString& databasePath, const QString& kind, FtsIndexWriter* writer, FtsSourceCounts* counts,
                   QString* error);

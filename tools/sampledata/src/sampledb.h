// Writes the plain encyclopedia database from the corpus.
#pragma once

#include "corpus.h"

namespace sampledata {

struct WriteOptions {
    // Total number of texts; beyond the corpus's own texts the rest are synthetic,
    // recombined from the real ones. 0 (or fewer than the corpus holds): the corpus alone.
    int totalTexts = 0;
    unsigned seed = 20100101;
    // Words the synthetic texts draw on, one a line (a real lexicon's forms:
    // Debian's hunspell-ar expanded by unmunch); lines that are not one Arabic
    // word are left out. Empty: the corpus's own words alone.
    QStringList lexicon;
};

// Builds the database in "<path>.tmp" and renames it into place, so a failed run
// never leaves a half-written file under the final name.
bool writeDatabase(const Corpus& corpus, const QString& schemaSql, const QString& path, const WriteOptions& options,
                   QString* error);

} // namespace sampledata

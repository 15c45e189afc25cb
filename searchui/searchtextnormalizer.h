#pragma once
// Brings a typed search line into the form the indexes store words in:
// the Quranic script folded as the full-text index folds it (a pasted verse is
// searchable), no tatweel, single blanks, and a final yeh written as alef maksura.
#include <QString>

QString normalizeSearchText(QString text);

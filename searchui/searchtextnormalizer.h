#pragma once
// Brings a typed search line into the form the indexes store words in:
// no tatweel, single blanks, and a final yeh written as alef maksura.
#include <QString>

QString normalizeSearchText(QString text);

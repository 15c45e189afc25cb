#pragma once
// Arabic titles of the index kinds, for the captions these processors compose.
// The search UI keeps the full table of kinds; the back-end cannot link it.
#include <QString>

namespace pcse {

// The empty string for a key without a title.
QString kindTitle(const QString& key);

} // namespace pcse

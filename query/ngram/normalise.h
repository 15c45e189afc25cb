#pragma once
// The harakat remover the index caches compare names with. The application
// has its own under the same name; this one keeps the query library free of it.
#include <QString>

namespace zvn {

// The text without U+064B..U+0652; an empty (not null) string for an empty
// or null text.
QString removeDiacritics(const QString& text);

} // namespace zvn

/*
 * Copies a text without its code units from U+064B to U+0652, keeping the others in order.
 */
#include "query/ngram/normalise.h"

namespace zvn {

QString removeDiacritics(const QString& text)
{
    QString out(QLatin1String(""));
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x064B || c.unicode() > 0x0652)
            out.append(c);
    }
    return out;
}

} // namespace zvn

#pragma once
// Marked-up text to HTML lines of inline word images, for the web views.
#include <QColor>
#include <QString>
#include <QStringList>

class ZomelProcessor;

// One string per text line (maxWidth < 1) or per visual line of at most maxWidth
// pixels (every word alone for 1). Images are kept for later calls with the
// same text, size, colour and width.
QStringList renderTextHtml(ZomelProcessor* renderer, const QString& text, int pointSize, const QColor& colour,
                           int maxWidth);

// Images kept under the cache key "text,size,colour name,maxWidth".
int htmlWordCacheImageCount(const QString& key);

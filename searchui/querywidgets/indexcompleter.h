#pragma once
// The completer of a name panel's line edit: the values of one field of an
// index cache, kept in step when the cache is built again during the run
// (the index review renames and merges entries while panels stay open).
#include <QString>

#include <functional>

class IQueryWidgetHost;
class QCompleter;
class QLineEdit;
class QWidget;

// Sets a completer, child of the panel, on the line edit; null, and no
// completer, when the host has no such cache. `field` names the field each
// time the list is filled.
QCompleter* setIndexCompleter(QWidget* panel, QLineEdit* edit, IQueryWidgetHost* host, const QString& cacheName,
                              std::function<QString()> field);

// Fills the completer's list again from the cache.
void refillIndexCompleter(QCompleter* completer, IQueryWidgetHost* host, const QString& cacheName,
                          const QString& field);

/*
 * Fills a QCompleter with the values of one index cache field and refills the same completer when
 * the host reports that cache rebuilt. Reading from a missing host or cache gives an empty list,
 * so a refill after the cache has gone clears the suggestions.
 */
#include "searchui/querywidgets/indexcompleter.h"

#include "searchui/querywidgets/querywidgethost.h"

#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

namespace {

QStringList valuesOf(IQueryWidgetHost* host, const QString& cacheName, const QString& field)
{
    const Ref<IndexCache> cache = host ? host->getIndexCache(cacheName) : Ref<IndexCache>();
    return cache.isNull() ? QStringList() : cache->findValues(QString(), field);
}

} // namespace

QCompleter* setIndexCompleter(QWidget* panel, QLineEdit* edit, IQueryWidgetHost* host, const QString& cacheName,
                              std::function<QString()> field)
{
    if (!host || host->getIndexCache(cacheName).isNull())
        return nullptr;
    auto* completer = new QCompleter(valuesOf(host, cacheName, field()), panel);
    edit->setCompleter(completer);
    // The completer is the receiver: the watch ends with it.
    host->watchIndexCache(cacheName, completer, [completer, host, cacheName, field]() {
        // field() is asked again on each rebuild, so the list follows the field that is current
        // then, not the one at setup.
        refillIndexCompleter(completer, host, cacheName, field());
    });
    return completer;
}

void refillIndexCompleter(QCompleter* completer, IQueryWidgetHost* host, const QString& cacheName, const QString& field)
{
    // A null completer or a model of another type gives null here, and the refill then does
    // nothing.
    if (auto* model = qobject_cast<QStringListModel*>(completer ? completer->model() : nullptr))
        model->setStringList(valuesOf(host, cacheName, field));
}

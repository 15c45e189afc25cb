#include "searchui/querywidgets/nameresolve.h"

#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/querywidgets/resolvedialog.h"

#include <QMessageBox>
#include <QtGlobal>

Ref<IndexCache> requireIndexCache(HadithApplication* app, const QString& cacheName)
{
    IQueryWidgetHost* host = queryWidgetHost(app);
    Ref<IndexCache> cache = host ? host->getIndexCache(cacheName) : Ref<IndexCache>();
    if (cache.isNull())
        qFatal("[QueryWidget] index cache '%s' doesn't exist", qPrintable(cacheName));
    return cache;
}

bool resolveIndexName(QWidget* parent, HadithApplication* app, const NameResolveTexts& texts, QString& name,
                      qint32& id)
{
    Ref<IndexCache> cache = requireIndexCache(app, texts.cacheName);
    QList<int> ids;
    QStringList names;
    cache->getIDs(name, QStringLiteral("name"), ids, names);

    if (ids.isEmpty()) {
        QMessageBox::information(parent, texts.noMatchTitle, texts.noMatchText, QStringLiteral("حسنًا"));
        return false;
    }

    int chosen = 0;
    bool ask = ids.size() > 1;
    if (ask && texts.takeSameIdWithoutAsking && ids.first() != -1)
        ask = ids.count(ids.first()) != ids.size();
    if (ask) {
        ResolveDialog dialog(names, texts.pickTitle, texts.pickPrompt, parent);
        dialog.setLayoutDirection(Qt::RightToLeft);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen = dialog.selectedIndex;
    }
    name = names.at(chosen);
    id = ids.at(chosen);
    return true;
}

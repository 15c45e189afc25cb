/*
 * Looks a typed text up in one index cache and narrows the hits to a single name and id, telling
 * the user when there is nothing to choose from. resolveIndexName() drives the steps:
 * panelIndexCache() fetches the cache, the lookup yields two parallel lists, and pickOneValue()
 * chooses a position that serves both. The boxes and the pick list run modally, so a call returns
 * only after the user has answered.
 */
#include "searchui/querywidgets/nameresolve.h"

#include "core/aside.h"
#include "core/log.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/querywidgets/resolvedialog.h"

#include <QMessageBox>
#include <QPushButton>

void informUser(QWidget* parent, const QString& title, const QString& text)
{
    // NoButton keeps Qt's standard buttons out, so the one added below is the only one shown.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(QStringLiteral("حسنًا"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.exec();
}

void refuseMissingData(QWidget* parent, const QString& title, const QString& logLine)
{
    writeLog(logLine);
    QMessageBox box(QMessageBox::Warning, title,
                    QStringLiteral("تعذر البحث فى هذا الفهرس: بياناته غير موجودة أو تالفة فى مجلد البيانات. "
                                   "أعد تثبيت البرنامج أو حدّثه ثم حاول مرة أخرى."),
                    QMessageBox::NoButton, parent);
    box.setDefaultButton(box.addButton(QStringLiteral("حسنًا"), QMessageBox::AcceptRole));
    box.exec();
}

Ref<IndexCache> panelIndexCache(QWidget* parent, IQueryWidgetHost* host, const NameResolveTexts& texts)
{
    Ref<IndexCache> cache = host ? host->getIndexCache(texts.cacheName) : Ref<IndexCache>();
    if (cache.isNull()) {
        const QString line = texts.missingLog.isEmpty()
                                 ? QStringLiteral("[QueryWidget] index cache '%1' doesn't exist").arg(texts.cacheName)
                                 : texts.missingLog;
        refuseMissingData(parent, texts.noMatchTitle, line);
        return cache;
    }
    // Its first read takes a while at a million texts: not on the window's thread.
    QThreadPool* threads = host->cacheThreads();
    // Only a lazy cache that is still unread takes this path. The lambda borrows the local cache
    // by reference, so the read has to be over before this function returns.
    if (threads && cache->isLazy() && !cache->isLoaded())
        aside::run(threads, [&cache]() { cache->loadOnDemand(); });
    return cache;
}

QString emptyTextMessage()
{
    return QStringLiteral("لا يوجد نص للبحث عنه: الحقل فارغ، أو لم يُقبل شيء مما لُصق فيه.");
}

bool pickOneValue(QWidget* parent, const QStringList& values, const NameResolveTexts& texts, int& chosen)
{
    if (values.isEmpty()) {
        informUser(parent, texts.noMatchTitle, texts.noMatchText);
        return false;
    }
    chosen = 0;
    if (values.size() == 1)
        return true;
    ResolveDialog dialog(values, texts.pickTitle, texts.pickPrompt, parent);
    dialog.setLayoutDirection(Qt::RightToLeft);
    // Callers use the chosen index directly in at(), so an accepted dialog with an index outside
    // the list counts as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedIndex < 0 || dialog.selectedIndex >= values.size())
        return false;
    chosen = dialog.selectedIndex;
    return true;
}

bool resolveIndexName(QWidget* parent, IQueryWidgetHost* host, const NameResolveTexts& texts, QString& name, qint32& id)
{
    Ref<IndexCache> cache = panelIndexCache(parent, host, texts);
    if (cache.isNull())
        return false;
    QList<int> ids;
    QStringList names;
    // Either branch must leave names.at(i) belonging to ids.at(i), since one position later picks
    // from both lists.
    if (texts.matchedForms) {
        cache->getIDs(name, texts.fieldName, ids, names);
    } else {
        const int field = texts.fieldName.isEmpty() ? 0 : cache->fieldIndex(texts.fieldName);
        ids = cache->getIDs(name, field);
        names = cache->getValues(ids, field);
    }
    if (names.size() != ids.size()) { // never read a damaged cache past its end
        ids.clear();
        names.clear();
    }
    // A blank row cannot be chosen: a pick list of blanks is no answer.
    for (int i = names.size() - 1; i >= 0; --i) {
        // Walking from the end means removeAt() shifts only positions already visited, and
        // removing from both lists keeps them parallel.
        if (names.at(i).trimmed().isEmpty()) {
            names.removeAt(i);
            ids.removeAt(i);
        }
    }
    // Both conditions matter: a blank text that did find entries still goes on to the pick step,
    // and a typed text without a match gets the panel's own not-found box there.
    if (names.isEmpty() && name.trimmed().isEmpty()) {
        // Nothing typed, or a paste the field refused whole.
        informUser(parent, texts.noMatchTitle, emptyTextMessage());
        return false;
    }

    int chosen = 0;
    // With ids 7, 7, 7 the count of 7 equals the size 3, so position 0 is taken without a dialog;
    // 7, 7, 9 gives 2 against 3 and asks. Entries that share the id -1 are not treated as one and
    // also go to the list.
    const bool oneEntry =
        ids.size() > 1 && texts.takeSameIdWithoutAsking && ids.first() != -1 && ids.count(ids.first()) == ids.size();
    if (!oneEntry && !pickOneValue(parent, names, texts, chosen)) {
        return false;
    }
    name = names.at(chosen);
    id = ids.at(chosen);
    return true;
}

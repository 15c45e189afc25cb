#pragma once
// The resolve step the name panels share: the typed text against one index
// cache, a box when nothing matches, the pick list when several do.
#include "core/ref.h"
#include "query/ngram/indexcache.h"

#include <QString>

class HadithApplication;
class QWidget;

struct NameResolveTexts {
    QString cacheName;
    QString noMatchTitle;
    QString noMatchText;
    QString pickTitle;
    QString pickPrompt;
    // Several matches that all carry one id are taken without asking.
    bool takeSameIdWithoutAsking = false;
};

// The cache registered under the name; stops the program when there is none
// (the installation data is broken).
Ref<IndexCache> requireIndexCache(HadithApplication* app, const QString& cacheName);

// On success the name holds the matched form and the id its entry's id.
bool resolveIndexName(QWidget* parent, HadithApplication* app, const NameResolveTexts& texts, QString& name,
                      qint32& id);

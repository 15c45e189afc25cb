#pragma once
// The resolve step the name panels share: the typed text against one index
// cache, a box when nothing matches, the pick list when several do.
#include "core/ref.h"
#include "query/ngram/indexcache.h"

#include <QList>
#include <QString>
#include <QStringList>

class IQueryWidgetHost;
class QWidget;

struct NameResolveTexts {
    QString cacheName;
    // The field matched and shown; empty for the cache's first field.
    QString fieldName = QStringLiteral("name");
    // True: the form of the entry in which the text was found is shown
    // (caches with alternate forms). False: the entry's own value.
    bool matchedForms = true;
    // Logged when the cache is missing; a generic line when empty.
    QString missingLog;
    QString noMatchTitle;
    QString noMatchText;
    QString pickTitle;
    QString pickPrompt;
    // Several matches that all carry one id are taken without asking.
    bool takeSameIdWithoutAsking = false;
};

// An information box with the single button "حسنًا".
void informUser(QWidget* parent, const QString& title, const QString& text);

// A broken data folder must not end the program with the reader's open
// texts: the search is refused with a box and the cause goes to the log.
void refuseMissingData(QWidget* parent, const QString& title, const QString& logLine);

// The cache registered under the name; null, after refuseMissingData, when
// there is none.
Ref<IndexCache> panelIndexCache(QWidget* parent, IQueryWidgetHost* host, const NameResolveTexts& texts);

// The box's text when the field holds nothing to look up and nothing was found.
QString emptyTextMessage();

// The pick step over found values: none gives the not-found box, one is
// taken, several go to the pick list. False when nothing was chosen.
bool pickOneValue(QWidget* parent, const QStringList& values, const NameResolveTexts& texts, int& chosen);

// On success the name holds the matched form and the id its entry's id.
bool resolveIndexName(QWidget* parent, IQueryWidgetHost* host, const NameResolveTexts& texts, QString& name,
                      qint32& id);

/*
 * Lets a test see which processor calls the code under test makes, in what order, and what it does
 * with each outcome. FakeHost::add ties a new processor to the host and to the host's one log, so
 * entries of several processors stand in a single sequence. Both query and getSearchResult get
 * value, text set and title from evaluate; the latter then cuts the set down to the restriction
 * and builds a one-column table, whose numbers getViewText and getHitText read back. The public
 * flags choose the outcome and take effect from the next call.
 */
#pragma once
// A processor that answers fixed text sets and records every call, and a host
// that holds a registry and an indexer of a few texts.
#include "query/engine/indexer.h"
#include "search/processors/entityprocessor.h"
#include "search/processors/processorhost.h"
#include "search/result/searchresult.h"

#include <QStringList>
#include <QThread>

#include <functional>

struct CallLog {
    QStringList calls;
};

class FakeProcessor : public EntityProcessor {
public:
    // The log is kept as a bare pointer and written on calls, so it must outlive the processor's
    // last call.
    FakeProcessor(IProcessorHost* host, const QString& name, CallLog* log, QList<int> texts = {})
        : EntityProcessor(host, name, 1), log(log), texts(texts)
    {
    }

    bool backgroundLoad() override
    {
        log->calls << QStringLiteral("load %1").arg(name);
        return loadResult;
    }
    HighlightedString getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind) override
    {
        log->calls << QStringLiteral("view %1 %2 %3 %4").arg(name).arg(column).arg(row).arg(kind);
        if (viewDelayMs)
            QThread::msleep(viewDelayMs);
        return HighlightedString({QString::number(result->data[column][row])}, Array<Array<int>>(0));
    }
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override
    {
        log->calls << QStringLiteral("hit %1 %2").arg(name).arg(row);
        if (!giveHits)
            return Ref<HitMarks>();
        return Ref<HitMarks>(new HitMarks(name, result->data[0][row]));
    }
    QVariant getSearchResult(const QueryTerms& terms, qint32 termIndex, const Ref<QueryResult>& restriction,
                             Ref<SearchResult>& result, QString& title) override
    {
        Ref<QueryResult> own;
        const QVariant value = evaluate(terms.at(termIndex), own, title);
        // The restriction must be set, even when buildNothing ends the call right after the log
        // entry.
        restrictionSeen = restriction->toArray();
        log->calls << QStringLiteral("build %1").arg(name);
        if (buildNothing)
            return value;
        // Texts 2, 3, 5 under the restriction 3, 5, 8 leave rows 3 and 5. With leaveUnset on, own
        // holds no set to intersect, so for this method that flag goes together with buildNothing.
        Array<int> rows = own->And(restriction)->toArray();
        Array<Ref<ColumnDefinition>> columns(1);
        columns[0] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("t"), name, 1));
        result = Ref<SearchResult>(new SearchResult(app, name, columns, Array<int>(0)));
        Array<Array<int>> data(1);
        data[0] = rows;
        result->setData(data, terms, termIndex);
        return value;
    }
    QVariant query(const QueryTerm& term, Ref<QueryResult>& result, QString& title) override
    {
        log->calls << QStringLiteral("query %1").arg(name);
        return evaluate(term, result, title);
    }
    QVariant evaluate(const QueryTerm& term, Ref<QueryResult>& result, QString& title)
    {
        // With leaveUnset on, result stays as the caller passed it, while value and title are
        // still given.
        if (!leaveUnset) {
            result = app->getIndexer()->createEmptyResult(resultKind);
            result->addList(texts);
        }
        if (setsTitle)
            title = term.value(QStringLiteral("queryTitle"), name);
        return QVariant(name + QStringLiteral("-value"));
    }
    QString getResultEntityType() override { return resultKind; }

    CallLog* log;
    QList<int> texts;
    QString resultKind = QStringLiteral("text");
    bool loadResult = true;
    bool leaveUnset = false;
    bool setsTitle = true;
    bool buildNothing = false;
    bool giveHits = true;
    int viewDelayMs = 0;
    Array<int> restrictionSeen;
};

class FakeHost : public IProcessorHost {
public:
    FakeHost()
    {
        indexer = Ref<Indexer>(new Indexer());
        indexer->addEntity(QStringLiteral("text"), Array<int>(QVector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    }
    Ref<EntityProcessor> entityProcessor(const QString& name) const override { return processors.value(name); }
    Ref<Indexer> getIndexer() const override { return indexer; }
    // Neither a connection nor a data folder.
    QSqlDatabase database() override { return {}; }
    QString dataFile(const QString& name) const override { return name; }

    // The map's Ref keeps the processor alive; the bare pointer is for setting flags and reading
    // restrictionSeen. Adding the same name again replaces the map's entry, so the earlier pointer
    // must not be used after that.
    FakeProcessor* add(const QString& name, QList<int> texts)
    {
        auto* p = new FakeProcessor(this, name, &log, texts);
        processors.insert(name, Ref<EntityProcessor>(p));
        return p;
    }

    QMap<QString, Ref<EntityProcessor>> processors;
    Ref<Indexer> indexer;
    CallLog log;
};

/*
 * Supplies a search result whose cell texts come from a test's own function, and a text drawer
 * that logs its calls. The host owns one processor and hands it out by name; results built by the
 * host name that same processor for their columns, so a request for a cell's text can end in the
 * test's function. The recorder stands at the other end, keeping the pieces in call order and
 * answering with a predictable width.
 */
#pragma once
// A result whose cells are given texts, and a drawer that records each piece
// the delegate hands to the shaper instead of shaping it.
#include "mainwindow/results/searchresultmodel.h"
#include "search/processors/entityprocessor.h"
#include "search/processors/processorhost.h"
#include "search/result/searchresult.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class CellsProcessor : public EntityProcessor {
public:
    using Cells = std::function<HighlightedString(qint32 column, qint32 row)>;
    CellsProcessor(IProcessorHost* host, Cells cells) : EntityProcessor(host, QStringLiteral("cells"), 1), cells(cells)
    {
    }
    bool backgroundLoad() override { return true; }
    HighlightedString getViewText(const Ref<SearchResult>&, qint32 column, qint32 row, qint32) override
    {
        return cells(column, row);
    }
    Ref<HitMarks> getHitText(const Ref<SearchResult>& result, qint32 row) override
    {
        // Reads the text number from column 0, so the result needs at least one column.
        return Ref<HitMarks>(new HitMarks(name, result->data[0][row]));
    }
    QVariant getSearchResult(const QueryTerms&, qint32, const Ref<QueryResult>&, Ref<SearchResult>&, QString&) override
    {
        return QVariant();
    }
    QVariant query(const QueryTerm&, Ref<QueryResult>&, QString&) override { return QVariant(); }
    QString getResultEntityType() override { return QStringLiteral("text"); }

    Cells cells;
};

class CellsHost : public IProcessorHost {
public:
    explicit CellsHost(CellsProcessor::Cells cells)
    {
        // The processor is given this host's address, so a copied host would share a processor
        // that was built with the original's.
        processor = Ref<EntityProcessor>(new CellsProcessor(this, cells));
    }
    Ref<EntityProcessor> entityProcessor(const QString& name) const override
    {
        // Any name but "cells" gets a null reference, so the names used in result() must match
        // this one.
        return name == QLatin1String("cells") ? processor : Ref<EntityProcessor>();
    }
    Ref<Indexer> getIndexer() const override { return Ref<Indexer>(); }
    // Neither a connection nor a data folder.
    QSqlDatabase database() override { return {}; }
    QString dataFile(const QString& name) const override { return name; }

    // A result of rows x columns over the cells.
    Ref<SearchResult> result(int rows, int columns, const QStringList& titles = QStringList())
    {
        Array<Ref<ColumnDefinition>> defs(columns);
        // Columns without a title are named by index: two columns with the single title "A" become
        // "A" and "c1".
        for (int c = 0; c < columns; ++c)
            defs[c] = Ref<ColumnDefinition>(
                new ColumnDefinition(titles.value(c, QStringLiteral("c%1").arg(c)), QStringLiteral("cells"), 1));
        Ref<SearchResult> r(new SearchResult(this, QStringLiteral("cells"), defs, Array<int>(0)));
        // Indexed by column, then row; each column holds 1 to rows, so row 2 has text number 3.
        Array<Array<int>> data(columns);
        for (int c = 0; c < columns; ++c) {
            data[c] = Array<int>(rows);
            for (int i = 0; i < rows; ++i)
                data[c][i] = i + 1;
        }
        r->setData(data, {}, 0);
        return r;
    }

    Ref<EntityProcessor> processor;
};

struct DrawnPiece {
    QString text;
    bool red;
    float x;
    float y;
    int size;
    bool measured; // no painter
};

// Every character is charWidth pixels wide.
struct RecordingDrawer {
    QList<DrawnPiece> pieces;
    int charWidth = 10;

    ResultTextDrawer drawer()
    {
        // The lambda keeps a pointer to this recorder, which must therefore stay alive and in
        // place while the drawer is used.
        return [this](QPainter* p, const QString& text, int size, float x, float y,
                      const RXZomelShaper::CmykColor& colour) {
            // Red means magenta exactly 1 with black 0; any other mix is recorded as not red.
            pieces.append({text, colour.magenta == 1 && colour.black == 0, x, y, size, p == nullptr});
            // Three characters at the default charWidth give 30; measuring and painting calls
            // return the same width.
            return int(text.size()) * charWidth;
        };
    }
    QList<DrawnPiece> painted() const
    {
        QList<DrawnPiece> out;
        for (const DrawnPiece& d : pieces)
            if (!d.measured)
                out << d;
        return out;
    }
};

inline HighlightedString plainCell(const QStringList& parts)
{
    return HighlightedString(parts, Array<Array<int>>(0));
}

inline HighlightedString markedCell(const QStringList& parts, const QList<QVector<int>>& marks)
{
    // One inner array for each entry of marks, in the same order.
    Array<Array<int>> m(marks.size());
    for (int i = 0; i < marks.size(); ++i)
        m[i] = Array<int>(marks.at(i));
    return HighlightedString(parts, m);
}

/*
 * Finds elements by substring search over rows held in memory. build runs the queries, normalises
 * the texts and writes them to a file; read brings that file back, and both getIDs overloads scan
 * the result. orderedIds and orderedRows are parallel lists, with an element's main row first and
 * its form rows after it. The stream layout in build and the reads in read must change together.
 */
#include "query/ngram/pcdindexcache.h"

#include "query/ngram/streamcheck.h"
#include "query/ngram/tempstore.h"

#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

PCDIndexCache::PCDIndexCache(std::shared_ptr<IAppHost> host, const QString& name, const QString& idColumn,
                             const QStringList& fieldNames, const QString& mainSql,
                             const QList<FormsSource>& formSources, Normaliser normaliser)
    : IndexCache(std::move(host), name, idColumn, fieldNames, mainSql, formSources, normaliser)
{
}

// A blank text answers the keys of valuesById, ascending and without repeats, while a match
// answers ids in main query order. If the main query gave ids 5 and 3, a blank text gives 3, 5 and
// a text found in both gives 5, 3.
QList<int> PCDIndexCache::getIDs(const QString& typed, const QString& fieldName)
{
    if (!loadOnDemand())
        return QList<int>();
    const QString field = fieldName.toLower();
    requireField(field);
    const QString value = normalised(typed);
    if (value.trimmed().isEmpty())
        return valuesById.keys();
    const int f = fieldIndex(field);
    QList<int> ids;
    for (int i = 0; i < orderedIds.size(); ++i) {
        for (const QStringList& row : orderedRows.at(i)) {
            // Only the blank test trims, so spaces left in value take part in the match. A row too
            // short to have column f yields an empty string and cannot match.
            if (row.value(f).contains(value, Qt::CaseSensitive)) {
                ids.append(orderedIds.at(i));
                // One matching row is enough; going on would list the id again for each further
                // form that matches.
                break;
            }
        }
    }
    return ids;
}

// Fills ids and values in step, one pair per element found, and answers their number. Unlike the
// other overload, a blank text here follows main query order too.
int PCDIndexCache::getIDs(const QString& typed, const QString& fieldName, QList<int>& ids, QStringList& values)
{
    ids.clear();
    values.clear();
    if (!loadOnDemand())
        return 0;
    const QString field = fieldName.toLower();
    requireField(field);
    const QString value = normalised(typed);
    const bool blank = value.trimmed().isEmpty();
    const int f = fieldIndex(field);
    for (int i = 0; i < orderedIds.size(); ++i) {
        const QList<QStringList>& rows = orderedRows.at(i);
        // read accepts an element with no rows, and first() below needs at least one.
        if (rows.isEmpty())
            continue;
        if (blank) {
            ids.append(orderedIds.at(i));
            values.append(rows.first().value(f));
            continue;
        }
        for (const QStringList& row : rows) {
            const QString text = row.value(f);
            if (text.contains(value, Qt::CaseSensitive)) {
                ids.append(orderedIds.at(i));
                // The text given back is that of the first matching row, so a form's text appears
                // only when the main row does not match.
                values.append(text);
                break;
            }
        }
    }
    return ids.size();
}

bool PCDIndexCache::build()
{
    // Built apart from what is loaded, so a rebuild never adds to old data and
    // a failed query leaves the file and the cache as they were.
    QList<int> ids;
    QList<QList<QStringList>> rows;
    QMap<int, QStringList> values;
    QMap<int, QList<QStringList>> forms;
    // Maps an id to its index in rows, so form rows can join their element. If the main query
    // repeats an id, the last row wins here and in values, while ids and rows keep both.
    QHash<int, int> positions;

    const QSqlDatabase db = host->database();
    const zvn::MemoryTempStore temps(db);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(mainSql))
        return false;
    {
        const QSqlRecord record = query.record();
        const int idAt = record.indexOf(idColumn);
        QList<int> columns;
        for (const QString& f : fieldNames)
            columns.append(record.indexOf(f));
        while (query.next()) {
            const int id = query.value(idAt).toInt();
            QStringList row;
            // Texts are stored already normalised, so a look-up normalises only the typed text,
            // and the values it gives back are normalised ones.
            for (int c : columns)
                row.append(normalised(query.value(c).toString()));
            values.insert(id, row);
            positions.insert(id, rows.size());
            rows.append(QList<QStringList>{row});
            ids.append(id);
        }
    }
    for (const FormsSource& source : formSources) {
        if (!query.exec(source.sql))
            return false;
        const QSqlRecord record = query.record();
        const int idAt = record.indexOf(source.idColumn);
        QList<int> columns;
        for (const QString& c : source.columns)
            columns.append(record.indexOf(c));
        while (query.next()) {
            const int id = query.value(idAt).toInt();
            auto pos = positions.constFind(id);
            // A form whose id the main query did not give has no element to join and is left out
            // of both forms and rows.
            if (pos == positions.constEnd())
                continue;
            QStringList row;
            for (int c : columns)
                row.append(normalised(query.value(c).toString()));
            forms[id].append(row);
            // Form columns are matched to fields by position, so a source must list its columns in
            // the order of fieldNames.
            rows[pos.value()].append(row);
        }
    }
    query.finish();

    const QStringList names = fieldNames;
    const bool written = writeFile([&](QDataStream& out) {
        out << qint32(names.size());
        for (const QString& n : names)
            out << n;
        out << qint32(ids.size());
        for (int id : ids)
            out << qint32(id);
        out << qint32(rows.size());
        for (const QList<QStringList>& element : rows) {
            out << qint32(element.size());
            for (const QStringList& row : element)
                zvn::writeStringList(out, row);
        }
        zvn::writeValuesById(out, values);
        zvn::writeFormsById(out, forms);
    });
    if (!written)
        return false;
    // Memory still holds what was loaded before the new file was written, so it no longer counts
    // as loaded.
    loaded = false;
    return true;
}

bool PCDIndexCache::load(bool force)
{
    return readFile(force, [this](QDataStream& in) { return read(in); });
}

// Reads into locals and assigns the members only at the end, so a damaged stream never leaves them
// half filled. Failure empties them instead of keeping the earlier data.
bool PCDIndexCache::read(QDataStream& in)
{
    auto fail = [this]() {
        orderedIds.clear();
        orderedRows.clear();
        valuesById.clear();
        formsById.clear();
        return false;
    };

    qint32 f = 0;
    in >> f;
    if (!zvn::countFits(in, f, 4) || f != fieldNames.size())
        return fail();
    for (int i = 0; i < f; ++i) {
        QString stored;
        in >> stored;
        // Names must agree in order as well as in spelling, because rows hold their texts by field
        // position.
        if (in.status() != QDataStream::Ok || stored != fieldNames.at(i))
            return fail();
    }
    QList<int> ids;
    qint32 n = 0;
    in >> n;
    if (!zvn::countFits(in, n, 4))
        return fail();
    ids.reserve(n);
    for (int i = 0; i < n; ++i) {
        qint32 id = 0;
        in >> id;
        ids.append(id);
    }
    QList<QList<QStringList>> rows;
    qint32 r = 0;
    in >> r;
    // Look-ups walk ids and rows together.
    if (!zvn::countFits(in, r, 4) || r != n)
        return fail();
    for (int i = 0; i < r; ++i) {
        qint32 count = 0;
        in >> count;
        if (!zvn::countFits(in, count, 4))
            return fail();
        QList<QStringList> element;
        for (int j = 0; j < count; ++j) {
            QStringList row;
            if (!zvn::readStringList(in, row))
                return fail();
            element.append(row);
        }
        rows.append(element);
    }
    QMap<int, QStringList> values;
    QMap<int, QList<QStringList>> forms;
    // The id loop above does not test the stream itself; a read that failed there leaves the
    // status set, and this last test catches it.
    if (!zvn::readValuesById(in, values) || !zvn::readFormsById(in, forms) || in.status() != QDataStream::Ok)
        return fail();
    orderedIds = ids;
    orderedRows = rows;
    valuesById = values;
    formsById = forms;
    return true;
}

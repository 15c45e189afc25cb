#include "query/ngram/ngramindexcache.h"

#include "core/array.h"
#include "query/ngram/streamcheck.h"
#include "query/ngram/tempstore.h"

#include <QDataStream>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <functional>

// Where the word and the character caches differ.
template <typename T> struct NGramTokens;

template <> struct NGramTokens<QString> {
    static QList<QString> of(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }
    // A blank typed text (spaces only) answers every id.
    static constexpr bool blankFindsAll = true;
    // Form sources are indexed, and their rows stored after the values.
    static constexpr bool withForms = true;
};

template <> struct NGramTokens<QChar> {
    static QList<QChar> of(const QString& text)
    {
        QList<QChar> out;
        out.reserve(text.size());
        for (QChar c : text)
            out.append(c);
        return out;
    }
    // An empty typed text answers none.
    static constexpr bool blankFindsAll = false;
    static constexpr bool withForms = false;
};

namespace {

// Field count, then per field its name and index: the part the word and
// character files share. False on a damaged file or other field names.
template <typename T>
bool readFieldIndexes(QDataStream& in, const QStringList& fieldNames, QMap<QString, NGram<T>>& ngrams)
{
    ngrams.clear();
    qint32 f = 0;
    in >> f;
    // A file for other fields is rebuilt rather than half used.
    if (!zvn::countFits(in, f, 16) || f != fieldNames.size())
        return false;
    for (int i = 0; i < f; ++i) {
        QString stored;
        in >> stored;
        if (in.status() != QDataStream::Ok || stored != fieldNames.at(i))
            return false;
        NGram<T> index;
        if (!index.load(in))
            return false;
        ngrams[stored] = std::move(index); // moved: the flat postings are not shared on copy
    }
    return true;
}

template <typename T>
void writeFieldIndexes(QDataStream& out, const QStringList& fieldNames, const Array<NGram<T>>& indexes)
{
    out << qint32(fieldNames.size());
    for (int i = 0; i < fieldNames.size(); ++i) {
        out << fieldNames.at(i);
        indexes[i].save(out);
    }
}

// Runs `sql` and adds the tokens of each row's columns to the index of the
// field in the same position; `keep` gets each row's id and texts. False when
// the statement does not run or a row cannot be added.
template <typename T, typename Tokens>
bool indexRows(QSqlQuery& query, const QString& sql, const QString& idColumn, const QStringList& columnNames,
               Array<NGram<T>>& indexes, const Tokens& tokens, const std::function<void(int, const QStringList&)>& keep)
{
    if (!query.exec(sql))
        return false;
    const QSqlRecord record = query.record();
    const int idAt = record.indexOf(idColumn);
    QList<int> columns;
    for (const QString& c : columnNames)
        columns.append(record.indexOf(c));
    while (query.next()) {
        const int id = query.value(idAt).toInt();
        QStringList row;
        for (int i = 0; i < columns.size(); ++i) {
            const QString text = query.value(columns.at(i)).toString();
            row.append(text);
            // A source with more columns than fields stops here.
            if (!indexes[i].add(id, tokens(text)))
                return false;
        }
        keep(id, row);
    }
    return true;
}

} // namespace

template <typename T>
NGramIndexCache<T>::NGramIndexCache(std::shared_ptr<IAppHost> host, const QString& name, const QString& idColumn,
                                    const QStringList& fieldNames, const QString& mainSql,
                                    const QList<FormsSource>& formSources, Normaliser normaliser)
    : IndexCache(std::move(host), name, idColumn, fieldNames, mainSql, formSources, normaliser)
{
}

template <typename T> QList<int> NGramIndexCache<T>::getIDs(const QString& typed, const QString& fieldName)
{
    if (!loadOnDemand())
        return QList<int>();
    const QString field = fieldName.toLower();
    auto it = ngrams.constFind(field);
    if (it == ngrams.constEnd())
        qFatal("[IndexCache:getIDs] field name: '%s' doesn't exist ", field.toLatin1().constData());
    const QString value = normalised(typed);
    if (NGramTokens<T>::blankFindsAll ? value.trimmed().isEmpty() : value.isEmpty())
        return NGramTokens<T>::blankFindsAll ? allIds : QList<int>();
    return it.value().find(NGramTokens<T>::of(value));
}

template <typename T> bool NGramIndexCache<T>::build()
{
    using Tokens = NGramTokens<T>;
    Array<NGram<T>> indexes(fieldNames.size());
    QMap<int, QStringList> values;
    QMap<int, QList<QStringList>> forms;
    auto tokens = [this](const QString& text) { return Tokens::of(normalised(text)); };

    const QSqlDatabase db = host->database();
    const zvn::MemoryTempStore temps(db);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A query that does not run is a failed build, not an empty cache.
    if (!indexRows(query, mainSql, idColumn, fieldNames, indexes, tokens,
                   [&values](int id, const QStringList& row) { values.insert(id, row); }))
        return false;
    if (Tokens::withForms) {
        for (const FormsSource& source : formSources) {
            if (!indexRows(query, source.sql, source.idColumn, source.columns, indexes, tokens,
                           [&forms](int id, const QStringList& row) { forms[id].append(row); }))
                return false;
        }
    }
    query.finish();

    const QStringList names = fieldNames;
    if (!writeFile([&](QDataStream& out) {
            writeFieldIndexes(out, names, indexes);
            zvn::writeValuesById(out, values);
            if (Tokens::withForms)
                zvn::writeFormsById(out, forms);
        }))
        return false;
    loaded = false;
    return true;
}

template <typename T> bool NGramIndexCache<T>::load(bool force)
{
    return readFile(force, [this](QDataStream& in) {
        QMap<QString, NGram<T>> indexes;
        QMap<int, QStringList> values;
        QMap<int, QList<QStringList>> forms;
        if (!readFieldIndexes(in, fieldNames, indexes) || !zvn::readValuesById(in, values)
            || (NGramTokens<T>::withForms && !zvn::readFormsById(in, forms))) {
            ngrams.clear();
            allIds.clear();
            valuesById.clear();
            if (NGramTokens<T>::withForms)
                formsById.clear();
            return false;
        }
        ngrams = indexes;
        valuesById = values;
        formsById = forms;
        allIds = valuesById.keys();
        return true;
    });
}

template class NGramIndexCache<QString>;
template class NGramIndexCache<QChar>;

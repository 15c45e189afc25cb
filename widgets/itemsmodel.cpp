/*
 * Serves a table of strings to views, either whole or reduced to the rows that match a filter. The
 * full list is never altered: setFilter collects the numbers of the matching rows, and data()
 * translates each shown row through sourceRow before reading.
 */
#include "widgets/itemsmodel.h"

#include "widgets/rownumbers.h"

#include <algorithm>

ItemsModel::ItemsModel(const QStringList& h, const QList<QStringList>& r, QObject* parent)
    : QAbstractTableModel(parent), headers(h), rows(r)
{
}

int ItemsModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent reports no rows.
    if (parent.isValid())
        return 0;
    return filterActive ? filteredRows.size() : rows.size();
}

int ItemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : headers.size();
}

QVariant ItemsModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    const int r = sourceRow(index.row());
    if (r < 0 || r >= rows.size())
        return QString();
    // value() gives an empty string when a row has fewer texts than there are headers.
    return rows.at(r).value(index.column());
}

QVariant ItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractItemModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return headers.value(section);
    // The position in the shown list, counted from 1.
    return rowNumberText(section);
}

void ItemsModel::setFilter(const QStringList& filters)
{
    // Has to come before the persistent indexes are read, since views and selection models may
    // create theirs in answer to this signal.
    emit layoutAboutToBeChanged();
    // Views keep their current row as a persistent index: carry it over to
    // the row's new place, or drop it when the row is filtered out.
    const QModelIndexList before = persistentIndexList();
    QList<int> beforeRows;
    // Translated while the old filter is still in force; once filteredRows is rebuilt, the old
    // shown rows can no longer be resolved.
    for (const QModelIndex& i : before)
        beforeRows.append(sourceRow(i.row()));
    const bool any = std::any_of(filters.cbegin(), filters.cend(), [](const QString& f) { return !f.isEmpty(); });
    filteredRows.clear();
    filterActive = any;
    if (any) {
        for (int r = 0; r < rows.size(); ++r) {
            bool keep = true;
            // Matching is case-sensitive, anywhere in the text, and each column must match. An
            // empty filter text is found at position 0, so its column rejects nothing.
            for (int j = 0; j < filters.size() && keep; ++j)
                keep = rows.at(r).value(j).indexOf(filters.at(j)) >= 0;
            if (keep)
                filteredRows.append(r);
        }
    }
    QModelIndexList after;
    for (int k = 0; k < before.size(); ++k) {
        // With filteredRows {2, 5}, full row 5 is now shown at 1, while row 3 gives -1 and its
        // index becomes invalid.
        const int shown = filterActive ? filteredRows.indexOf(beforeRows.at(k)) : beforeRows.at(k);
        after.append(shown < 0 ? QModelIndex() : index(shown, before.at(k).column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

int ItemsModel::sourceRow(int row) const
{
    // Without a filter the row is returned unchecked, so data() tests the range itself.
    if (!filterActive)
        return row;
    return row >= 0 && row < filteredRows.size() ? filteredRows.at(row) : -1;
}

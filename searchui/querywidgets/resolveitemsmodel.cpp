#include "searchui/querywidgets/resolveitemsmodel.h"

namespace querywidgets {

ItemsModel::ItemsModel(const QStringList& titles, const QList<QStringList>& rows, const QList<int>& filtered,
                       bool filterOn, QObject* parent)
    : QAbstractTableModel(parent), titles(titles), rows(rows), filtered(filtered), filterOn(filterOn)
{
}

int ItemsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return filterOn ? filtered.size() : rows.size();
}

int ItemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : titles.size();
}

QVariant ItemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const int row = sourceRow(index.row());
    if (row < 0 || row >= rows.size())
        return QString();
    return rows.at(row).value(index.column());
}

QVariant ItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return titles.value(section);
    return section + 1;
}

void ItemsModel::setFilter(const QStringList& filters)
{
    emit layoutAboutToBeChanged();
    // Views keep their current row as a persistent index: carry it over to
    // the row's new place, or drop it when the row is filtered out.
    const QModelIndexList before = persistentIndexList();
    QList<int> beforeRows;
    for (const QModelIndex& i : before)
        beforeRows.append(sourceRow(i.row()));
    bool any = false;
    for (const QString& f : filters)
        any = any || !f.isEmpty();
    filtered.clear();
    filterOn = any;
    if (any) {
        for (int r = 0; r < rows.size(); ++r) {
            bool keep = true;
            for (int j = 0; j < filters.size() && keep; ++j)
                keep = rows.at(r).value(j).indexOf(filters.at(j)) >= 0;
            if (keep)
                filtered.append(r);
        }
    }
    QModelIndexList after;
    for (int k = 0; k < before.size(); ++k) {
        const int shown = filterOn ? filtered.indexOf(beforeRows.at(k)) : beforeRows.at(k);
        after.append(shown < 0 ? QModelIndex() : index(shown, before.at(k).column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

int ItemsModel::sourceRow(int row) const
{
    if (!filterOn)
        return row;
    return row >= 0 && row < filtered.size() ? filtered.at(row) : -1;
}

} // namespace querywidgets

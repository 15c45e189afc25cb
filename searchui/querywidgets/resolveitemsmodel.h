#pragma once
// The candidates of the pick list: rows of strings under column titles, with
// an optional filter on the leading columns. Kept here (in its own namespace)
// until the views library offers the shared one.
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace querywidgets {

class ItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ItemsModel(const QStringList& titles, const QList<QStringList>& rows, const QList<int>& filtered,
               bool filterOn, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // One text per column from the first; all empty switches the filter off.
    void setFilter(const QStringList& filters);
    // The row of the full list for a shown row.
    int sourceRow(int row) const;

private:
    QStringList titles;
    QList<QStringList> rows;
    QList<int> filtered;
    bool filterOn;
};

} // namespace querywidgets

#pragma once
// The candidates of the pick list: rows of strings under column titles, with
// an optional filter on the leading columns.
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class ItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ItemsModel(const QStringList& headers, const QList<QStringList>& rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // One text per column from the first; all empty switches the filter off.
    void setFilter(const QStringList& filters);
    // The row of the full list for a shown row; -1 for none.
    int sourceRow(int row) const;

private:
    QStringList headers;
    QList<QStringList> rows;
    QList<int> filteredRows;
    bool filterActive = false;
};

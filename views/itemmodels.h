#pragma once
// Table models of the pick list and the index-review list, and the painter of
// one-line cells whose "$...#" spans show in red.
#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class QAbstractItemView;

class ItemsModel : public QAbstractTableModel {
public:
    ItemsModel(const QStringList& headers, const QList<QStringList>& rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // One string per column; only the pick list's first column is used in practice.
    void setFilter(const QStringList& filters);
    int sourceRow(int row) const;

private:
    QStringList headers;
    QList<QStringList> rows;
    QList<int> filteredRows;
    bool filterActive = false;
};

// Reads the owner's list at every call; the owner keeps it alive.
class TableItemsModel : public QAbstractTableModel {
public:
    TableItemsModel(const QStringList& headers, const QList<QStringList>* source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList headers;
    const QList<QStringList>* source;
};

class ResultDelegate : public QAbstractItemDelegate {
public:
    ResultDelegate(QAbstractItemView* view, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QAbstractItemView* view;
    float scale = 1.0f;
    int lineHeight = 0;
};

#pragma once
// The table model of the index-review list, and the painter of one-line cells
// whose "$...#" spans show in red. The pick list's model is ItemsModel (widgets/).
#include "widgets/itemsmodel.h"

#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class QAbstractItemView;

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

/*
 * Feeds a review table from a list it does not own, and paints one-line cells with marked spans in
 * red. TableItemsModel copies the headers but only points at the rows, so it reads edits at once,
 * while the owner has to announce them or replace the model. ResultDelegate asks for room in
 * sizeHint and splits the text at its marks in paint.
 */
#include "mainwindow/review/itemmodels.h"

#include "widgets/rownumbers.h"

#include <QAbstractItemView>
#include <QPainter>

#include <algorithm>

namespace {

QVariant sectionHeader(const QStringList& headers, int section, Qt::Orientation orientation)
{
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < headers.size() ? QVariant(headers.at(section)) : QVariant(QString());
    // The position in the shown list, counted from 1.
    return rowNumberText(section);
}

QString displayText(const QModelIndex& index)
{
    return index.model() ? index.data(Qt::DisplayRole).toString() : QString();
}

} // namespace

TableItemsModel::TableItemsModel(const QStringList& h, const QList<QStringList>* s, QObject* parent)
    : QAbstractTableModel(parent), headers(h), source(s)
{
}

int TableItemsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() || !source ? 0 : source->size();
}

int TableItemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : headers.size();
}

QVariant TableItemsModel::data(const QModelIndex& index, int role) const
{
    // A row past the list gives no value, whereas a column that an entry lacks falls to
    // QStringList::value() and shows as an empty string.
    if (role != Qt::DisplayRole || index.row() < 0 || index.column() < 0 || !index.model() || !source
        || index.row() >= source->size())
        return QVariant();
    return source->at(index.row()).value(index.column());
}

QVariant TableItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return sectionHeader(headers, section, orientation);
    return QAbstractItemModel::headerData(section, orientation, role);
}

ResultDelegate::ResultDelegate(QAbstractItemView* v, QObject* parent) : QAbstractItemDelegate(parent), view(v)
{
    // One height serves every row, taken from the view's font at construction.
    lineHeight = int(QFontMetrics(view->font()).height() * scale);
}

QSize ResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The marks are measured too, though paint leaves them out. The width is capped: in a view 600
    // wide, a text of 900 asks for 500.
    const int width = int(option.fontMetrics.horizontalAdvance(displayText(index)) * scale);
    return QSize(std::min(width, view->width() - 100), lineHeight);
}

void ResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QString text = displayText(index);
    QRect r = option.rect;
    const QFontMetrics& fm = option.fontMetrics;
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignLeft;
    auto piece = [&](const QString& s, Qt::GlobalColor colour) {
        painter->setPen(colour);
        painter->drawText(r, flags, s);
        // Moving the right edge in by the width just drawn puts the next piece to the left, as
        // right-to-left text runs.
        r.setRight(r.right() - fm.horizontalAdvance(s));
    };
    int pos = 0;
    int s = text.indexOf(QLatin1Char('$'));
    int e = s < 0 ? -1 : text.indexOf(QLatin1Char('#'), s);
    // For "ab$cd#ef", s is 2 and e is 5: "ab" goes out black, "cd" red, and pos becomes 6, leaving
    // "ef" for the end.
    while (s != -1) {
        if (pos < s)
            piece(text.mid(pos, s - pos), Qt::black);
        if (e == -1) {
            // An unclosed span: show the rest marked rather than loop on it.
            piece(text.mid(s + 1), Qt::red);
            pos = text.size();
            break;
        }
        piece(text.mid(s + 1, e - s - 1), Qt::red);
        pos = e + 1;
        s = text.indexOf(QLatin1Char('$'), pos);
        e = s < 0 ? -1 : text.indexOf(QLatin1Char('#'), s);
    }
    // Draws what follows the last span, or the whole text when it has no mark.
    if (text.size() > pos) {
        painter->setPen(Qt::black);
        painter->drawText(r, flags, text.mid(pos));
    }
    painter->restore();
}

/*
 * Keeps a list of layout items that it owns and runs one routine, doLayout, both to measure and to
 * place them, so the height reported for a width agrees with what setGeometry lays out. The
 * destructor empties the list through takeAt, whose null past the end stops its loop.
 */
#include "searchui/vflowlayout.h"

#include <QWidget>

#include <algorithm>

VFlowLayout::VFlowLayout(QWidget* parent, int margin, int spacing) : QLayout(parent)
{
    setContentsMargins(margin, margin, margin, margin);
    setSpacing(spacing);
}

VFlowLayout::VFlowLayout(int spacing)
{
    setSpacing(spacing);
}

VFlowLayout::~VFlowLayout()
{
    // Deleting a widget item leaves its widget alone.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void VFlowLayout::addItem(QLayoutItem* item)
{
    itemList.append(item);
}

Qt::Orientations VFlowLayout::expandingDirections() const
{
    return Qt::Vertical;
}

QSize VFlowLayout::minimumSize() const
{
    // With no items the size stays -1 by -1 plus the margins. Otherwise it takes the widest and
    // the tallest single minimum, not the stacked height, which heightForWidth gives.
    QSize size(-1, -1);
    for (QLayoutItem* item : itemList)
        size = size.expandedTo(item->minimumSize());
    int left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    const int margin = std::max({left, top, right, bottom});
    size += QSize(2 * margin, 2 * margin);
    return size;
}

void VFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QLayoutItem* VFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < itemList.size() ? itemList.at(index) : nullptr;
}

QLayoutItem* VFlowLayout::takeAt(int index)
{
    return index >= 0 && index < itemList.size() ? itemList.takeAt(index) : nullptr;
}

int VFlowLayout::count() const
{
    return itemList.size();
}

bool VFlowLayout::hasHeightForWidth() const
{
    return true;
}

int VFlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

QSize VFlowLayout::sizeHint() const
{
    return minimumSize();
}

int VFlowLayout::doLayout(const QRect& rect, bool testOnly) const
{
    int y = rect.top();
    int h = 0;
    for (QLayoutItem* item : itemList) {
        // The gap is added only after an item that had height. Heights 20, 0 and 30 with spacing 5
        // put the third item at y 25, and the result is 55.
        if (h > 0) {
            y += h + spacing();
            h = 0;
        }
        const int itemHeight = item->sizeHint().height();
        if (!testOnly)
            item->setGeometry(QRect(rect.left(), y, rect.width(), itemHeight));
        h = std::max(h, itemHeight);
    }
    return y + h - rect.top();
}

#include "widgets/draggablescrollarea.h"

#include <QScrollBar>
#include <QWheelEvent>

// Both axes follow the hand; the pointer is taken through the viewport, whose
// coordinates the events come in.
DraggableScrollArea::DraggableScrollArea(QWidget* parent)
    : HandDragArea(parent, {Qt::Vertical | Qt::Horizontal, true, 0, false})
{
}

void DraggableScrollArea::VScrollBy(int dy)
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() - dy);
}

void DraggableScrollArea::HScrollBy(int dx)
{
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() - dx);
}

void DraggableScrollArea::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    QScrollArea::wheelEvent(event);
    HScrollBy(delta / 2);
}

#include "widgets/draggablescrollarea.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

DraggableScrollArea::DraggableScrollArea(QWidget* parent) : QScrollArea(parent) {}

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

void DraggableScrollArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging = true;
    lastPos = event->pos();
    setCursor(Qt::OpenHandCursor);
}

void DraggableScrollArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging)
        return;
    const QPoint delta = event->pos() - lastPos;
    if (delta.isNull())
        return;
    // The contents follow the hand.
    VScrollBy(delta.y());
    HScrollBy(delta.x());
    setCursor(Qt::ClosedHandCursor);
    lastPos = event->pos();

    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    QPoint global = viewport()->mapToGlobal(lastPos);
    bool wrapped = false;
    if (global.y() <= area.top()) {
        global.setY(area.bottom() - 1);
        wrapped = true;
    } else if (global.y() >= area.bottom()) {
        global.setY(area.top() + 2);
        wrapped = true;
    }
    if (global.x() <= area.left()) {
        global.setX(area.right() - 1);
        wrapped = true;
    } else if (global.x() >= area.right()) {
        global.setX(area.left() + 2);
        wrapped = true;
    }
    if (!wrapped)
        return;
    QCursor::setPos(screen, global);
    // The next move is measured from where the pointer now is.
    lastPos = viewport()->mapFromGlobal(global);
}

void DraggableScrollArea::mouseReleaseEvent(QMouseEvent*)
{
    if (!dragging)
        return;
    dragging = false;
    setCursor(Qt::ArrowCursor);
}

void DraggableScrollArea::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    QScrollArea::wheelEvent(event);
    HScrollBy(delta / 2);
}

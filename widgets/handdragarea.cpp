/*
 * Turns left-button drags into scroll steps: a press records the start, each move passes its
 * distance from the last position to VScrollBy and HScrollBy, and a release ends the drag. The
 * subclass does the scrolling, while the HandRule given at construction decides which axes count
 * and how the pointer wraps.
 */
#include "widgets/handdragarea.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

HandDragArea::HandDragArea(QWidget* parent, HandRule rule) : QScrollArea(parent), rule(rule) {}

void HandDragArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging = true;
    lastPos = event->pos();
    setCursor(Qt::OpenHandCursor);
}

void HandDragArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging)
        return;
    QPoint delta = event->pos() - lastPos;
    if (!(rule.axes & Qt::Vertical))
        delta.setY(0);
    if (!(rule.axes & Qt::Horizontal))
        delta.setX(0);
    // Movement along an axis that does not follow the hand has been zeroed above, so it neither
    // scrolls nor changes the cursor.
    if (delta.isNull())
        return;
    // The contents follow the hand.
    if (rule.axes & Qt::Vertical)
        VScrollBy(delta.y());
    if (rule.axes & Qt::Horizontal)
        HScrollBy(delta.x());
    setCursor(Qt::ClosedHandCursor);
    // Must be stored before the wrap, which maps lastPos to the screen and replaces it after a
    // jump.
    lastPos = event->pos();
    wrapAtScreenEdge();
}

void HandDragArea::mouseReleaseEvent(QMouseEvent*)
{
    if (!dragging)
        return;
    dragging = false;
    setCursor(Qt::ArrowCursor);
}

void HandDragArea::wrapAtScreenEdge()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    QWidget* frame = rule.throughViewport ? viewport() : this;
    QPoint global = frame->mapToGlobal(lastPos);
    bool wrapped = false;
    // ry() and rx() return references, so wrapAxis moves the point in global itself.
    if (rule.axes & Qt::Vertical)
        wrapped = wrapAxis(global.ry(), area.top(), area.bottom());
    // wrapAxis stands left of the || so that it runs even when the vertical axis has wrapped; in a
    // corner both coordinates jump.
    if (rule.axes & Qt::Horizontal)
        wrapped = wrapAxis(global.rx(), area.left(), area.right()) || wrapped;
    if (!wrapped)
        return;
    QCursor::setPos(screen, global);
    // The next move is measured from where the pointer now is.
    lastPos = frame->mapFromGlobal(global);
}

// With first 0, last 1079, no inset and fromOrigin off, 0 goes to 1078 and 1079 goes to 2. Both
// landing places lie inside the edges, so the jump does not set off another at once.
bool HandDragArea::wrapAxis(int& at, int first, int last) const
{
    if (at <= first) {
        at = last - 1 - (rule.fromOrigin ? first : 0);
        return true;
    }
    if (at >= last - rule.farInset) {
        at = first + 2;
        return true;
    }
    return false;
}

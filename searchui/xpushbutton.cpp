/*
 * Turns mouse events into hover and press state, kept in one HoverPress object, and paints from
 * that state. The handlers replace those of QPushButton without calling them, so the base class
 * never tracks the press and the click comes from the release handler here.
 */
#include "searchui/xpushbutton.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Pixel-exact outline and line under antialiasing: a 1-pixel pen through
// pixel centres covers exactly the pixels from the first point to the last.
QRectF pixelOutline(const QRect& r)
{
    // For a box from pixel 1 to 14 the width is 14, so the outline runs from 1.5 to 14.5, the
    // centres of the first and last pixels.
    return QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() - 1);
}
QLineF pixelLine(QPoint a, QPoint b)
{
    return QLineF(QPointF(a) + QPointF(0.5, 0.5), QPointF(b) + QPointF(0.5, 0.5));
}
} // namespace

XPushButton::XPushButton(QWidget* parent) : QPushButton(parent)
{
    setMouseTracking(true);
    setMinimumSize(16, 16);
}

bool XPushButton::inside(const QPoint& p) const
{
    return p.x() >= 0 && p.x() <= width() - 1 && p.y() >= 0 && p.y() <= height() - 1;
}

void XPushButton::enterEvent(QEvent*)
{
    state.enter();
}

void XPushButton::leaveEvent(QEvent*)
{
    state.leave();
}

void XPushButton::mousePressEvent(QMouseEvent* event)
{
    state.press(event, Qt::LeftButton);
}

// While the button is held, the pointer's place decides the red.
void XPushButton::mouseMoveEvent(QMouseEvent* event)
{
    // Without a press the enter and leave events keep the hover state; during a press Qt's mouse
    // grab holds them back, so moves must do it.
    if (!state.pressed())
        return;
    if (inside(event->pos()))
        state.enter();
    else
        state.leave();
}

// A left release inside clicks, whatever the press before it.
void XPushButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The state takes the release before the signal goes out, so slots run after that change.
    state.release(event, Qt::LeftButton);
    if (inside(event->pos()))
        emit clicked(false);
}

void XPushButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int cx = width() / 2;
    const int cy = height() / 2;
    // At the minimum width of 16 the centre is 8 and the box spans 1 to 14, leaving one pixel free
    // on each side.
    const QRect box(QPoint(cx - 7, cy - 7), QPoint(cx + 6, cy + 6));

    QColor cross(128, 128, 128);
    if (state.hovered()) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        if (state.pressed()) {
            gradient.setColorAt(0, QColor(150, 0, 0));
            gradient.setColorAt(1, QColor(200, 50, 50));
            cross = QColor(192, 192, 192);
        } else {
            gradient.setColorAt(0, QColor(200, 0, 0));
            gradient.setColorAt(1, QColor(255, 100, 100));
            cross = Qt::white;
        }
        painter.fillRect(box, gradient);
        painter.setPen(QPen(QColor(134, 134, 134), 1, Qt::SolidLine));
        painter.drawRect(pixelOutline(box));
    } else {
        painter.fillRect(box, Qt::transparent);
    }
    painter.setPen(QPen(QColor(192, 192, 192), 1, Qt::SolidLine));
    painter.drawRect(pixelOutline(box.adjusted(1, 1, -1, -1)));

    painter.setPen(QPen(cross, 0, Qt::SolidLine));
    // With the box at 1 to 14 the strokes join 5 and 11 on both axes, seven pixels each, and cross
    // at 8.
    painter.drawLine(pixelLine(QPoint(box.left() + 4, box.top() + 4), QPoint(box.right() - 3, box.bottom() - 3)));
    painter.drawLine(pixelLine(QPoint(box.right() - 3, box.top() + 4), QPoint(box.left() + 4, box.bottom() - 3)));
}

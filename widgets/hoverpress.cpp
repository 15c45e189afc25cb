/*
 * Keeps a widget's hover and press flags and schedules a repaint whenever it sets one.
 */
#include "widgets/hoverpress.h"

#include <QMouseEvent>
#include <QWidget>

void HoverPress::enter()
{
    isHovered = true;
    owner->update();
}

void HoverPress::leave()
{
    isHovered = false;
    owner->update();
}

void HoverPress::press(QMouseEvent* event, Qt::MouseButtons buttons)
{
    if (!(buttons & event->button()))
        return;
    isPressed = true;
    owner->update();
}

bool HoverPress::release(QMouseEvent* event, Qt::MouseButtons buttons)
{
    if (!isPressed || !(buttons & event->button()))
        return false;
    // Cleared before reporting success, so one press yields at most one click; leave() does not
    // touch it.
    isPressed = false;
    owner->update();
    return true;
}

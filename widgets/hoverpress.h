#pragma once
// The hover and press state of a widget that paints itself by them, shared by
// the links, buttons and combo boxes: each change repaints the widget, and a
// release after a press on it ends a click.
#include <Qt>

class QMouseEvent;
class QWidget;

class HoverPress {
public:
    explicit HoverPress(QWidget* owner) : owner(owner) {}

    bool hovered() const { return isHovered; }
    bool pressed() const { return isPressed; }

    void enter();
    void leave();
    // A press with one of the buttons starts a click.
    void press(QMouseEvent* event, Qt::MouseButtons buttons = Qt::LeftButton);
    // True when a click was started and the release is of one of the buttons;
    // the release reaches the widget that saw the press even off its area.
    bool release(QMouseEvent* event, Qt::MouseButtons buttons = Qt::AllButtons);

private:
    QWidget* owner;
    bool isHovered = false;
    bool isPressed = false;
};

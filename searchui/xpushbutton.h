#pragma once
// The close cross in the header of a query panel: paints only a 14-pixel box
// with a cross, red while the pointer is over it, and clicks on a left-button
// release inside it.
#include "widgets/hoverpress.h"

#include <QPushButton>

class XPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit XPushButton(QWidget* parent = nullptr);

    bool isPressedDown() const { return state.pressed(); }
    bool isHovered() const { return state.hovered(); }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool inside(const QPoint& p) const;

    HoverPress state{this};
};

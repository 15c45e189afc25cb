#pragma once
// A scroll area the user drags like a sheet of paper with the left button:
// open hand on the press, closed hand on each move that scrolls, arrow on the
// release. At a screen edge the pointer jumps to the opposite one, so a drag
// can go on. Each area says which axes follow the hand and how its edges wrap.
#include <QPoint>
#include <QScrollArea>

class HandDragArea : public QScrollArea {
    Q_OBJECT
public:
    bool isDragging() const { return dragging; }

    // Moves the contents as the hand moving by that many pixels does.
    virtual void VScrollBy(int dy) = 0;
    virtual void HScrollBy(int dx) = 0;

protected:
    struct HandRule {
        Qt::Orientations axes; // those that follow the hand and wrap
        bool throughViewport;  // the pointer is mapped through the viewport, else through the area
        int farInset;          // the far edge is met this many rows before the screen's last
        bool fromOrigin;       // the near edge sends the pointer to last - 1 - first, else to last - 1
    };
    HandDragArea(QWidget* parent, HandRule rule);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void wrapAtScreenEdge();
    bool wrapAxis(int& at, int first, int last) const;

    HandRule rule;
    bool dragging = false;
    QPoint lastPos;
};

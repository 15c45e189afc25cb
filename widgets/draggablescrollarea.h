#pragma once
// A scroll area the user drags like a sheet of paper with the left button; the
// pointer wraps to the opposite screen edge so a drag can go on. The wheel also
// scrolls sideways, by half its turn.
#include <QPoint>
#include <QScrollArea>

class DraggableScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit DraggableScrollArea(QWidget* parent = nullptr);

    bool isDragging() const { return dragging; }

public slots:
    // Moves the contents by that many pixels: positive down (right), negative up (left).
    void VScrollBy(int dy);
    void HScrollBy(int dx);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool dragging = false;
    QPoint lastPos;
};

#pragma once
// A scroll area the user drags like a sheet of paper with the left button; the
// pointer wraps to the opposite screen edge so a drag can go on. The wheel also
// scrolls sideways, by half its turn.
#include "widgets/handdragarea.h"

class DraggableScrollArea : public HandDragArea {
    Q_OBJECT
public:
    explicit DraggableScrollArea(QWidget* parent = nullptr);

public slots:
    // Moves the contents by that many pixels: positive down (right), negative up (left).
    void VScrollBy(int dy) override;
    void HScrollBy(int dx) override;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

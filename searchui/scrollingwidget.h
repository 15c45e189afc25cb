#pragma once
// The vertical strip of the search page: widgets pushed into it stand top to
// bottom at the width of its view; the contents are sized here to the stacked
// height, so only the vertical bar ever scrolls. The view can also be dragged.
#include "widgets/handdragarea.h"

#include <QWidget>

class VFlowLayout;
class ScrollingWidget;

class HandScrollArea : public HandDragArea {
    Q_OBJECT
public:
    explicit HandScrollArea(ScrollingWidget* owner);

public slots:
    // Scrolls as a wheel turn of 2 * dy would: positive toward the start.
    void VScrollBy(int dy) override;
    // There is nothing to scroll sideways; throws "Not Implemented".
    void HScrollBy(int dx) override;
};

class ScrollingWidget : public QWidget {
    Q_OBJECT
public:
    explicit ScrollingWidget(QWidget* parent = nullptr);

    HandScrollArea* handScrollArea() const { return scrollArea; }
    QWidget* contents() const { return contentsWidget; }
    VFlowLayout* layoutOfContents() const { return flowLayout; }

public slots:
    void PushWidget(QWidget* widget);
    void ContentsSizeChanged(bool resetPosition);
    void ContentsSizeChanged();
    void adjustChildrenSizes();
    void ScrollToStart();
    void ScrollToEnd();
    void ScrollUp();
    void ScrollDown();
    void ScrollToWidget(QWidget* widget);
    // Takes every item but the first and the last out of the layout.
    void Reset();

private slots:
    void ScrollBy(int delta);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    VFlowLayout* flowLayout;
    QWidget* contentsWidget;
    HandScrollArea* scrollArea;
};

#include "searchui/scrollingwidget.h"

#include "searchui/vflowlayout.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

// Only the vertical axis follows the hand. The strip's wrap takes the pointer
// through the area's own frame, meets the bottom edge a row early and sends
// the pointer from the top edge to bottom - 1 - top.
HandScrollArea::HandScrollArea(ScrollingWidget*) : HandDragArea(nullptr, {Qt::Vertical, false, 1, true}) {}

void HandScrollArea::VScrollBy(int dy)
{
    QWheelEvent wheel(QPointF(0, 0), QPointF(mapToGlobal(QPoint(0, 0))), QPoint(), QPoint(0, 2 * dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    wheelEvent(&wheel);
}

void HandScrollArea::HScrollBy(int)
{
    throw QString(QStringLiteral("Not Implemented"));
}

ScrollingWidget::ScrollingWidget(QWidget* parent) : QWidget(parent)
{
    setContentsMargins(2, 2, 2, 2);
    contentsWidget = new QWidget;
    flowLayout = new VFlowLayout(contentsWidget, 0, -1);
    auto* layout = new QVBoxLayout(this);
    scrollArea = new HandScrollArea(this);
    scrollArea->setWidget(contentsWidget);
    scrollArea->setAlignment(Qt::AlignAbsolute);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scrollArea);
    // A widget's size hint can change before its size does (a fixed height set
    // on it), so the contents are measured again whenever they lay out anew.
    contentsWidget->installEventFilter(this);
}

void ScrollingWidget::PushWidget(QWidget* widget)
{
    flowLayout->addWidget(widget);
    widget->installEventFilter(this);
    // The layout would show the new widget only from the event loop, and a
    // hidden widget has no height: show it now, so the strip's height and a
    // scroll to the end that follows at once count it.
    if (contentsWidget->isVisible() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
        widget->show();
    ContentsSizeChanged(false);
}

void ScrollingWidget::ContentsSizeChanged(bool resetPosition)
{
    const int width = contentsWidget->parentWidget()->width();
    const int height = flowLayout->heightForWidth(width);
    if (resetPosition)
        contentsWidget->move(1, 10);
    contentsWidget->resize(width, height);
}

void ScrollingWidget::ContentsSizeChanged()
{
    ContentsSizeChanged(false);
}

void ScrollingWidget::adjustChildrenSizes()
{
    QResizeEvent event(size(), size());
    resizeEvent(&event);
}

// One wheel event moves Qt's scroll bar by a page at most, so the ends are
// reached through the bar's range, whatever the contents' height.
void ScrollingWidget::ScrollToStart()
{
    QScrollBar* bar = scrollArea->verticalScrollBar();
    bar->setValue(bar->minimum());
}

void ScrollingWidget::ScrollToEnd()
{
    QScrollBar* bar = scrollArea->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ScrollingWidget::ScrollUp()
{
    scrollArea->VScrollBy(-10);
}

void ScrollingWidget::ScrollDown()
{
    scrollArea->VScrollBy(10);
}

void ScrollingWidget::ScrollBy(int delta)
{
    scrollArea->VScrollBy(delta);
}

void ScrollingWidget::ScrollToWidget(QWidget* widget)
{
    scrollArea->ensureWidgetVisible(widget, 50, 50);
}

void ScrollingWidget::Reset()
{
    // removeItem hands the item back; deleting it leaves its widget alone.
    for (int i = flowLayout->count() - 2; i >= 1; --i) {
        QLayoutItem* item = flowLayout->itemAt(i);
        flowLayout->removeItem(item);
        delete item;
    }
}

bool ScrollingWidget::eventFilter(QObject* object, QEvent* event)
{
    if (object == contentsWidget) {
        if (event->type() == QEvent::LayoutRequest)
            ContentsSizeChanged(false);
    } else if (event->type() == QEvent::Resize) {
        ContentsSizeChanged(false);
    }
    return false;
}

void ScrollingWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.setPen(QColor(0, 0, 0));
    painter.drawRects(QVector<QRect>{QRect(QPoint(1, 1), QPoint(w - 2, h - 2))});
    painter.setPen(Qt::lightGray);
    painter.drawRects(QVector<QRect>{QRect(QPoint(2, 2), QPoint(w - 3, h - 3))});
}

void ScrollingWidget::resizeEvent(QResizeEvent*)
{
    ContentsSizeChanged(false);
}

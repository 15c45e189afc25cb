/*
 * Shows widgets in one row that scrolls sideways, with two buttons that move it in small steps.
 * items mirrors the grid: the widget at index i sits in column i and the stretching spacer in the
 * column after the last, so the two must change together. The scroll bar's signals drive the
 * enabled state of the buttons, and the row's resize signal leads, through a timer, to a new fixed
 * height.
 */
#include "views/slidebar.h"

#include "widgets/draggablescrollarea.h"
#include "widgets/smallwidgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>

// Q_INIT_RESOURCE can't be used inside a namespace, so this stays a free function at global scope.
static void initSlideBarResources()
{
    // The icons are compiled into this static library; make sure they are linked in.
    Q_INIT_RESOURCE(slidebar);
}

SlideBar::SlideBar(QWidget* parent) : QWidget(parent)
{
    // Must come before the icons below are loaded from ":/".
    initSlideBarResources();

    btnNext = new QPushButton(QIcon(QStringLiteral(":/Velmora/Resources/next.png")), QString(), this);
    btnPrev = new QPushButton(QIcon(QStringLiteral(":/Velmora/Resources/back.png")), QString(), this);
    for (QPushButton* b : {btnNext, btnPrev}) {
        // Holding a button down repeats clicked at 1 ms intervals, and each click scrolls by 4.
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(1);
        b->setAutoRepeatInterval(1);
    }
    connect(btnNext, &QPushButton::clicked, this, &SlideBar::btnNext_clicked);
    connect(btnPrev, &QPushButton::clicked, this, &SlideBar::btnPrev_clicked);

    scrollArea = new DraggableScrollArea(this);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);

    spacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Fixed);
    itemsWidget = new ItemsWidget;
    itemsLayout = new QGridLayout(itemsWidget);
    itemsLayout->addItem(spacer, 0, 0);
    itemsLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    itemsLayout->setContentsMargins(1, 1, 1, 1);
    itemsLayout->setHorizontalSpacing(1);
    connect(itemsWidget, &ItemsWidget::paintEventHandle, this, &SlideBar::itemsWidget_paintEventHandler);
    connect(itemsWidget, &ItemsWidget::resizeEventHandle, this, &SlideBar::itemsWidget_resizeEventHandler);
    // The scroll area takes ownership of itemsWidget, which was made without a parent.
    scrollArea->setWidget(itemsWidget);
    scrollArea->setWidgetResizable(true);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(scrollArea);
    layout->addWidget(btnNext);
    layout->addWidget(btnPrev);

    adjustSlideButtons();
    QScrollBar* bar = scrollArea->horizontalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &SlideBar::scrollArea_HScroll_rangeChanged);
    connect(bar, &QScrollBar::valueChanged, this, &SlideBar::scrollArea_HScroll_valueChanged);
}

SlideBar::~SlideBar() = default;

// items must already be up to date, as its size is the spacer's column. removeItem doesn't delete
// the spacer, so the same one goes back in.
void SlideBar::placeSpacer()
{
    itemsLayout->removeItem(spacer);
    itemsLayout->addItem(spacer, 0, items.size());
}

void SlideBar::addItem(QWidget* widget)
{
    if (!widget)
        return;
    itemsLayout->removeItem(spacer);
    itemsLayout->addWidget(widget, 0, items.size());
    items.append(widget);
    itemsLayout->addItem(spacer, 0, items.size());
    itemsWidget->update();
}

void SlideBar::addItems(const QList<QWidget*>& widgets)
{
    itemsLayout->removeItem(spacer);
    for (QWidget* w : widgets) {
        if (!w)
            continue;
        // The column comes from items.size(), so skipped nulls leave no empty column.
        itemsLayout->addWidget(w, 0, items.size());
        items.append(w);
    }
    itemsLayout->addItem(spacer, 0, items.size());
    itemsWidget->update();
}

int SlideBar::count() const
{
    return itemsLayout->count() - 1;
}

QWidget* SlideBar::itemAt(int index) const
{
    return items.at(index);
}

int SlideBar::indexOf(QWidget* widget) const
{
    return items.indexOf(widget);
}

QWidget* SlideBar::takeLastItem()
{
    if (items.isEmpty())
        return nullptr;
    QWidget* last = items.takeLast();
    // The widget leaves the layout but isn't deleted, and it keeps itemsWidget as its parent.
    itemsLayout->removeWidget(last);
    placeSpacer();
    itemsWidget->update();
    return last;
}

void SlideBar::clear()
{
    scrollArea->horizontalScrollBar()->setValue(0);
    // The spacer comes out first because the loop deletes every layout item it takes. Deleting an
    // item leaves its widget alive, hence the separate deleteLater.
    itemsLayout->removeItem(spacer);
    while (QLayoutItem* item = itemsLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    items.clear();
    itemsLayout->addItem(spacer, 0, 0);
    itemsWidget->update();
}

bool SlideBar::highlightOn(QWidget* widget, QColor colour)
{
    if (!items.contains(widget))
        return false;
    for (const auto& record : highlights) {
        // Only an exact repeat is refused; one widget may hold several records of different
        // colours.
        if (record.first == widget && record.second == colour)
            return false;
    }
    highlights.append(qMakePair(widget, colour));
    itemsWidget->update();
    return true;
}

bool SlideBar::highlightOff(QWidget* widget)
{
    for (int i = 0; i < highlights.size(); ++i) {
        if (highlights.at(i).first == widget) {
            // One call removes just the oldest record of the widget.
            highlights.removeAt(i);
            itemsWidget->update();
            return true;
        }
    }
    return false;
}

void SlideBar::paintEvent(QPaintEvent*)
{
    itemsWidget->update();
}

void SlideBar::btnNext_clicked()
{
    QScrollBar* bar = scrollArea->horizontalScrollBar();
    // The bar clamps the value to its range, so a step from 3 ends at 0.
    bar->setValue(bar->value() - 4);
}

void SlideBar::btnPrev_clicked()
{
    QScrollBar* bar = scrollArea->horizontalScrollBar();
    bar->setValue(bar->value() + 4);
}

void SlideBar::adjustSlideButtons()
{
    QScrollBar* bar = scrollArea->horizontalScrollBar();
    btnNext->setEnabled(bar->value() > 0);
    btnPrev->setEnabled(bar->value() < bar->maximum());
}

void SlideBar::scrollArea_HScroll_rangeChanged(int, int)
{
    adjustSlideButtons();
}

void SlideBar::scrollArea_HScroll_valueChanged(int)
{
    adjustSlideButtons();
}

// The records are kept, but no highlight is drawn.
void SlideBar::itemsWidget_paintEventHandler() {}

void SlideBar::itemsWidget_resizeEventHandler()
{
    // Runs after the resize event has returned, since the new height limits can resize this widget
    // in turn. With this as context, the call is dropped if the bar is destroyed first.
    QTimer::singleShot(1, this, &SlideBar::adjustMaximumHeight);
}

void SlideBar::adjustMaximumHeight()
{
    QLayout* own = layout();
    int left = 0, top = 0, right = 0, bottom = 0;
    own->getContentsMargins(&left, &top, &right, &bottom);
    const int s = std::max(own->spacing(), 0);
    // With spacing 6 and margins 9 and 9, base is 20; a button of 30, a row of 40 and a tallest
    // item of 38 then give 50, 60 and 58, so the height becomes 60.
    const int base = s + top + bottom - 4;
    int m = base;
    for (QWidget* w : items)
        m = std::max(m, w->height());
    const int height = std::max({base + btnNext->height(), base + itemsWidget->height(), base + m});
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Equal minimum and maximum fix the height and leave the width free.
    setMinimumHeight(height);
    setMaximumHeight(height);
}

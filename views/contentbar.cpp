/*
 * Puts widgets in a strip that scrolls sideways without visible scroll bars. The hidden horizontal
 * bar holds the only scroll state: the wheel and the two arrow buttons change its value, and its
 * range and value signals come back through scrollChanged to enable or disable the arrows.
 * ContentBar arranges strip and arrows by mode; SlideBar2 manages the widgets and keeps a
 * stretching spacer behind them.
 */
#include "views/contentbar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QScrollBar>
#include <QSpacerItem>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

SlideBar2::SlideBar2(QWidget* parent) : QScrollArea(parent)
{
    layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 2, 0);
    layout->setSpacing(1);
    container = new QWidget;
    container->setLayout(layout);
    setWidget(container);
    setWidgetResizable(true);
    // Hidden bars still keep their range and value, and the arrows and the wheel work through
    // them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The range counts as well as the value: adding widgets or resizing can make an arrow useful
    // without any scrolling.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &SlideBar2::scrollChanged);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &SlideBar2::scrollChanged);
}

void SlideBar2::addWidget(QWidget* w)
{
    // The trailing spacer keeps the widgets packed at the start of the strip.
    if (layout->count() > 0)
        delete layout->takeAt(layout->count() - 1);
    layout->addWidget(w, 0);
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::MinimumExpanding, QSizePolicy::Preferred));
    widgets.append(w);
    // minimumSizeHint depends on the widgets, so the surrounding layout has to ask again.
    updateGeometry();
}

void SlideBar2::clear()
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    widgets.clear();
    horizontalScrollBar()->setValue(0);
    updateGeometry();
}

void SlideBar2::wheelEvent(QWheelEvent* event)
{
    QAbstractScrollArea::wheelEvent(event);
    QScrollBar* bar = horizontalScrollBar();
    // A usual wheel notch is 120, so it moves the strip by 60 pixels; setValue keeps the result
    // within the range.
    bar->setValue(bar->value() + event->angleDelta().y() / 2);
}

QSize SlideBar2::minimumSizeHint() const
{
    // The tallest widget decides, with 16 as the floor. Widgets of 22 and 25 give 25 + 4 = 29 when
    // the container has no margins of its own; the width stays 20, so the bar can shrink and
    // scroll.
    int h = 16;
    for (QWidget* w : widgets)
        h = std::max(h, w->minimumSizeHint().height());
    h += container->height() - container->contentsRect().height();
    return QSize(20, h + 4);
}

ContentBar::ContentBar(QWidget* parent, int mode) : QWidget(parent), layoutMode(mode)
{
    slideBar = new SlideBar2(nullptr);

    auto makeButton = [](const char* icon) {
        auto* b = new QToolButton;
        // A held button repeats its click every 10 ms, and each click moves 6 pixels, so the strip
        // glides.
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(10);
        b->setAutoRepeatInterval(10);
        b->setIcon(QIcon(QString::fromLatin1(icon)));
        b->setFixedWidth(16);
        return b;
    };
    nextButton = makeButton(":/Velmora/Resources/rightarrow.png");
    connect(nextButton, &QToolButton::clicked, this, &ContentBar::btnNext_clicked);
    prevButton = makeButton(":/Velmora/Resources/leftarrow.png");
    connect(prevButton, &QToolButton::clicked, this, &ContentBar::btnPrev_clicked);

    auto* box = new QHBoxLayout;
    box->setContentsMargins(2, 2, 2, 2);
    box->setSpacing(2);
    // Mode 1 puts the strip between the arrows, mode 2 both arrows before it and mode 3 both after
    // it.
    switch (layoutMode) {
    case 1:
        box->addWidget(nextButton, 0);
        box->addWidget(slideBar, 0);
        box->addWidget(prevButton, 0);
        break;
    case 2:
        box->addWidget(nextButton, 0);
        box->addWidget(prevButton, 0);
        box->addWidget(slideBar, 0);
        break;
    case 3:
        box->addWidget(slideBar, 0);
        box->addWidget(nextButton, 0);
        box->addWidget(prevButton, 0);
        break;
    default:
        // An unknown mode leaves the bar empty; the children still need an owner.
        slideBar->setParent(this);
        nextButton->setParent(this);
        prevButton->setParent(this);
        slideBar->hide();
        nextButton->hide();
        prevButton->hide();
        break;
    }
    // Installing the layout makes this widget the parent of the strip and the arrows, which were
    // created without one.
    setLayout(box);

    connect(slideBar, &SlideBar2::scrollChanged, this, &ContentBar::adjustSlideButtons);
    // Sets the first state, as no scroll signal may have come yet.
    adjustSlideButtons();
}

// Next lowers the value and so moves towards the strip's start; adjustSlideButtons enables it by
// the same direction.
void ContentBar::btnNext_clicked()
{
    QScrollBar* bar = slideBar->horizontalScrollBar();
    bar->setValue(bar->value() - 6);
}

void ContentBar::btnPrev_clicked()
{
    QScrollBar* bar = slideBar->horizontalScrollBar();
    bar->setValue(bar->value() + 6);
}

void ContentBar::adjustSlideButtons()
{
    // A strip that fits has value and maximum 0, so both arrows are disabled.
    QScrollBar* bar = slideBar->horizontalScrollBar();
    nextButton->setEnabled(bar->value() > 0);
    prevButton->setEnabled(bar->value() < bar->maximum());
}

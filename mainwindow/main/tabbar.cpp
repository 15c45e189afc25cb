#include "mainwindow/main/tabbar.h"

#include <QWheelEvent>

TabBar::TabBar(QWidget* parent) : QTabBar(parent) {}

void TabBar::wheelEvent(QWheelEvent* event)
{
    // Accepted even when nothing moves: the application offers an ignored wheel
    // event to the parent, and the wheel must never scroll it.
    event->accept();
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta == 0)
        return;
    const int step = delta > 0 ? 1 : -1;
    const int next = currentIndex() - step;
    if (next >= 0 && next < count())
        setCurrentIndex(next);
}

MyTabBarStyle::MyTabBarStyle(QStyle* style) : ProxyStyle(style) {}

int MyTabBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == QStyle::PM_TabBar_ScrollButtonOverlap)
        return 0;
    return ProxyStyle::pixelMetric(metric, option, widget);
}

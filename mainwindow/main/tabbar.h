#pragma once
// Tab bar pieces of the main window's tab widget: a bar that moves between
// tabs with the wheel, and a style whose scroll buttons never overlap the tabs.
#include "widgets/proxystyle.h"

#include <QTabBar>

class TabBar : public QTabBar {
public:
    explicit TabBar(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class MyTabBarStyle : public ProxyStyle {
public:
    explicit MyTabBarStyle(QStyle* style);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

/*
 * Adds fixed tabs, consent to closing and text colours to QTabWidget. The close buttons,
 * closeCurrentTab() and the browser's closeAll signal all lead to closeTab(), which checks
 * fixedTabs and asks through tabClosing; a direct removeTab() skips both checks. tabInserted() and
 * tabRemoved() turn Qt's hooks into signals.
 */
#include "mainwindow/main/customtabwidget.h"

#include "mainwindow/main/opentabsbrowser.h"
#include "mainwindow/main/tabbar.h"

#include <QApplication>
#include <QImage>
#include <QMetaMethod>
#include <QPainter>
#include <QStyleOption>

CustomTabWidget::CustomTabWidget(QWidget* parent) : QTabWidget(parent)
{
    auto* bar = new TabBar();
    // setStyle does not take ownership: the bar owns its style and the style
    // leaves the application's style alone.
    auto* style = new MyTabBarStyle(QApplication::style());
    style->setParent(bar);
    bar->setStyle(style);
    // The bar is replaced before any tab exists and before tabBar() is used below, so the menu
    // policy and its connection reach this bar.
    setTabBar(bar);
    // The first close button drawn looks its icon up in the icon theme (files
    // on disk, slow on a busy one): drawn once here, as the window is made,
    // not when the first result tab paints.
    QImage scratch(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    QStyleOption button;
    button.rect = scratch.rect();
    style->drawPrimitive(QStyle::PE_IndicatorTabClose, &button, &painter, bar);

    // The browser follows tabAdded/tabClosed itself.
    tabsBrowser = new OpenTabsBrowser(this);
    connect(tabsBrowser, &OpenTabsBrowser::closeAll, this, &CustomTabWidget::closeAllTabs);
    setCornerWidget(tabsBrowser, Qt::TopRightCorner);
    tabsBrowser->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    connect(this, &QTabWidget::tabCloseRequested, this, &CustomTabWidget::closeTab);
    connect(this, &QTabWidget::currentChanged, this, &CustomTabWidget::adjustToSelectionChange);

    tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabBar(), &QWidget::customContextMenuRequested, this, &CustomTabWidget::on_customContextMenuRequested);
}

CustomTabWidget::~CustomTabWidget() = default;

void CustomTabWidget::setTabButtonsEnabled(QWidget* page, bool enabled)
{
    const int index = indexOf(page);
    if (index < 0)
        return;
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        if (QWidget* button = tabBar()->tabButton(index, side))
            button->setEnabled(enabled);
    }
}

void CustomTabWidget::fixTab(QWidget* page)
{
    // Fixing is not counted: after two fixTab() calls one unfixTab() makes the page closable
    // again.
    if (fixedTabs.contains(page))
        return;
    fixedTabs.append(page);
    setTabButtonsEnabled(page, false);
}

void CustomTabWidget::unfixTab(QWidget* page)
{
    if (!fixedTabs.contains(page))
        return;
    fixedTabs.removeAll(page);
    setTabButtonsEnabled(page, true);
}

void CustomTabWidget::closeTab(int index)
{
    if (index == -1)
        return;
    QWidget* page = widget(index);
    if (!page || fixedTabs.contains(page))
        return;
    // A bool signal without receivers returns false, which would read as a refusal, so the
    // connection is tested first.
    if (isSignalConnected(QMetaMethod::fromSignal(&CustomTabWidget::tabClosing)) && !emit tabClosing(index))
        return;
    removeTab(index); // tabRemoved() reports the removal
    // removeTab() leaves the page alive. Its deletion waits for the event loop, because the close
    // may have been started from the page's own code.
    page->deleteLater();
    emit tabClosed(index);
}

void CustomTabWidget::closeCurrentTab()
{
    closeTab(currentIndex());
}

void CustomTabWidget::closeAllTabs()
{
    // Runs downwards, since a removal shifts only the tabs after it: with four tabs and tab 0
    // fixed, 3, 2 and 1 are tried and 0 stays.
    for (int index = count() - 1; index >= 0; --index)
        closeTab(index);
}

void CustomTabWidget::adjustToSelectionChange()
{
    adjustTabTextColors();
}

void CustomTabWidget::adjustTabTextColors()
{
    const int current = currentIndex();
    QTabBar* bar = tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (i != current)
            bar->setTabTextColor(i, tabTextColor);
    }
    if (current >= 0)
        bar->setTabTextColor(current, currentTabTextColor);
}

void CustomTabWidget::on_customContextMenuRequested(QPoint pos)
{
    const int index = tabBar()->tabAt(pos);
    if (index >= 0)
        setCurrentIndex(index);
}

void CustomTabWidget::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    emit tabAdded(index);
    // A tab added behind the current one need not change the current index, so its grey is set
    // here rather than left to currentChanged.
    adjustTabTextColors();
}

void CustomTabWidget::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    emit tabClosed(index);
}

/*
 * Keeps a button's caption and drop-down menu in step with a tab widget. The tab widget's signals,
 * the button's show event and the menu's aboutToShow all lead to updateTabBrowser, which rebuilds
 * both from the current tabs. Each tab entry carries its index as data, which activateTab_toggled
 * reads back from the sending action; closing all tabs is left to whoever listens to closeAll.
 */
#include "mainwindow/main/opentabsbrowser.h"

#include "core/digits.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

OpenTabsBrowser::OpenTabsBrowser(QTabWidget* tabWidget) : QPushButton(tabWidget), tabWidget(tabWidget)
{
    // By name: the signals belong to the custom tab widget; a plain one has none.
    if (tabWidget->metaObject()->indexOfSignal("tabClosed(int)") >= 0)
        connect(tabWidget, SIGNAL(tabClosed(int)), this, SLOT(on_tabWidget_tabsChanged(int)), Qt::UniqueConnection);
    if (tabWidget->metaObject()->indexOfSignal("tabAdded(int)") >= 0)
        connect(tabWidget, SIGNAL(tabAdded(int)), this, SLOT(on_tabWidget_tabsChanged(int)), Qt::UniqueConnection);
}

QSize OpenTabsBrowser::sizeHint() const
{
    QSize hint = QPushButton::sizeHint();
    hint.setHeight(qMax(hint.height(), tabWidget->tabBar()->height()));
    return hint;
}

void OpenTabsBrowser::activateTab_toggled()
{
    auto* action = qobject_cast<QAction*>(sender());
    // Null unless an action's signal made the call, since sender() is set only then.
    if (!action)
        return;
    const int index = action->data().toInt();
    if (index == -1)
        emit closeAll();
    else
        tabWidget->setCurrentIndex(index);
}

void OpenTabsBrowser::on_tabWidget_tabsChanged(int)
{
    updateTabBrowser();
}

void OpenTabsBrowser::updateTabBrowser()
{
    if (menu) {
        // The old actions belong to the menu, so clear() deletes them as well.
        menu->clear();
    } else {
        menu = new QMenu(this);
        // A renamed or moved tab need not send either signal, so titles and indexes are refreshed
        // right before the user can pick one.
        connect(menu, &QMenu::aboutToShow, this, &OpenTabsBrowser::updateTabBrowser);
        setMenu(menu);
    }

    const int tabs = tabWidget->count();
    for (int i = 0; i < tabs; ++i) {
        auto* action = new QAction(tabWidget->tabText(i), menu);
        action->setData(i);
        connect(action, &QAction::triggered, this, &OpenTabsBrowser::activateTab_toggled);
        menu->addAction(action);
    }
    menu->addSeparator();
    auto* closeAllAction = new QAction(QStringLiteral("إغلاق الكل"), menu);
    closeAllAction->setData(-1);
    closeAllAction->setEnabled(tabs != 1);
    connect(closeAllAction, &QAction::triggered, this, &OpenTabsBrowser::closeAll);
    menu->addAction(closeAllAction);

    QString caption = QString::number(tabs);
    localizeDigits(caption);
    setText(caption);
}

void OpenTabsBrowser::showEvent(QShowEvent* event)
{
    QPushButton::showEvent(event);
    updateTabBrowser();
}

#pragma once
// The main window's tab widget: fixed tabs that cannot be closed, closing only
// with the owner's consent, the current tab's text in dark red, and a corner
// button that lists the open tabs.
#include <QColor>
#include <QList>
#include <QTabWidget>

class OpenTabsBrowser;

class CustomTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit CustomTabWidget(QWidget* parent = nullptr);
    ~CustomTabWidget() override;

    void fixTab(QWidget* page);
    void unfixTab(QWidget* page);
    bool isFixed(QWidget* page) const { return fixedTabs.contains(page); }

    OpenTabsBrowser* getTabsBrowser() const { return tabsBrowser; }
    QColor getCurrentTabTextColor() const { return currentTabTextColor; }
    QColor getTabTextColor() const { return tabTextColor; }

signals:
    // Asked before a tab closes; it closes only on true. With nobody connected
    // the tab closes.
    bool tabClosing(int index);
    void tabClosed(int index);
    void tabAdded(int index);

public slots:
    void closeCurrentTab();
    void closeTab(int index);
    void closeAllTabs();

private slots:
    void adjustToSelectionChange();
    void adjustTabTextColors();
    void on_customContextMenuRequested(QPoint pos);

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    void setTabButtonsEnabled(QWidget* page, bool enabled);

    OpenTabsBrowser* tabsBrowser = nullptr;
    QColor currentTabTextColor = Qt::darkRed;
    QColor tabTextColor = QColor(125, 125, 125);
    QList<QWidget*> fixedTabs;
};

#pragma once
// The corner button of the main tab widget: shows how many tabs are open and
// drops down a menu with one entry per tab and one that closes them all.
#include <QPushButton>

class QMenu;
class QTabWidget;

class OpenTabsBrowser : public QPushButton {
    Q_OBJECT
public:
    // The tab widget is both the button's parent and the widget it lists.
    explicit OpenTabsBrowser(QTabWidget* tabWidget);

    QSize sizeHint() const override;
    QMenu* tabsMenu() const { return menu; }

signals:
    void closeAll();

public slots:
    void activateTab_toggled();
    void on_tabWidget_tabsChanged(int);
    void updateTabBrowser();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* tabWidget;
    QMenu* menu = nullptr;
};

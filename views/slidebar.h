#pragma once
// A horizontal row of item widgets in a scroll area without bars, with next and
// back buttons that slide it while held, and per-item highlight records.
#include <QColor>
#include <QList>
#include <QPair>
#include <QWidget>

class DraggableScrollArea;
class ItemsWidget;
class QGridLayout;
class QPushButton;
class QSpacerItem;

class SlideBar : public QWidget {
    Q_OBJECT
public:
    explicit SlideBar(QWidget* parent = nullptr);
    ~SlideBar() override;

    void addItem(QWidget* widget);
    void addItems(const QList<QWidget*>& widgets);
    int count() const;
    QWidget* itemAt(int index) const;
    int indexOf(QWidget* widget) const;
    QWidget* takeLastItem();
    void clear();

    // For the checks: the parts and the stored records.
    QPushButton* nextButton() const { return btnNext; }
    QPushButton* backButton() const { return btnPrev; }
    DraggableScrollArea* area() const { return scrollArea; }
    QGridLayout* layoutOfItems() const { return itemsLayout; }
    QList<QPair<QWidget*, QColor>> highlightRecords() const { return highlights; }

public slots:
    bool highlightOn(QWidget* widget, QColor colour);
    bool highlightOff(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void btnNext_clicked();
    void btnPrev_clicked();
    void adjustSlideButtons();
    void scrollArea_HScroll_rangeChanged(int min, int max);
    void scrollArea_HScroll_valueChanged(int value);
    void itemsWidget_paintEventHandler();
    void itemsWidget_resizeEventHandler();
    void adjustMaximumHeight();

private:
    void placeSpacer();

    ItemsWidget* itemsWidget;
    QGridLayout* itemsLayout;
    DraggableScrollArea* scrollArea;
    QPushButton* btnPrev;
    QPushButton* btnNext;
    QList<QWidget*> items;
    QList<QPair<QWidget*, QColor>> highlights;
    QSpacerItem* spacer;
};

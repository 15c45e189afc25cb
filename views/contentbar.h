#pragma once
// A horizontal strip of widgets that slides under two arrow buttons when it is
// wider than its place (the reading pane's position bar and index bar).
#include <QList>
#include <QScrollArea>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

class SlideBar2 : public QScrollArea {
    Q_OBJECT
public:
    explicit SlideBar2(QWidget* parent = nullptr);

    void addWidget(QWidget* w);
    void clear();
    QList<QWidget*> slideWidgets() const { return widgets; }
    QHBoxLayout* stripLayout() const { return layout; }

    QSize minimumSizeHint() const override;

signals:
    void scrollChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QHBoxLayout* layout;
    QWidget* container;
    QList<QWidget*> widgets;
};

class ContentBar : public QWidget {
    Q_OBJECT
public:
    explicit ContentBar(QWidget* parent = nullptr, int layoutMode = 3);

    SlideBar2* slideBar;
    QToolButton* prevButton;
    QToolButton* nextButton;

    int mode() const { return layoutMode; }

private slots:
    void btnPrev_clicked();
    void btnNext_clicked();
    void adjustSlideButtons();

private:
    int layoutMode;
};

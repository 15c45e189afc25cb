#pragma once
// Small labels and bars of the reading pane and the start-up window.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QWidget>

// Asks the layout for a fixed width whatever its text.
class FixedSizeLabel : public QLabel {
public:
    explicit FixedSizeLabel(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    int fixedWidth = 3;
};

// A label whose rectangles act as links; a release elsewhere is areaClicked().
class HotAreaLabel : public QLabel {
    Q_OBJECT
public:
    explicit HotAreaLabel(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    int addHotArea(const QRect& rect, const QString& link);

signals:
    void areaClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Area {
        QRect rect;
        QString link;
    };
    QMap<int, Area> areas;
    int nextAreaId = 1;
};

// A progress bar with a haloed text centred over it.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    void setOverlayText(const QString& text);
    QString getOverlayText() const { return overlayText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString overlayText;
    QImage halo; // the text's halo, painted for haloText in haloFont
    QString haloText;
    QFont haloFont;
};

class HotspotLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class ItemsWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void paintEventHandle();
    void resizeEventHandle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// A push button that, when highlighted, veils and outlines itself in a colour.
class Button : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted; }
    void setHighlightColor(const QColor& c);
    QColor highlightColor() const { return colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool highlighted = false;
    QColor colour = Qt::blue;
};

#pragma once
// A flat toggle button painted in a colour of the caller's choice: white when
// idle, tinted when hovered, shaded with a double frame when checked or held.
#include "widgets/hoverpress.h"

#include <QColor>
#include <QPushButton>
#include <QVariant>

class ColoredPushButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor foreColor READ foreColor WRITE setForeColor DESIGNABLE true SCRIPTABLE true STORED true)
public:
    explicit ColoredPushButton(const QString& text, QWidget* parent = nullptr);
    explicit ColoredPushButton(QWidget* parent = nullptr);

    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor& colour);
    // Kept for callers; the text is always painted black.
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& colour);

    // A tag for the owner (the reading pane keeps the index-kind position here).
    QVariant data;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void init();

    QColor m_backColor = Qt::lightGray;
    QColor m_foreColor = Qt::black;
    HoverPress state{this};
};

/*
 * Turns a QLabel into a link-like control. The mouse and hover handlers let QLabel act first and
 * then feed the HoverPress state, which tells when a release counts as a click and whether
 * paintEvent() adds the hover frame.
 */
#include "widgets/clickablelabel.h"

#include <QPainter>

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent, Qt::WindowFlags f) : QLabel(text, parent, f)
{
    setCursor(Qt::PointingHandCursor);
}

ClickableLabel::ClickableLabel(QWidget* parent, Qt::WindowFlags f) : QLabel(parent, f)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickableLabel::setTextColor(const QColor& colour)
{
    QPalette p = palette();
    // Set for all colour groups, so a disabled or inactive label shows this colour too.
    p.setBrush(QPalette::All, QPalette::WindowText, QBrush(colour));
    setPalette(p);
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    state.press(event, Qt::AllButtons);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (state.release(event)) {
        emit clicked();
        // This still uses the label after the first signal's slots have run, so a slot must not
        // delete it directly.
        emit clicked(this);
    }
}

void ClickableLabel::enterEvent(QEvent* event)
{
    QLabel::enterEvent(event);
    state.enter();
}

void ClickableLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    state.leave();
}

void ClickableLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!state.hovered())
        return;
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setPen(QColor(Qt::lightGray));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, w - 1, h - 1));
    // Painted over the finished text, hence the low alpha of 20 out of 255.
    painter.fillRect(QRect(1, 1, w - 3, h - 3), QColor(50, 110, 150, 20));
}

void ClickableLabel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}

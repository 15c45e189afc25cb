/*
 * Paints a push button by itself while QPushButton still handles clicking and toggling. The mouse
 * and hover handlers pass each event to the base class and then to the HoverPress state, which
 * paintEvent() reads together with isChecked().
 */
#include "widgets/coloredpushbutton.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Works on a copy, so the button's stored colour keeps its own alpha.
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}
} // namespace

ColoredPushButton::ColoredPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    init();
}

ColoredPushButton::ColoredPushButton(QWidget* parent) : QPushButton(parent)
{
    init();
}

void ColoredPushButton::init()
{
    setAttribute(Qt::WA_MouseTracking);
    setStyleSheet(QStringLiteral("color:black;background-color:white;"));
}

void ColoredPushButton::setBackColor(const QColor& colour)
{
    m_backColor = colour;
    update();
}

void ColoredPushButton::setForeColor(const QColor& colour)
{
    m_foreColor = colour;
    update();
}

void ColoredPushButton::mousePressEvent(QMouseEvent* event)
{
    QPushButton::mousePressEvent(event);
    state.press(event);
}

void ColoredPushButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    // The result is not needed, since clicked() comes from QPushButton.
    state.release(event, Qt::LeftButton);
}

void ColoredPushButton::enterEvent(QEvent* event)
{
    QPushButton::enterEvent(event);
    state.enter();
}

void ColoredPushButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    state.leave();
}

void ColoredPushButton::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    const QRect r(0, 0, w, h);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The layers go from back to front. The tints are translucent, so a button both checked and
    // hovered shows the two together.
    painter.fillRect(r, Qt::white);
    if (isChecked())
        painter.fillRect(r, withAlpha(m_backColor, 25));
    if (state.hovered()) {
        QLinearGradient gradient(w / 2, 0, w / 2, h - 1);
        gradient.setColorAt(0, withAlpha(m_backColor, 50));
        gradient.setColorAt(1, withAlpha(m_backColor, 10));
        painter.fillRect(r, gradient);
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(Qt::black));
    painter.drawRect(r);
    if (state.pressed() || isChecked()) {
        painter.setPen(QColor(Qt::black));
        painter.drawRect(r.adjusted(1, 1, -1, -1));
        painter.setPen(withAlpha(m_backColor, state.hovered() ? 150 : 75));
        painter.drawRect(r.adjusted(2, 2, -2, -2));
    }

    painter.setPen(QColor(Qt::black));
    // Without Qt::TextShowMnemonic an ampersand in the text is drawn as it stands.
    painter.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, text());

    // Drawn last, so the grey veil dulls the text and frames as well.
    if (!isEnabled())
        painter.fillRect(r, QColor(100, 100, 100, 50));
}

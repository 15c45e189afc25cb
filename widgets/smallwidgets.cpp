/*
 * Implements small widgets that add one behaviour each to a Qt base class: fixed width hints,
 * clickable rectangles, overlay text, extra signals or a highlight. The painting overrides let the
 * base class draw first and then add to the result.
 */
#include "widgets/smallwidgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

FixedSizeLabel::FixedSizeLabel(QWidget* parent) : QLabel(parent) {}

QSize FixedSizeLabel::sizeHint() const
{
    return QSize(fixedWidth, QLabel::sizeHint().height());
}

QSize FixedSizeLabel::minimumSizeHint() const
{
    // minimumSize() is the explicitly set minimum, so the height is 0 unless somebody has set one.
    return QSize(fixedWidth, minimumSize().height());
}

HotAreaLabel::HotAreaLabel(QWidget* parent, Qt::WindowFlags f) : QLabel(parent, f)
{
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change on plain hovering.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
}

int HotAreaLabel::addHotArea(const QRect& rect, const QString& link)
{
    const int id = nextAreaId++;
    areas.insert(id, Area{rect, link});
    return id;
}

void HotAreaLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // QMap iterates in ascending id order, so the first area added wins.
    for (auto it = areas.cbegin(); it != areas.cend(); ++it) {
        // Exactly one signal is sent per release: the link of the first area hit, or areaClicked()
        // when none is.
        if (it->rect.contains(event->pos())) {
            emit linkActivated(it->link);
            return;
        }
    }
    emit areaClicked();
}

void HotAreaLabel::mouseMoveEvent(QMouseEvent* event)
{
    for (const Area& a : areas) {
        if (a.rect.contains(event->pos())) {
            setCursor(Qt::PointingHandCursor);
            return;
        }
    }
    setCursor(Qt::ArrowCursor);
}

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {}

void ProgressBar::setOverlayText(const QString& text)
{
    overlayText = text;
}

void ProgressBar::paintEvent(QPaintEvent* event)
{
    QProgressBar::paintEvent(event);
    if (overlayText.isEmpty())
        return;
    QPainter p(this);
    const QFontMetrics fm = p.fontMetrics();
    const int tw = fm.horizontalAdvance(overlayText);
    // Centres the text: a width of 200 and a text of 50 give x = 75. For y, the baseline, a height
    // of 20 and an ascent of 12 give 10 + 6 - 2 = 14.
    const int x = int(0.5 * width() - 0.5 * tw);
    const int y = int(0.5 * height() + 0.5 * fm.ascent() - 2);
    // The halo, a wide antialiased stroke of the text's outline, takes some
    // milliseconds to paint, and the start-up window repaints the bar at each
    // of its steps: it is painted once into an image, kept until the text,
    // the size or the font change.
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels to stay sharp: 200 by 20 at ratio 1.5 becomes 300 by 30.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (halo.size() != pixels || haloText != overlayText || haloFont != font()) {
        halo = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before painting, so that the path can use the same logical coordinates as the
        // widget.
        halo.setDevicePixelRatio(ratio);
        halo.fill(Qt::transparent);
        QPainterPath path;
        path.addText(x, y, p.font(), overlayText);
        QPainter h(&halo);
        h.setRenderHint(QPainter::Antialiasing);
        // The stroke is centred on the outline, so about 2.5 of its 5 units show outside the
        // letters.
        h.strokePath(path, QPen(QBrush(QColor(255, 255, 255, 220)), 5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        haloText = overlayText;
        haloFont = font();
    }
    // The halo goes under the text; the reverse order would wash the letters out.
    p.drawImage(0, 0, halo);
    p.setPen(QColor(0, 0, 0));
    p.drawText(x, y, overlayText);
}

void HotspotLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    emit clicked();
}

void ItemsWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Emitted inside the paint event, so a directly connected receiver can still paint on the
    // widget, over its background.
    emit paintEventHandle();
}

void ItemsWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resizeEventHandle();
}

void Button::setHighlighted(bool on)
{
    highlighted = on;
    update();
}

void Button::setHighlightColor(const QColor& c)
{
    colour = c;
    update();
}

void Button::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!highlighted)
        return;
    QPainter p(this);
    QColor veil = colour;
    // An alpha of 40 out of 255 keeps the button's label readable through the veil.
    veil.setAlpha(40);
    p.fillRect(rect(), veil);
    p.setPen(colour);
    // drawRect with a one-pixel pen reaches one pixel past the given size; for an 80 by 24 button,
    // 79 by 23 keeps the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

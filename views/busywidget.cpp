/*
 * Draws a ring of fading spokes that seems to turn. A timer advances the step counter and repaints
 * at once, and paintEvent derives the strength of each spoke from its distance to that step. The
 * circular mask is rebuilt on each resize, so the widget shows nothing outside the ring's circle.
 */
#include "views/busywidget.h"

#include <QPainter>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <cmath>

BusyWidget::BusyWidget(QWidget* parent) : QWidget(parent, Qt::SplashScreen)
{
    // The size is set before the move because the centring uses it: in a parent of 600 by 400 the
    // corner goes to 250, 150.
    resize(100, 100);
    if (parent)
        move(parent->width() / 2 - width() / 2, parent->height() / 2 - height() / 2);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &BusyWidget::AnimTimerTimeout);
    m_timer->start(66);
}

BusyWidget::~BusyWidget() = default;

void BusyWidget::AnimTimerTimeout()
{
    ++m_step;
    // The counter runs through 0 to 12, so a full cycle takes 13 ticks of 66 ms, about 0.86 s.
    if (m_step > m_lastStep)
        m_step = 0;
    repaint();
}

void BusyWidget::updateWindow()
{
    repaint();
}

void BusyWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int d = std::min(width(), height());
    setMask(QRegion(width() / 2 - d / 2, height() / 2 - d / 2, d, d, QRegion::Ellipse));
}

void BusyWidget::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
}

void BusyWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int d = std::min(width(), height());
    const int r = (d - 5) / 2;
    // In a 100 by 100 widget r is 47, the centre 49, 49, and the spokes run from radius 21 to 43.
    const int cx = r - d / 2 + width() / 2 + 2;
    const int cy = r - d / 2 + height() / 2 + 2;
    const int outer = r - 4;
    const int inner = (r - 4) / 2;
    const int n = 360 / m_angleStep;
    // With 12 spokes this is 255 / 10 = 25. The angle step must leave more than two spokes, or
    // this divides by zero.
    const int alphaStep = 255 / (n - 2);
    int k = 0;
    // The 360-degree spoke repeats the first one; at step 0 it paints it opaque.
    for (int a = 0; a <= 360; a += m_angleStep, ++k) {
        const double rad = a * 3.1415927 / 180;
        const double c = std::cos(rad);
        const double s = std::sin(rad);
        // At step 3 spoke 3 gets 0 and is invisible, spoke 4 gets 25, and spoke 2 wraps from -1 to
        // 11, giving 275, cut to 255. The gap thus moves on with the step, followed by the
        // strongest spoke.
        int q = k - m_step;
        if (q < 0)
            q += n;
        int alpha = q * alphaStep;
        if (alpha <= 0)
            alpha = 0;
        else if (alpha > 255)
            alpha = 255;
        QColor colour(Qt::darkGray);
        colour.setAlpha(alpha);
        p.setPen(QPen(colour, m_penWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        p.drawLine(cx + int(inner * c), cy + int(inner * s), cx + int(outer * c), cy + int(outer * s));
    }
}

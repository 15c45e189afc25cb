/*
 * Passes each style request to the wrapped style with its arguments unchanged and returns that
 * style's answer. The wrapped pointer is the only state and is used without a check, so it must be
 * non-null and outlive the calls made here. A subclass overrides the one method it wants to change
 * and can call the version here for the remaining cases.
 */
#include "widgets/proxystyle.h"

// In the initializer the outer name is the member and the inner one the parameter.
ProxyStyle::ProxyStyle(QStyle* style) : style(style) {}

// Leaves the wrapped style alive; whoever created it remains responsible for it.
ProxyStyle::~ProxyStyle() = default;

// The wrapped style may set attributes or install event filters on the widget, so an override that
// skips this call can lose effects such as hover drawing.
void ProxyStyle::polish(QWidget* widget)
{
    style->polish(widget);
}
// Goes to the same style that polished the widget, so that it can undo its own changes.
void ProxyStyle::unpolish(QWidget* widget)
{
    style->unpolish(widget);
}
void ProxyStyle::polish(QApplication* application)
{
    style->polish(application);
}
void ProxyStyle::unpolish(QApplication* application)
{
    style->unpolish(application);
}
// The palette is taken by reference, so the wrapped style's edits reach the caller directly.
void ProxyStyle::polish(QPalette& palette)
{
    style->polish(palette);
}

QRect ProxyStyle::itemTextRect(const QFontMetrics& fm, const QRect& r, int flags, bool enabled,
                               const QString& text) const
{
    return style->itemTextRect(fm, r, flags, enabled, text);
}

QRect ProxyStyle::itemPixmapRect(const QRect& r, int flags, const QPixmap& pixmap) const
{
    return style->itemPixmapRect(r, flags, pixmap);
}

void ProxyStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                              const QString& text, QPalette::ColorRole textRole) const
{
    style->drawItemText(painter, rect, flags, pal, enabled, text, textRole);
}

void ProxyStyle::drawItemPixmap(QPainter* painter, const QRect& rect, int alignment, const QPixmap& pixmap) const
{
    style->drawItemPixmap(painter, rect, alignment, pixmap);
}

QPalette ProxyStyle::standardPalette() const
{
    return style->standardPalette();
}

// The wrapped style draws with its own metrics and rectangles: its inner calls do not come back
// through this object unless it has been given a proxy.
void ProxyStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    style->drawPrimitive(pe, opt, p, w);
}

void ProxyStyle::drawControl(ControlElement element, const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    style->drawControl(element, opt, p, w);
}

QRect ProxyStyle::subElementRect(SubElement subElement, const QStyleOption* option, const QWidget* widget) const
{
    return style->subElementRect(subElement, option, widget);
}

void ProxyStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                                    const QWidget* widget) const
{
    style->drawComplexControl(cc, opt, p, widget);
}

// Drawing, hit testing and sub-control rectangles must agree on geometry; a subclass that moves a
// sub-control in one has to consider the other two.
QStyle::SubControl ProxyStyle::hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt,
                                                     const QPoint& pt, const QWidget* widget) const
{
    return style->hitTestComplexControl(cc, opt, pt, widget);
}

QRect ProxyStyle::subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                                 const QWidget* widget) const
{
    return style->subControlRect(cc, opt, sc, widget);
}

int ProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    return style->pixelMetric(metric, option, widget);
}

QSize ProxyStyle::sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& contentsSize,
                                   const QWidget* w) const
{
    return style->sizeFromContents(ct, opt, contentsSize, w);
}

// returnData is handed on as well, because some hints, such as masks, deliver their result through
// it rather than through the integer.
int ProxyStyle::styleHint(StyleHint stylehint, const QStyleOption* opt, const QWidget* widget,
                          QStyleHintReturn* returnData) const
{
    return style->styleHint(stylehint, opt, widget, returnData);
}

QPixmap ProxyStyle::standardPixmap(StandardPixmap standardPixmap, const QStyleOption* opt, const QWidget* widget) const
{
    return style->standardPixmap(standardPixmap, opt, widget);
}

QIcon ProxyStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    return style->standardIcon(standardIcon, option, widget);
}

QPixmap ProxyStyle::generatedIconPixmap(QIcon::Mode iconMode, const QPixmap& pixmap, const QStyleOption* opt) const
{
    return style->generatedIconPixmap(iconMode, pixmap, opt);
}

// Layouts ask for this only when the layout spacing from pixelMetric is negative, so a subclass
// that returns a fixed spacing there bypasses it.
int ProxyStyle::layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                              Qt::Orientation orientation, const QStyleOption* option, const QWidget* widget) const
{
    return style->layoutSpacing(control1, control2, orientation, option, widget);
}

/*
 * Declares a style whose overrides each have a forwarding body, giving subclasses a complete base
 * on top of an existing style. Callers use it as a QStyle, and a virtual call lands in the
 * subclass if it overrides the method, otherwise in the forwarder and then in the wrapped style.
 */
#pragma once
// A style that forwards every call to a style it wraps, so a subclass can change
// one answer. The wrapped style is not owned.
#include <QStyle>

class ProxyStyle : public QStyle {
public:
    // Stores the pointer only: it neither copies the style nor becomes its parent.
    explicit ProxyStyle(QStyle* style);
    ~ProxyStyle() override;

    // The polish and unpolish overloads are declared together because overriding one name hides
    // its other overloads. A subclass that overrides just one needs a using declaration if the
    // rest are to be called through its own type.
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    void polish(QApplication* application) override;
    void unpolish(QApplication* application) override;
    void polish(QPalette& palette) override;
    QRect itemTextRect(const QFontMetrics& fm, const QRect& r, int flags, bool enabled,
                       const QString& text) const override;
    QRect itemPixmapRect(const QRect& r, int flags, const QPixmap& pixmap) const override;
    // Default arguments follow the static type of the caller, not the override, so those here
    // should stay equal to the ones in QStyle.
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    void drawItemPixmap(QPainter* painter, const QRect& rect, int alignment, const QPixmap& pixmap) const override;
    QPalette standardPalette() const override;
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* opt, QPainter* p,
                     const QWidget* w = nullptr) const override;
    QRect subElementRect(SubElement subElement, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, const QPoint& pt,
                                     const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* widget = nullptr) const override;
    // An override here changes what outside callers are told, but not the sizes the wrapped style
    // uses while drawing, since that style asks itself.
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& contentsSize,
                           const QWidget* w = nullptr) const override;
    int styleHint(StyleHint stylehint, const QStyleOption* opt = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap standardPixmap, const QStyleOption* opt = nullptr,
                           const QWidget* widget = nullptr) const override;
    // Separate from standardPixmap: replacing a standard image for all callers takes an override
    // of both.
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    QPixmap generatedIconPixmap(QIcon::Mode iconMode, const QPixmap& pixmap, const QStyleOption* opt) const override;
    int layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2, Qt::Orientation orientation,
                      const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;

protected:
    // Protected so that a subclass can ask the wrapped style directly. It hides nothing in QStyle
    // but shares its name with QWidget::style(), which is a different thing.
    QStyle* style;
};

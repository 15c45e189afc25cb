#pragma once
// The text colour handed to the shaper by value. The flag travels with the
// colour; caches compare the four components only.
#include <QColor>

namespace RXZomelShaper {

struct CmykColor {
    float cyan = 0;
    float magenta = 0;
    float yellow = 0;
    float black = 1;
    bool flag = false;

    CmykColor() {}
    CmykColor(float c, float m, float y, float k, bool flag = false)
        : cyan(c), magenta(m), yellow(y), black(k), flag(flag)
    {
    }

    static CmykColor fromQColor(const QColor& colour)
    {
        return CmykColor(float(colour.cyanF()), float(colour.magentaF()), float(colour.yellowF()),
                         float(colour.blackF()));
    }
    QColor toQColor() const { return QColor::fromCmykF(cyan, magenta, yellow, black, 1.0); }

    bool sameComponents(const CmykColor& o) const
    {
        return cyan == o.cyan && magenta == o.magenta && yellow == o.yellow && black == o.black;
    }
};

} // namespace RXZomelShaper

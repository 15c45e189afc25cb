/*
 * Holds named colours read from text, and the host environment that owns such a table. readLines
 * fills the hash; getColor and getSystemPaletteColor look names up in it. The colour stack and
 * item handler are inert: they ignore what they are given and return empty results.
 */
#include "shaper/host/colortable.h"

#include <QTextStream>

static const QString systemPalette = QStringLiteral("SystemPalette::");

QString ColorTable::getColor(const QString& name, const QString& fallback)
{
    auto it = colors.constFind(name);
    if (it == colors.constEnd())
        return fallback;
    // The whole value, prefix included, is the key of this second lookup, so a palette entry must
    // be stored under its full "SystemPalette::" name.
    if (it.value().startsWith(systemPalette))
        return colors.value(it.value()); // empty when the reference names nothing
    return it.value();
}

QString ColorTable::getSystemPaletteColor(const QString& role)
{
    return colors.value(systemPalette + role, QStringLiteral("0 0 0 1"));
}

ColorTable::~ColorTable() {}

void ColorTable::readLines(QTextStream& in)
{
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // "0,1,1,0" is stored as "0 1 1 0". A reference is left as it is, because it must match
        // another entry's name exactly.
        if (!value.startsWith(systemPalette))
            value.replace(QLatin1Char(','), QLatin1Char(' '));
        if (!colors.contains(name))
            colors.insert(name, value);
    }
}

QString ColorStackImpl::current()
{
    return QString();
}
QString ColorStackImpl::pop()
{
    return QString();
}
void ColorStackImpl::push(const QString&) {}
void ColorStackImpl::reset() {}
ColorStackImpl::~ColorStackImpl() {}

QString ItemHandlerImpl::getItemText(int, int, int* out)
{
    if (out)
        *out = 0;
    return QString();
}

QString ItemHandlerImpl::getName()
{
    return QString();
}

Array<float> ItemHandlerImpl::getItemGlyphs(int, int, int* out)
{
    if (out)
        *out = 0;
    return Array<float>(0);
}

ItemHandlerImpl::~ItemHandlerImpl() {}

EnvImpl::EnvImpl(ColorTable* colors) : colors(colors) {}

RXZomelShaper::IItemHandler* EnvImpl::createItemHandler()
{
    return new ItemHandlerImpl;
}
RXZomelShaper::IColorStack* EnvImpl::createColorStack()
{
    return new ColorStackImpl;
}
QString EnvImpl::getString()
{
    return QString();
}
RXZomelShaper::IColor* EnvImpl::getColors()
{
    return colors;
}
void EnvImpl::reportError(const QString&) {}

EnvImpl::~EnvImpl()
{
    delete colors;
}

void EnvImpl::setColors(ColorTable* table)
{
    // Without this test, setting the table already held would delete it and keep a dangling
    // pointer.
    if (table == colors)
        return;
    delete colors;
    colors = table;
}

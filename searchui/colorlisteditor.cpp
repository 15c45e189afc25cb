/*
 * Keeps each colour as item data beside its name, so reading and selecting work on that data and
 * never parse the shown text.
 */
#include "searchui/colorlisteditor.h"

ColorListEditor::ColorListEditor(QWidget* parent) : QComboBox(parent)
{
    const QStringList names = QColor::colorNames();
    for (const QString& name : names)
        addItem(name, QColor(name));
}

QColor ColorListEditor::color() const
{
    return currentData().value<QColor>();
}

void ColorListEditor::setColor(const QColor& colour)
{
    const int index = findData(colour);
    if (index >= 0)
        setCurrentIndex(index);
}

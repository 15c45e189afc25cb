#pragma once
// A combo box of every named colour, whose user property is the chosen colour
// (for item-view editors).
#include <QColor>
#include <QComboBox>

class ColorListEditor : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor USER true)
public:
    explicit ColorListEditor(QWidget* parent = nullptr);

    // The colour of the current entry; invalid when none is current.
    QColor color() const;
    // Makes current the first entry with that colour; no entry has it: unchanged.
    void setColor(const QColor& colour);
};

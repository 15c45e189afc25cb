#pragma once
// Named colours of the resource package ("colortable.txt"): name = c m y k, or a
// "SystemPalette::" reference to another entry, followed once.
#include "shaper/host/shaperhost.h"

#include <QHash>
#include <QString>

class QTextStream;

class ColorTable : public RXZomelShaper::IColor {
public:
    QString getColor(const QString& name, const QString& fallback) override;
    QString getSystemPaletteColor(const QString& role) override;
    ~ColorTable() override;

    // Adds the "name = value" lines of the text; the first definition of a name wins.
    void readLines(QTextStream& in);

    int size() const { return colors.size(); }
    QString value(const QString& name) const { return colors.value(name); }

private:
    QHash<QString, QString> colors;
};

class ColorStackImpl : public RXZomelShaper::IColorStack {
public:
    QString current() override;
    QString pop() override;
    void push(const QString& colour) override;
    void reset() override;
    ~ColorStackImpl() override;
};

class ItemHandlerImpl : public RXZomelShaper::IItemHandler {
public:
    QString getItemText(int a, int b, int* out) override;
    QString getName() override;
    Array<float> getItemGlyphs(int a, int b, int* out) override;
    ~ItemHandlerImpl() override;
};

// The environment the renderer hands to the engine; owns its colour table.
class EnvImpl : public RXZomelShaper::IEnvironment {
public:
    explicit EnvImpl(ColorTable* colors = nullptr);
    RXZomelShaper::IItemHandler* createItemHandler() override;
    RXZomelShaper::IColorStack* createColorStack() override;
    QString getString() override;
    RXZomelShaper::IColor* getColors() override;
    void reportError(const QString& message) override;
    ~EnvImpl() override;

    EnvImpl(const EnvImpl&) = delete;
    EnvImpl& operator=(const EnvImpl&) = delete;

    // Replaces (and deletes) the table it held.
    void setColors(ColorTable* table);
    ColorTable* colorTable() const { return colors; }

private:
    ColorTable* colors;
};

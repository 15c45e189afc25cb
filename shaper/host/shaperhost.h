#pragma once
// What the shaper library asks of its host: named colours, an error sink, and
// factories for a colour stack and an item handler.
#include "core/array.h"

#include <QString>

namespace RXZomelShaper {

class NameNode;

// The destructors are virtual so that objects handed out by the factories can be
// deleted through the interface their owner holds.
class IColor {
public:
    virtual QString getColor(const QString& name, const QString& fallback) = 0;
    virtual QString getSystemPaletteColor(const QString& role) = 0;
    virtual ~IColor() {}
};

class IColorStack {
public:
    virtual QString current() = 0;
    virtual QString pop() = 0;
    virtual void push(const QString& colour) = 0;
    virtual void reset() = 0;
    virtual ~IColorStack() {}
};

class IItemHandler {
public:
    virtual QString getItemText(int a, int b, int* out) = 0;
    virtual QString getName() = 0;
    virtual Array<float> getItemGlyphs(int a, int b, int* out) = 0;
    virtual ~IItemHandler() {}
};

class IEnvironment {
public:
    virtual IItemHandler* createItemHandler() = 0;
    virtual IColorStack* createColorStack() = 0;
    virtual QString getString() = 0;
    virtual IColor* getColors() = 0;
    virtual void reportError(const QString& message) = 0;
    virtual ~IEnvironment() {}
};

class INameNodeFactory {
public:
    virtual NameNode* createNode(const QString& word, NameNode* firstChild, NameNode* nextSibling, int depth) = 0;
    virtual bool removeNode(NameNode* node) = 0;
    virtual void clear() = 0;
    virtual ~INameNodeFactory() {}
};

} // namespace RXZomelShaper

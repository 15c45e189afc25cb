/*
 * Checks how ColorTable reads "name = value" lines and resolves names, and that EnvImpl hands out
 * such a table next to helpers that do nothing. tableOf() feeds text through a QBuffer and a
 * QTextStream into readLines(), and the tests then ask the filled table. Colours stay strings
 * throughout; nothing here converts them to numbers.
 */
#include "shaper/host/colortable.h"

#include <QBuffer>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// The caller gets a raw pointer and has to give it an owner. Text and stream end with this call,
// after readLines() has run.
ColorTable* tableOf(const char* text)
{
    auto* table = new ColorTable;
    QByteArray bytes(text);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QTextStream in(&buffer);
    table->readLines(in);
    return table;
}

} // namespace

TEST(ColorTable, LinesAreReadWithTheFirstDefinitionWinning)
{
    // The first "=" splits a line, so "a=b" survives as a value; a line without one is skipped.
    // Commas become spaces in a plain colour but stay in a SystemPalette reference. An empty name
    // and an empty value are both entries, which makes seven.
    std::unique_ptr<ColorTable> t(tableOf("Frame = 0,1,0,0\n"
                                          "Frame = 1 0 0 0\n"
                                          "x = SystemPalette::A,B\n"
                                          " name  =  0 0 0 1 \n"
                                          "# a comment without the sign\n"
                                          "\n"
                                          "two words = 0 0 1 0\n"
                                          "= 1 1 1 1\n"
                                          "empty =\n"
                                          "eq = a=b\n"));
    struct Case {
        const char* name;
        const char* value;
    } const cases[] = {
        {"Frame", "0 1 0 0"}, {"x", "SystemPalette::A,B"},
        {"name", "0 0 0 1"},  {"two words", "0 0 1 0"},
        {"", "1 1 1 1"},      {"empty", ""},
        {"eq", "a=b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t->value(QString::fromUtf8(c.name)), QString::fromUtf8(c.value)) << c.name;
    EXPECT_EQ(t->size(), 7);
}

TEST(ColorTable, LookupsFollowOneReferenceAndFallBack)
{
    std::unique_ptr<ColorTable> t(tableOf("a = SystemPalette::Text\n"
                                          "SystemPalette::Text = 0 0 1 0\n"
                                          "b = SystemPalette::Missing\n"
                                          "SystemPalette::X = SystemPalette::Y\n"
                                          "c = SystemPalette::X\n"
                                          "SystemPalette::Red = 0 1 1 0\n"));
    const QString f = QStringLiteral("fallback");
    EXPECT_EQ(t->getColor(QStringLiteral("a"), f), QStringLiteral("0 0 1 0"));
    EXPECT_EQ(t->getColor(QStringLiteral("b"), f), QString()); // a dangling reference is empty, not the fallback
    // One step is followed and no more: c leads to SystemPalette::X, whose own value comes back as
    // text.
    EXPECT_EQ(t->getColor(QStringLiteral("c"), f), QStringLiteral("SystemPalette::Y"));
    EXPECT_EQ(t->getColor(QStringLiteral("nothing"), f), f);
    EXPECT_EQ(t->getColor(QStringLiteral("A"), f), f); // names are case-sensitive
    EXPECT_EQ(t->getSystemPaletteColor(QStringLiteral("Red")), QStringLiteral("0 1 1 0"));

    ColorTable empty;
    // A palette name has a built-in default even in an empty table, whereas getColor() relies on
    // the caller's fallback.
    EXPECT_EQ(empty.getSystemPaletteColor(QStringLiteral("Window")), QStringLiteral("0 0 0 1"));
    EXPECT_EQ(empty.getColor(QStringLiteral("a"), f), f);
}

TEST(EnvImpl, HandsOutItsTableAndInertHelpers)
{
    ColorTable* table = tableOf("k = 1 0 0 0\n");
    EnvImpl env(table);
    EXPECT_EQ(env.getColors(), table);
    EXPECT_EQ(env.getColors()->getColor(QStringLiteral("k"), QString()), QStringLiteral("1 0 0 0"));
    EXPECT_TRUE(env.getString().isEmpty());
    env.reportError(QStringLiteral("ignored"));

    std::unique_ptr<RXZomelShaper::IItemHandler> items(env.createItemHandler());
    // Starting from 7 shows that the handler really writes the 0.
    int out = 7;
    EXPECT_TRUE(items->getItemText(1, 2, &out).isEmpty());
    EXPECT_EQ(out, 0);
    out = 7;
    const Array<float> glyphs = items->getItemGlyphs(1, 2, &out);
    // The array is empty but not null.
    EXPECT_FALSE(glyphs.isNull());
    EXPECT_EQ(glyphs.size(), 0);
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(items->getName().isEmpty());

    std::unique_ptr<RXZomelShaper::IColorStack> stack(env.createColorStack());
    stack->push(QStringLiteral("0 0 0 1"));
    // The pushed colour is dropped, so current() and pop() have nothing to return.
    EXPECT_TRUE(stack->current().isEmpty());
    EXPECT_TRUE(stack->pop().isEmpty());
}

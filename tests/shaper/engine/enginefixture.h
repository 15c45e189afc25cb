/*
 * Supplies hand-made glyph data, a recording environment and stream helpers for the engine tests.
 * A test builds an engine from fixtureNames, passes a RecordingEnv to it, and turns the resulting
 * flat row of floats into records with decode or body. withCode and placed then pick out the
 * records of interest, and EXPECT_RECORD compares one of them operand by operand. Nothing in the
 * stream marks where a record begins, so it must be read from its start.
 */
#pragma once
// A small glyph vocabulary, an environment that records reports, and a decoder
// that splits a command stream into records for the engine tests.
#include "shaper/codes/glyphnametable.h"
#include "shaper/engine/glyphstreambuilder.h"
#include "shaper/engine/shaperengine.h"
#include "shaper/glyphs/glyphcommands.h"
#include "shaper/host/colortable.h"

#include <QStringList>
#include <QTextStream>
#include <QVector>

#include <gtest/gtest.h>

using Record = QVector<float>;

// Each record starts with its code, and the code's record size, which counts the code itself,
// gives the distance to the next one. That size must be positive, or the walk would not advance.
inline QVector<Record> decode(const Array<float>& stream)
{
    QVector<Record> out;
    int i = 0;
    while (i < stream.size()) {
        const int n = GlyphCommand::recordSize(int(stream[i]));
        Record r;
        // A record cut off by the end of the stream comes out short instead of reading past it; a
        // size check in the test then shows it.
        for (int k = 0; k < n && i + k < stream.size(); ++k)
            r << stream[i + k];
        out << r;
        i += n;
    }
    return out;
}

// Serves the floats a GlyphStreamBuilder still holds, which the tests read without a finished
// stream.
inline QVector<Record> decode(const QVector<float>& pending)
{
    return decode(Array<float>(pending));
}

// The records between the opening StartSection and the closing EndSection.
inline QVector<Record> body(const Array<float>& stream)
{
    QVector<Record> r = decode(stream);
    // The two outer records are dropped by position, without a look at their codes; a stream of
    // fewer than two records comes back unchanged.
    if (r.size() >= 2) {
        r.removeFirst();
        r.removeLast();
    }
    return r;
}

inline QVector<Record> withCode(const QVector<Record>& records, int code)
{
    // Matches keep their stream order, so tests may index them by drawing order.
    QVector<Record> out;
    for (const Record& r : records)
        if (int(r.value(0)) == code)
            out << r;
    return out;
}

inline QVector<Record> placed(const QVector<Record>& records, int info)
{
    QVector<Record> out;
    for (const Record& r : withCode(records, GlyphCommand::PutGlyph))
        if (int(r.value(7)) == info)
            out << r;
    return out;
}

// The two factories return null, so this environment suits only shaping that can do without item
// handlers and a colour stack.
class RecordingEnv : public RXZomelShaper::IEnvironment {
public:
    explicit RecordingEnv(const QString& colourLines = QString())
    {
        // QTextStream needs a writable string that lives as long as the stream, hence the local
        // copy.
        QString text = colourLines;
        QTextStream in(&text);
        colours.readLines(in);
    }
    RXZomelShaper::IItemHandler* createItemHandler() override { return nullptr; }
    RXZomelShaper::IColorStack* createColorStack() override { return nullptr; }
    QString getString() override { return QString(); }
    // Points into this object, so the environment must outlive its use by the engine.
    RXZomelShaper::IColor* getColors() override { return &colours; }
    void reportError(const QString& message) override { errors << message; }

    ColorTable colours;
    QStringList errors;
};

struct GlyphSpec {
    const char* name;
    int code, slotCount, width;
    int dot[2][3];     // code, x, y of slots 1 and 2
    int anchors[2][4]; // groups 1..4 of slots 1 and 2
};

struct CodeSpec {
    int byteCode;
    const char* name;
    int kind, glyph, width;
};

// b-u: one slot, a plain dot below; t-u: two dots high above; n2: two slots,
// a plain dot above in slot 1 and one below in slot 2; s-u: two slots, no dots.
inline Ref<RXZomelShaper::GlyphNameTable> fixtureNames()
{
    static const GlyphSpec glyphs[] = {
        {"b-u", 70, 1, 764, {{5, 10, -30}, {0, 0, 0}}, {{20, 40, 15, -50}, {0, 0, 0, 0}}},
        {"t-u", 71, 1, 585, {{6, 0, 60}, {0, 0, 0}}, {{20, 40, 15, -50}, {0, 0, 0, 0}}},
        {"n2", 72, 2, 190, {{5, 0, 30}, {5, 5, -30}}, {{10, 50, 10, -40}, {30, 60, 30, -45}}},
        {"s-u", 73, 2, 244, {{0, 0, 0}, {0, 0, 0}}, {{12, 44, 12, -44}, {32, 64, 32, -64}}},
        {"l/a-u", 80, 2, 655, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    static const CodeSpec codes[] = {
        {1, "e", 11, 8, 0},   {2, "i", 12, 9, 0},   {3, "shadd", 11, 18, 0},
        {4, "/", 1, 47, 344}, {5, "dot", 11, 5, 0}, {6, "far", 11, 800, 0},
    };
    auto* t = new RXZomelShaper::GlyphNameTable;
    int i = 0;
    for (const GlyphSpec& g : glyphs) {
        // Raised before use, so entries start at 1: b-u is entry 1 and l/a-u entry 5. After the
        // loop i is both the last index and the count.
        ++i;
        t->glyphName[i] = QLatin1String(g.name);
        t->glyphCode[i] = g.code;
        t->glyphSlots[i] = g.slotCount;
        t->glyphWidth[i] = g.width;
        for (int s = 1; s <= 2; ++s) {
            // The table numbers slots from 1 and the arrays here from 0, hence s - 1.
            t->dotCode[s][i] = g.dot[s - 1][0];
            t->dotX[s][i] = g.dot[s - 1][1];
            t->dotY[s][i] = g.dot[s - 1][2];
            t->anchor1[s][i] = g.anchors[s - 1][0];
            t->anchor2[s][i] = g.anchors[s - 1][1];
            t->anchor3[s][i] = g.anchors[s - 1][2];
            t->anchor4[s][i] = g.anchors[s - 1][3];
        }
    }
    t->glyphCount = i;
    for (const CodeSpec& c : codes) {
        // Indexed by the byte code, not by the place in the list; codes 7 to 9 and those after the
        // digits keep the table's initial values.
        t->codeName[c.byteCode] = QLatin1String(c.name);
        t->codeKind[c.byteCode] = c.kind;
        t->codeGlyph[c.byteCode] = c.glyph;
        t->codeWidth[c.byteCode] = c.width;
    }
    // Digits as spacing glyphs of set 303, as the number drawing needs them.
    for (int d = 0; d < 10; ++d) {
        // Digit 2, for instance, becomes byte 12 with glyph 350, which the number drawing tests
        // see as glyph 50 of its set.
        t->codeName[10 + d] = QString::number(d);
        t->codeKind[10 + d] = 1;
        t->codeGlyph[10 + d] = 348 + d;
        t->codeWidth[10 + d] = 358;
    }
    return Ref<RXZomelShaper::GlyphNameTable>(t);
}

// The sizes are compared first because the loop indexes both records. ASSERT_EQ returns from the
// enclosing function on failure, so the macro fits only in functions returning void.
#define EXPECT_RECORD(actual, ...)                                                                                     \
    do {                                                                                                               \
        const Record expected_{__VA_ARGS__};                                                                           \
        const Record actual_ = (actual);                                                                               \
        ASSERT_EQ(actual_.size(), expected_.size()) << "record starting " << actual_.value(0);                         \
        for (int k_ = 0; k_ < expected_.size(); ++k_)                                                                  \
            EXPECT_NEAR(actual_[k_], expected_[k_], 1e-4) << "operand " << k_ << " of record " << expected_[0];        \
    } while (0)

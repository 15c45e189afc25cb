// zvn-tool shapecheck TEXTFILE OUT.png [DATAFOLDER] [FONT]: every line of the text
// through the project's shaper beside the font's own shaping (HarfBuzz), measured
// against the font: characters whose removal leaves the ink unchanged, marks away
// from the font's place on their letter, joins the font makes and the shaper breaks.
#include "toolcommand.h"

#include "shaper/renderer/wordinspection.h"
#include "shaper/renderer/zomelprocessor.h"
#include "tools/shaperdata/fontsource.h"
#include "tools/shaperdata/shapecompare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <algorithm>

namespace {

const int pointSize = 24;
const int margin = 16;
const int labelWidth = 48;

// The result of the measuring pass for one line. It is kept because the picture's size depends on
// the widest line, so nothing can be drawn until all lines have been measured.
struct CheckedLine {
    QString text;
    QVector<WordInspection> words;
    QVector<shaperdata::PlacedGlyph> font;
    double fontWidth = 0; // pixels
    // Sum of the word boxes, also in pixels; the boxes are set side by side without gaps when
    // drawn.
    double ourWidth = 0;
    int notDrawn = 0;
    int misplaced = 0;
    // The part of misplaced that lies on plain forms. This count alone decides about exit status
    // 4; the remainder is only reported.
    int plainMisplaced = 0;
    int broken = 0;
    int marks = 0;
    // Marks with no valid comparison. They are included in marks as well, so the two must not be
    // added up.
    int uncompared = 0;
    QStringList notes;
};

// Takes the first folder that has the file. An empty result makes shapeCheck stop, unless the font
// is given as the fourth argument.
QString defaultFont()
{
    for (const char* dir :
         {"/usr/share/fonts/truetype/fonts-hosny-amiri", "/usr/share/fonts/opentype/fonts-hosny-amiri"}) {
        const QString path = QDir(QLatin1String(dir)).filePath(QStringLiteral("Amiri-Regular.ttf"));
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

// Works in two passes, measuring every line and then drawing and reporting it. Exit status 2 is a
// usage error, 1 a file that cannot be read, opened or written, 3 a lost character or broken join,
// 4 too many misplaced marks, and 0 a pass.
int shapeCheck(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() < 2 || args.size() > 4) {
        err << "usage: zvn-tool shapecheck TEXTFILE OUT.png [DATAFOLDER] [FONT]\n";
        return 2;
    }
    const QString dataFolder =
        args.size() > 2 ? args[2] : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("stage/data"));
    const QString fontPath = args.size() > 3 ? args[3] : defaultFont();
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        err << "cannot read " << args[0] << "\n";
        return 1;
    }
    ZomelProcessor renderer(QDir(dataFolder).filePath(QStringLiteral("1.bin")));
    if (renderer.failed) {
        err << "no shaper package in " << dataFolder << "\n";
        return 1;
    }
    shaperdata::FontSource font;
    QString error;
    // The empty path is tested first, so open() is not called on it and the message then carries
    // no error text.
    if (fontPath.isEmpty() || !font.open(fontPath, &error)) {
        err << "cannot open the font " << fontPath << " " << error << "\n";
        return 1;
    }
    const int s = ZomelProcessor::scaledSize(pointSize);
    // Pixels per font unit. With s = 50 and 1000 units per em it is 0.05, so an advance of 600
    // units becomes 30 pixels. The cast keeps the division from being cut to an integer.
    const double fontScale = double(s) / font.unitsPerEm();

    QTextStream in(&file);
    in.setCodec("UTF-8");
    QVector<CheckedLine> lines;
    while (!in.atEnd()) {
        // Blank lines and those starting with # are dropped here, so the line numbers in the
        // report and the picture count checked lines, not lines of the file.
        const QString text = in.readLine().trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        CheckedLine line;
        line.text = text;
        // The comparison goes word by word and only yields counts and notes. What is drawn comes
        // from the two shapings of the whole line further down.
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const shaperdata::WordComparison c = shaperdata::compareWord(renderer, font, word, pointSize);
            line.notDrawn += c.notDrawn.size();
            line.misplaced += c.misplaced;
            line.plainMisplaced += c.misplacedOnPlainForms;
            line.broken += c.brokenJoins.size();
            line.marks += c.marks.size();
            for (const shaperdata::MarkPlacement& m : c.marks)
                line.uncompared += m.compared ? 0 : 1;
            line.notes += c.notes;
        }
        for (const QString& word : renderer.toGlyphWords(text)) {
            WordInspection w = inspectWord(renderer, word, pointSize);
            line.ourWidth += w.box.width();
            line.words << w;
        }
        // The line goes to the font in one piece with its spaces, so their advances are part of
        // fontWidth, whereas ourWidth is made of boxes only.
        line.font = font.shape(text);
        for (const shaperdata::PlacedGlyph& g : line.font)
            line.fontWidth += g.advance * fontScale;
        lines << line;
    }

    double fontColumn = 0, ourColumn = 0;
    for (const CheckedLine& l : lines) {
        fontColumn = qMax(fontColumn, l.fontWidth);
        ourColumn = qMax(ourColumn, l.ourWidth);
    }
    const int rowHeight = int(s * 2.2);
    // The three margins stand before, between and after the columns. With columns of 300 and 280
    // the width is 48 + 300 + 280 + 48 = 676; fontRight is then 364 and ourRight 660, which leaves
    // 16 at the right edge.
    const int width = labelWidth + int(fontColumn) + int(ourColumn) + 3 * margin;
    // A text without any checked line still gets one row, so the image keeps a sensible height.
    // The extra 20 pixels hold the column titles, and the row tops below must add the same 20.
    const int height = qMax(1, int(lines.size())) * rowHeight + 2 * margin + 20;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::darkGray);
    const int fontRight = labelWidth + margin + int(fontColumn);
    const int ourRight = fontRight + margin + int(ourColumn);
    painter.drawText(QRect(labelWidth, 4, int(fontColumn) + margin, 16), Qt::AlignRight,
                     QStringLiteral("HarfBuzz, Amiri"));
    painter.drawText(QRect(fontRight + margin, 4, int(ourColumn), 16), Qt::AlignRight, QStringLiteral("ZVN shaper"));

    int totalLost = 0, totalMisplaced = 0, totalPlain = 0, totalBroken = 0, totalMarks = 0, totalUncompared = 0;
    for (int n = 0; n < lines.size(); ++n) {
        const CheckedLine& l = lines[n];
        const int top = margin + 20 + n * rowHeight;
        const double baseline = top + s * 1.35;
        painter.setPen(Qt::darkGray);
        painter.drawText(QRect(4, top, labelWidth - 8, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(n + 1));
        painter.setPen(QColor(235, 235, 235));
        painter.drawLine(0, top + rowHeight - 1, width, top + rowHeight - 1);
        // The font's own shaping, right-aligned in its column.
        const double x0 = fontRight - l.fontWidth;
        // The glyphs of a line are gathered into one path and filled once.
        QPainterPath path;
        for (const shaperdata::PlacedGlyph& g : l.font) {
            QTransform t;
            // Qt applies the later scale to the points first, so this shift is in pixels. The
            // glyph's y is subtracted because image coordinates grow downwards.
            t.translate(x0 + g.position.x() * fontScale, baseline - g.position.y() * fontScale);
            t.scale(fontScale, fontScale);
            path.addPath(t.map(font.outline(g.glyph).toPath(Qt::WindingFill)));
        }
        // A new path fills by the odd-even rule, which would leave white holes where joined
        // letters or marks overlap.
        path.setFillRule(Qt::WindingFill);
        painter.fillPath(path, Qt::black);
        // The project's words, right to left, each in its box.
        double x = ourRight;
        // x is the right edge of the next word and moves left by each box width, so the first word
        // stands at ourRight.
        for (const WordInspection& w : l.words) {
            const QPointF at(x - w.box.width(), top);
            painter.setPen(QColor(200, 220, 255));
            painter.drawRect(w.box.translated(at));
            // The commands are relative to the word's origin inside its box, hence the origin is
            // added to the box corner.
            renderGlyphCommands(&painter, w.commands, renderer.glyphSets, float(at.x() + w.origin.x()),
                                float(at.y() + w.origin.y()));
            x -= w.box.width();
        }
        totalLost += l.notDrawn;
        totalMisplaced += l.misplaced;
        totalPlain += l.plainMisplaced;
        totalBroken += l.broken;
        totalMarks += l.marks;
        totalUncompared += l.uncompared;
        if (!l.notes.isEmpty()) {
            // The faulty line's number in red beside it.
            painter.setPen(Qt::red);
            painter.drawText(QRect(4, top, labelWidth - 8, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::number(n + 1));
        }
        out << "line " << (n + 1) << ": " << l.words.size() << " words, " << l.notDrawn << " characters not drawn, "
            << l.misplaced << " marks misplaced, " << l.broken << " joins broken\n";
        for (const QString& note : l.notes)
            out << "  " << note << "\n";
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    if (!image.save(args[1], "PNG")) {
        err << "cannot write " << args[1] << "\n";
        return 1;
    }
    out << totalMarks << " marks compared with the font, " << totalUncompared
        << " of them on a letter the font draws in another ligature (measured, not counted); of the marks misplaced, "
        << totalMisplaced - totalPlain << " on a contextual form of the font's that the shaper lacks\n";
    out << lines.size() << " lines, " << totalLost << " characters not drawn, " << totalMisplaced
        << " marks misplaced, " << totalBroken << " joins broken\n";
    // Every character drawn and every join made; at most one mark in a thousand
    // off the font's place on a letter the shaper draws in the font's own form.
    if (totalLost > 0 || totalBroken > 0)
        return 3;
    // Multiplying avoids the rounding of an integer division: with 2000 marks, 2 misplaced pass
    // (2000 <= 2000) and 3 do not (3000 > 2000). A text without marks passes as 0 <= 0.
    return totalPlain * 1000 <= totalMarks ? 0 : 4;
}

} // namespace

ZVN_TOOL_GUI_COMMAND("shapecheck", "TEXTFILE OUT.png [DATAFOLDER] [FONT]", shapeCheck);

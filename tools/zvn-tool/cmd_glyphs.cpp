// zvn-tool glyphs DATAFOLDER SET out.png: every glyph of a set in a numbered grid,
// drawn through the shaper's own painter.
#include "toolcommand.h"

#include "shaper/glyphs/glyphcommands.h"
#include "shaper/glyphs/glyphset.h"
#include "storage/archive/iarchive.h"
#include "storage/archive/rxzip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <algorithm>

namespace {

// Registers one glyph set from a data folder, sorts its mapped codes and paints each into a cell
// of a ten-column sheet, which is saved as an image. Each glyph is first measured as a path at
// size 1000, then scaled and centred from that box and drawn through a command stream. The
// registry serves both steps, so the measured outline and the painted one come from the same set.
const int columns = 10;
const int cellWidth = 120;
const int cellHeight = 130;
const int labelHeight = 16;
const float em = 72; // pixels per em, unless a glyph needs less to fit its cell
// The sheet stays a few hundred megabytes at most, whatever the map holds.
const int maxCodes = 3000;

// Both ways of loading pass this answer to registerGlyphSet, so a set is registered alike from the
// archive and from loose files.
bool hasMap(int id)
{
    return id == 302 || id == 303 || id == 390;
}

// The set from the data folder's archive, or from loose set files when there is none.
Ref<GlyphSetRegistry> loadSet(const QString& dataFolder, int id, RXZip& archive, QString* from)
{
    const QString archivePath = QDir(dataFolder).filePath(QStringLiteral("1.bin"));
    // An archive that opens settles the source: if it has no folder or lacks the set, the result
    // is null and the loose files are not tried.
    if (archive.open(archivePath)) {
        const Array<Ref<IArchiveFolder>> folders = archive.folders();
        if (folders.size() == 0)
            return Ref<GlyphSetRegistry>();
        Ref<GlyphSetRegistry> registry(new GlyphSetRegistry(folders[0]));
        *from = archivePath;
        if (registry->registerGlyphSet(id, QString::number(id), hasMap(id)))
            return registry;
        if (!registry->lastError().isEmpty())
            QTextStream(stderr) << registry->lastError() << "\n";
        return Ref<GlyphSetRegistry>();
    }
    // The generator's loose set files (build/tools/shaperdata/glyphs) read as well.
    Ref<GlyphSetRegistry> registry(new GlyphSetRegistry(Ref<IArchiveFolder>()));
    registry->setBaseDirectory(dataFolder);
    if (registry->registerGlyphSet(id, QString::number(id), hasMap(id))) {
        *from = dataFolder;
        return registry;
    }
    if (!registry->lastError().isEmpty())
        QTextStream(stderr) << registry->lastError() << "\n";
    return Ref<GlyphSetRegistry>();
}

int drawGlyphs(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ok = false;
    // The number is parsed only when there are three arguments; otherwise ok stays false, so a
    // wrong count and a non-numeric set share the usage message.
    const int id = args.size() == 3 ? args[1].toInt(&ok) : 0;
    if (!ok) {
        err << "usage: zvn-tool glyphs DATAFOLDER SET out.png\n";
        return 2;
    }
    // Declared before the registry built on its folder, so it is destroyed after it.
    RXZip archive;
    QString from;
    const Ref<GlyphSetRegistry> registry = loadSet(args[0], id, archive, &from);
    if (registry.isNull()) {
        err << "glyph set " << id << " is not in " << args[0] << " (or it is damaged)\n";
        return 1;
    }
    const Ref<GlyphSet> set = registry->glyphSet(id);
    QList<int> codes = set->glyphMapping().keys();
    // Sorting makes the grid ascend and lets the cut below keep the lowest codes.
    std::sort(codes.begin(), codes.end());
    // Taken before the cut, so the closing line reports the full size of the map.
    const int mapped = codes.size();
    if (codes.size() > maxCodes) {
        codes = codes.mid(0, maxCodes);
        err << "set " << id << " maps " << mapped << " codes; drawing the first " << maxCodes << "\n";
    }

    // Rounds up: 23 codes give (23 + 9) / 10 = 3 rows. An empty map still gets one row, so the
    // image is never of zero height.
    const int rows = qMax(1, (codes.size() + columns - 1) / columns);
    QImage image(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont labelFont = painter.font();
    labelFont.setPixelSize(11);
    painter.setFont(labelFont);

    int drawn = 0;
    for (int i = 0; i < codes.size(); ++i) {
        const QRectF cell((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight);
        painter.setPen(QColor(220, 220, 220));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(QColor(90, 90, 90));
        painter.drawText(cell.adjusted(3, 1, -3, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(codes[i]));

        QPainterPath design;
        set->appendGlyph(design, codes[i], 0, 0, 1000, 1000);
        // A code without an outline keeps its frame and number but is not counted as drawn.
        if (design.isEmpty())
            continue;
        const QRectF box = design.boundingRect();
        const QRectF room = cell.adjusted(6, labelHeight + 2, -6, -6);
        float scale = em;
        // The room is 108 by 106 pixels, so a box 2000 wide and 1000 high gets min(72, 54, 106) =
        // 54. A box without width or height keeps the default, which avoids dividing by zero.
        if (box.width() > 0 && box.height() > 0)
            scale =
                float(qMin<double>(em, qMin(room.width() * 1000 / box.width(), room.height() * 1000 / box.height())));
        // The box centre is scaled to pixels and taken off the room's centre, so the ink is
        // centred rather than the glyph's origin.
        const double x = room.center().x() - box.center().x() * scale / 1000;
        const double y = room.center().y() - box.center().y() * scale / 1000;
        // The set id and code travel as floats, which hold whole numbers exactly up to 16777216.
        const QList<float> stream = {3, float(id), float(codes[i]), scale, scale, 0, 0, 1};
        renderGlyphCommands(&painter, Array<float>(stream), registry, float(x), float(y));
        ++drawn;
    }
    // Painting must be finished before the image is saved.
    painter.end();
    if (!image.save(args[2])) {
        err << "cannot write " << args[2] << "\n";
        return 1;
    }
    out << "set " << id << " from " << from << ": " << mapped << " codes, " << drawn << " drawn, written to " << args[2]
        << "\n";
    return 0;
}

} // namespace

ZVN_TOOL_GUI_COMMAND("glyphs", "DATAFOLDER SET out.png   draw every glyph of a glyph set in a numbered grid",
                     drawGlyphs);

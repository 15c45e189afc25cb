// zvn-tool drawcheck DATAFOLDER [FONT]: every text of a data folder laid out as
// the reading pane sets it, printed to PDF both ways (glyph fonts and plain
// outlines) and read back through pdftoppm, drawn as result-cell lines and as
// whole-line images; per line it reports word gaps narrower than 0.8 of the ink
// gap the font (HarfBuzz with Amiri) gives the same two words with a space
// between them, marks whose ink leaves their tile or cell, and marks whose
// offset from their letter differs from the pane's by more than 0.05 em.
#include "toolcommand.h"

#include "core/log.h"
#include "shaper/glyphs/glyphcommands.h"
#include "shaper/layout/hadithlayout.h"
#include "shaper/renderer/zomelprocessor.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/textdata.h"
#include "storage/db/apphost.h"
#include "storage/db/database.h"
#include "storage/sql/sqlitedriver.h"
#include "tools/shaperdata/fontsource.h"
#include "views/printdocument.h"
#include "views/textprinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>

namespace {

class DrawCheckHost : public IAppHost {
public:
    explicit DrawCheckHost(const QString& folder) : folder(folder)
    {
        zvn::sql::registerSqliteDriver();
        db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), QStringLiteral("zvn-drawcheck"));
        db.setDatabaseName(QDir(folder).filePath(QStringLiteral("6.bin")));
        const QString key = zvn::Database::isPlainFile(db.databaseName()) ? QString() : zvn::Database::key();
        db.open(QString(), key);
    }
    QSqlDatabase database() override { return db; }
    QString dataFile(const QString& name) const override { return QDir(folder).filePath(name); }

private:
    QString folder;
    QSqlDatabase db;
};

const RXZomelShaper::CmykColor kBlack(0, 0, 0, 1);
const float kMarkTolerance = 0.05f; // em
// A gap of ours may be this much narrower than the font's for the same words.
const float kGapShare = 0.8f;

QString defaultFont()
{
    for (const char* dir :
         {"/usr/share/fonts/opentype/fonts-hosny-amiri", "/usr/share/fonts/truetype/fonts-hosny-amiri"}) {
        const QString path = QDir(QLatin1String(dir)).filePath(QStringLiteral("Amiri-Regular.ttf"));
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

// The ink gap (em) the font leaves between two words set with a space between
// them; -1 when either draws nothing.
float fontGap(const shaperdata::FontSource& font, const QString& right, const QString& left)
{
    const QString text = right + QLatin1Char(' ') + left;
    const unsigned space = unsigned(right.toUtf8().size());
    QRectF rightInk, leftInk;
    for (const shaperdata::PlacedGlyph& g : font.shape(text)) {
        const QRectF b = font.outline(g.glyph).bounds().translated(g.position.x(), -g.position.y());
        if (b.isEmpty() || g.cluster == space)
            continue;
        (g.cluster < space ? rightInk : leftInk) |= b;
    }
    if (rightInk.isEmpty() || leftInk.isEmpty())
        return -1;
    return float((rightInk.left() - leftInk.right()) / font.unitsPerEm());
}

// The font's gap for each pair of neighbouring word tiles, by the right one's index.
QHash<int, float> fontGaps(const shaperdata::FontSource& font, const QList<Tile>& tiles)
{
    QHash<int, float> gaps;
    for (int i = 0; i + 1 < tiles.size(); ++i) {
        const Tile& a = tiles.at(i);
        const Tile& b = tiles.at(i + 1);
        if (a.kind != Tile::Word || b.kind != Tile::Word || a.text.isEmpty() || b.text.isEmpty())
            continue;
        const float g = fontGap(font, a.text, b.text);
        if (g > 0)
            gaps.insert(i, g);
    }
    return gaps;
}

// The ink of each drawing record, with its letter: a mark (placement info 4)
// belongs to the last glyph before it that is not one.
struct MarkOffset {
    QPointF offset; // mark ink centre from its letter's ink centre, in em
};

QVector<MarkOffset> markOffsets(const QVector<GlyphInk>& inks, float em)
{
    QVector<MarkOffset> marks;
    QRectF letter;
    for (const GlyphInk& g : inks) {
        if (g.info == 4) {
            if (!letter.isNull())
                marks.append(MarkOffset{(g.ink.center() - letter.center()) / double(em)});
        } else {
            letter = g.ink;
        }
    }
    return marks;
}

int marksAway(const QVector<MarkOffset>& pane, const QVector<MarkOffset>& other)
{
    int away = 0;
    for (int i = 0; i < pane.size(); ++i) {
        if (i >= other.size()) {
            ++away;
            continue;
        }
        const QPointF d = pane.at(i).offset - other.at(i).offset;
        if (std::fabs(d.x()) > kMarkTolerance || std::fabs(d.y()) > kMarkTolerance)
            ++away;
    }
    return away;
}

// Ink gap (em) between two neighbouring pane tiles set box to box.
float paneGap(ZomelProcessor& p, const Tile& right, const Tile& left)
{
    const float s = float(ZomelProcessor::scaledSize(int(right.size)));
    auto inkOf = [&](const QImage& image) {
        int lo = image.width(), hi = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 64) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return qMakePair(lo, hi);
    };
    (void)p;
    const auto r = inkOf(right.pixmap);
    const auto l = inkOf(left.pixmap);
    if (r.second < 0 || l.second < 0)
        return -1;
    return float(r.first + (left.pixmap.width() - 1 - l.second) + right.gap()) / s;
}

bool isWordTile(const Tile& t)
{
    return t.kind == Tile::Word || t.kind == Tile::NarrationWord;
}

struct Counts {
    int lines = 0, gaps = 0, cut = 0, away = 0;
};

// The print check of one text: the PDF written with output, pages rendered at
// the device's own resolution, the ink between the word boxes the layout placed.
void checkPrint(const Ref<ZomelProcessor>& shared, const QHash<int, float>& reference, const QList<Tile>& tiles,
                const QList<TextParagraph>& paragraphs, GlyphOutput output, const QString& work, Counts& counts,
                QTextStream& out, qint32 textNumber)
{
    const QString pdf = QDir(work).filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const PrintSizes sizes = printSizes(printer.resolution(), QString());
    const QRect frame = printFrame(sizes.scale, printer.paperRect(QPrinter::DevicePixel).toRect(),
                                   printer.pageRect(QPrinter::DevicePixel).toRect());
    ZomelPrintRenderer renderer(shared);
    renderer.output = output;
    PrintDocument document(&renderer, tiles, paragraphs, QStringList(), QList<int>(), sizes.textSize, sizes.noteSize,
                           QString(), QString());
    document.paginate(frame, sizes.scale, false);
    for (int i = 0; i < document.pages.size(); ++i) {
        document.pages.at(i).paint(&painter, &renderer);
        if (i + 1 < document.pages.size())
            printer.newPage();
    }
    painter.end();
    const QString prefix = QDir(work).filePath(QStringLiteral("page"));
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(printer.resolution()),
                                                   QStringLiteral("-gray"), pdf, prefix});
    const int digits = QString::number(document.pages.size()).size();
    for (int pg = 0; pg < document.pages.size(); ++pg) {
        const QString file = QStringLiteral("%1-%2.pgm").arg(prefix).arg(pg + 1, digits, 10, QLatin1Char('0'));
        const QImage image(file);
        QFile::remove(file);
        if (image.isNull()) {
            out << "text " << textNumber << ": pdftoppm wrote no page " << pg + 1 << "\n";
            ++counts.gaps;
            continue;
        }
        const PrintPage& page = document.pages.at(pg);
        float y = float(frame.y());
        for (int l = page.firstLine; l < page.firstLine + page.lineCount; ++l) {
            const TextLine& line = page.body.lines.at(l);
            ++counts.lines;
            // The band of the letters around the baseline: the marks of the
            // lines above and below reach into the line's own height.
            const float baseline = y + 0.6f * line.height;
            const int top = int(baseline - 0.45f * sizes.textSize), bottom = int(baseline + 0.2f * sizes.textSize);
            // Ink columns of the line's band.
            QVector<bool> ink(image.width(), false);
            for (int yy = std::max(0, top); yy < std::min(image.height(), bottom); ++yy) {
                const uchar* row = image.constScanLine(yy);
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, yy)) < 128)
                        ink[x] = true;
                (void)row;
            }
            int lineGaps = 0;
            for (int i = line.firstTile; i + 1 < line.firstTile + line.tileCount; ++i) {
                const Tile& a = page.body.tiles.at(i);
                const Tile& b = page.body.tiles.at(i + 1);
                if (!isWordTile(a) || !isWordTile(b) || !reference.contains(i))
                    continue;
                const float font = reference.value(i);
                // a lies right of b: from a's box inwards to its first ink, and from b's.
                const int ax = frame.x() + printtile::x(a), bx = frame.x() + printtile::x(b);
                int aInk = -1, bInk = -1;
                for (int x = std::max(0, ax); x < std::min(image.width(), ax + int(a.width)); ++x)
                    if (ink[x]) {
                        aInk = x;
                        break;
                    }
                for (int x = std::min(image.width() - 1, bx + int(b.width)); x >= std::max(0, bx); --x)
                    if (ink[x]) {
                        bInk = x;
                        break;
                    }
                if (aInk < 0 || bInk < 0)
                    continue;
                const float gap = float(aInk - bInk - 1) / tiles.at(i).size;
                if (gap < kGapShare * font) {
                    ++lineGaps;
                    out << "text " << textNumber << " page " << pg + 1 << " line " << l + 1 << ": gap "
                        << QString::number(gap, 'f', 3) << " em between " << a.text << " and " << b.text
                        << " (the font's " << QString::number(font, 'f', 3) << ")\n";
                }
            }
            counts.gaps += lineGaps;
            y += line.height;
        }
    }
}

// The ink gap (em) between two streams drawn with their origins at xa and xb.
float streamGap(ZomelProcessor& p, const Array<float>& a, float xa, const Array<float>& b, float xb, float em)
{
    const QRectF ra = glyphCommandInkBounds(a, p.glyphSets, xa, 0);
    const QRectF rb = glyphCommandInkBounds(b, p.glyphSets, xb, 0);
    if (ra.isEmpty() || rb.isEmpty())
        return -1;
    return float(ra.left() - rb.right()) / em;
}

// The pane's tiles, a result cell's words (drawn one after another as the
// cell draws them) and a whole-line image's words (their boxes abutting): each
// gap between two words against the font's.
void checkGaps(ZomelProcessor& p, const QList<Tile>& screen, const QHash<int, float>& reference, int cellSize,
               Counts& counts, QTextStream& out, qint32 textNumber)
{
    const float cellEm = float(ZomelProcessor::scaledSize(cellSize));
    const float imageEm = cellEm;
    for (auto it = reference.constBegin(); it != reference.constEnd(); ++it) {
        const Tile& a = screen.at(it.key());
        const Tile& b = screen.at(it.key() + 1);
        const float font = it.value();
        auto report = [&](const char* where, float gap) {
            if (gap >= 0 && gap < kGapShare * font) {
                ++counts.gaps;
                out << "text " << textNumber << " " << where << ": gap " << QString::number(gap, 'f', 3)
                    << " em between " << a.text << " and " << b.text << " (the font's " << QString::number(font, 'f', 3)
                    << ")\n";
            }
        };
        report("pane", paneGap(p, a, b));
        // A cell draws each word from the pen, the pen moving by the width drawWord gives.
        float wa = 0, wb = 0;
        const Array<float> cellA = p.shapeWord(a.glyphWord, cellEm, kBlack, &wa);
        const Array<float> cellB = p.shapeWord(b.glyphWord, cellEm, kBlack, &wb);
        const float penB = -float(p.drawWord(nullptr, a.glyphWord, cellSize, 0, 0, kBlack));
        float rightA = 0, rightB = 0, left = 0;
        p.wordBox(cellA, wa, cellEm, &rightA, &left);
        p.wordBox(cellB, wb, cellEm, &rightB, &left);
        report("cell", streamGap(p, cellA, -rightA, cellB, penB - rightB, cellEm));
        float box = 0;
        const Array<float> imageA = p.shapeWordBox(a.glyphWord, imageEm, kBlack, &box);
        const Array<float> imageB = p.shapeWordBox(b.glyphWord, imageEm, kBlack, nullptr);
        report("line image", streamGap(p, imageA, 0, imageB, -box, imageEm));
    }
}

int drawCheck(const QStringList& args)
{
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    if (args.size() < 1 || args.size() > 2 || !QFileInfo(args.at(0)).isDir()) {
        QTextStream(stderr) << "usage: zvn-tool drawcheck DATAFOLDER [FONT]\n";
        return 2;
    }
    shaperdata::FontSource font;
    const QString fontPath = args.size() > 1 ? args.at(1) : defaultFont();
    QString error;
    if (fontPath.isEmpty() || !font.open(fontPath, &error)) {
        out << "drawcheck: cannot open the font " << fontPath << " " << error << "\n";
        return 1;
    }
    setLogFilePath(QDir::temp().filePath(QStringLiteral("zvn-drawcheck.log")));
    // The check opens, builds and logs only in a copy of its own, so the given
    // folder (often the sample data the programs start from) stays as it was.
    QTemporaryDir work;
    const QDir given(args.at(0));
    for (const QFileInfo& file : given.entryInfoList(QDir::Files)) {
        if (!QFile::copy(file.filePath(), QDir(work.path()).filePath(file.fileName()))) {
            out << "drawcheck: " << file.fileName() << " does not copy\n";
            return 1;
        }
    }
    const QDir folder(work.path());
    DrawCheckHost host(folder.path());
    if (!host.database().isOpen()) {
        out << "drawcheck: the database does not open\n";
        return 1;
    }
    Ref<HadithDataCache> words(new HadithDataCache(&host, folder.filePath(QStringLiteral("2.bin"))));
    if (!words->open()) {
        out << "drawcheck: the hadith data cache failed\n";
        return 1;
    }
    Ref<ZomelProcessor> shared(new ZomelProcessor(folder.filePath(QStringLiteral("1.bin"))));
    ZomelProcessor& processor = *shared;
    if (processor.engine.isNull()) {
        out << "drawcheck: the shaper's archive does not load\n";
        return 1;
    }
    const int paneSize = 20;
    const int cellSize = 17;
    Counts counts;
    QSqlQuery q(host.database());
    q.exec(QStringLiteral("select TextNumber, IsHadith from dtText order by TextNumber"));
    while (q.next()) {
        const qint32 textNumber = q.value(0).toInt();
        const bool hadith = q.value(1).toInt() > 0;
        std::unique_ptr<TextData> data(TextData::create(words, textNumber));
        if (!data)
            continue;
        QList<Tile> screen, print;
        QList<TextParagraph> screenParagraphs, printParagraphs;
        QList<int> starts;
        layoutHadithText(hadith, &screen, &screenParagraphs, &starts, data.get(), &processor, float(paneSize), true);
        starts.clear();
        const PrintSizes sizes = printSizes(96, QString());
        layoutHadithText(hadith, &print, &printParagraphs, &starts, data.get(), &processor, sizes.textSize, false);

        // Pane tiles and result cells: every word's marks inside its picture
        // or cell, and where the pane puts them.
        const int cellHeight = ZomelProcessor::wordBoxHeight(cellSize);
        const float cellEm = float(ZomelProcessor::scaledSize(cellSize));
        const float paneEm = float(ZomelProcessor::scaledSize(paneSize));
        for (const TextParagraph& p : screenParagraphs) {
            ++counts.lines; // the paragraph drawn as one result-cell line
            for (int i = p.firstTile; i < p.firstTile + p.tileCount; ++i) {
                const Tile& t = screen.at(i);
                if (t.kind != Tile::Word)
                    continue;
                // The picture's origin: where its ink lies against the stream's.
                const QRectF own = glyphCommandInkBounds(t.commands, processor.glyphSets, 0, 0);
                const QVector<GlyphInk> paneInk = glyphCommandInk(t.commands, processor.glyphSets, 0, 0);
                QImage cell(int(processor.drawWord(nullptr, t.glyphWord, cellSize, 0, 0, kBlack)) + 4, cellHeight,
                            QImage::Format_ARGB32_Premultiplied);
                cell.fill(Qt::transparent);
                QPainter painter(&cell);
                processor.drawWord(&painter, t.glyphWord, cellSize, float(cell.width() - 2), 0, kBlack);
                painter.end();
                float w = 0;
                Array<float> cellStream = processor.shapeWord(t.glyphWord, cellEm, kBlack, &w);
                float boxRight = 0, boxLeft = 0;
                processor.wordBox(cellStream, w, cellEm, &boxRight, &boxLeft);
                const QVector<GlyphInk> cellInk =
                    glyphCommandInk(cellStream, processor.glyphSets, float(cell.width() - 2) - boxRight,
                                    ZomelProcessor::wordBoxAscent(cellEm));
                int cut = 0;
                for (const GlyphInk& g : cellInk)
                    if (g.info == 4 && (g.ink.top() < 0 || g.ink.bottom() > cellHeight)) {
                        ++cut;
                        out << "  cell mark ink " << g.ink.top() / cellEm - 1.8 << ".." << g.ink.bottom() / cellEm - 1.8
                            << " em from the baseline\n";
                    }
                if (!own.isEmpty() && (own.width() > t.pixmap.width() + 1 || own.height() > t.pixmap.height() + 1))
                    ++cut;
                const int away = marksAway(markOffsets(paneInk, paneEm), markOffsets(cellInk, cellEm));
                if (cut || away)
                    out << "text " << textNumber << " word " << t.text << ": " << cut << " marks cut off, " << away
                        << " away from their letter\n";
                counts.cut += cut;
                counts.away += away;
            }
        }
        const QHash<int, float> screenGaps = fontGaps(font, screen);
        checkGaps(processor, screen, screenGaps, cellSize, counts, out, textNumber);
        const QHash<int, float> printGaps = fontGaps(font, print);
        for (GlyphOutput output : {GlyphOutput::FontOnPdf, GlyphOutput::Outlines})
            checkPrint(shared, printGaps, print, printParagraphs, output, work.path(), counts, out, textNumber);
    }
    out << counts.lines << " lines, " << counts.gaps << " gaps narrower than the font's, " << counts.cut
        << " marks cut off, " << counts.away << " marks away from their letter\n";
    return counts.gaps || counts.cut || counts.away ? 1 : 0;
}

} // namespace

ZVN_TOOL_GUI_COMMAND(
    "drawcheck",
    "DATAFOLDER [FONT]   word gaps against the font's and marks in the pane, print, result cells and line images",
    drawCheck);

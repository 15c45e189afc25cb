// zvn-tool drawcheck: every text of a data folder laid out as the reading pane
// sets it, printed to PDF both ways (glyph fonts and plain outlines) and read
// back through pdftoppm, and drawn as result-cell lines; per line it reports
// word gaps narrower than half the pane's gap for the same two words, marks
// whose ink leaves their tile or cell, and marks whose offset from their
// letter differs from the pane's by more than 0.05 em.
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
    return float(r.first + (left.pixmap.width() - 1 - l.second)) / s;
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
void checkPrint(ZomelProcessor& processor, const Ref<ZomelProcessor>& shared, const QList<Tile>& screenTiles,
                const QList<Tile>& tiles, const QList<TextParagraph>& paragraphs, GlyphOutput output,
                const QString& work, Counts& counts, QTextStream& out, qint32 textNumber)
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
                if (!isWordTile(a) || !isWordTile(b) || i + 1 >= screenTiles.size())
                    continue;
                const float reference = paneGap(processor, screenTiles.at(i), screenTiles.at(i + 1));
                if (reference <= 0)
                    continue;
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
                if (gap < 0.5f * reference) {
                    ++lineGaps;
                    out << "text " << textNumber << " page " << pg + 1 << " line " << l + 1 << ": gap "
                        << QString::number(gap, 'f', 3) << " em after tile " << i << " (pane "
                        << QString::number(reference, 'f', 3) << ")\n";
                }
            }
            counts.gaps += lineGaps;
            y += line.height;
        }
    }
}

int drawCheck(const QStringList& args)
{
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    if (args.size() != 1 || !QFileInfo(args.at(0)).isDir()) {
        QTextStream(stderr) << "usage: zvn-tool drawcheck DATAFOLDER\n";
        return 2;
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
                Array<float> cellStream = processor.shapeWord(t.glyphWord, cellEm, kBlack, nullptr);
                const float w = float(processor.drawWord(nullptr, t.glyphWord, cellSize, 0, 0, kBlack)) / 1.14f;
                const QVector<GlyphInk> cellInk = glyphCommandInk(cellStream, processor.glyphSets,
                                                                  float(cell.width() - 2) - 0.07f * w, 1.35f * cellEm);
                int cut = 0;
                for (const GlyphInk& g : cellInk)
                    if (g.info == 4 && (g.ink.top() < 0 || g.ink.bottom() > cellHeight)) {
                        ++cut;
                        out << "  cell mark ink " << g.ink.top() / cellEm - 1.35 << ".."
                            << g.ink.bottom() / cellEm - 1.35 << " em from the baseline\n";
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
        for (GlyphOutput output : {GlyphOutput::FontOnPdf, GlyphOutput::Outlines})
            checkPrint(processor, shared, screen, print, printParagraphs, output, work.path(), counts, out, textNumber);
    }
    out << counts.lines << " lines, " << counts.gaps << " gaps too narrow, " << counts.cut << " marks cut off, "
        << counts.away << " marks away from their letter\n";
    return counts.gaps || counts.cut || counts.away ? 1 : 0;
}

} // namespace

ZVN_TOOL_GUI_COMMAND("drawcheck", "DATAFOLDER   word gaps and marks in the pane, print and result cells", drawCheck);

// A synthetic text of about 150 A4 pages with a marginal note every hundred
// words, shaped, paginated and painted to PDF by the print document, beside
// the same words and notes printed by Qt's own QTextDocument (system font,
// HarfBuzz shaping, Qt's line breaking) into a PDF of the same page size.
// The first print of each in a session (a process of its own, the shaper
// loaded as the viewer has it, the glyph fonts and Qt's fonts not yet built)
// and the peak memory of one run of each are measured in child processes.
//   bench_print [--peak=print|document] [--first=print|document] [--write=FILE]
#include "shaper/renderer/zomelprocessor.h"
#include "shaper/tiles/printtiles.h"
#include "views/printdocument.h"
#include "views/textprinter.h"
#include "ratiolines.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextOption>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

const int kWords = 42000;
const int kWordsPerNote = 100;

// Words of a real hadith, repeated.
const char* const kSource =
    "حدثنا يحيى بن بكير قال حدثنا الليث عن عقيل عن ابن شهاب عن عروة بن الزبير عن عائشة أم المؤمنين أنها قالت "
    "أول ما بدئ به رسول الله من الوحى الرؤيا الصالحة فى النوم فكان لا يرى رؤيا إلا جاءت مثل فلق الصبح "
    "ثم حبب إليه الخلاء وكان يخلو بغار حراء فيتحنث فيه وهو التعبد الليالى ذوات العدد قبل أن ينزع إلى أهله";
const char* const kNote = "كذا فى ب و ظ 1 وفى ص «يتحنث» بغير فاء والمثبت من النسخة الظاهرية الأولى";

struct Text {
    QStringList words;
    QStringList notes;
};

const Text& text()
{
    static Text t = [] {
        Text t;
        const QStringList source = QString::fromUtf8(kSource).split(QLatin1Char(' '));
        for (int i = 0; i < kWords; ++i)
            t.words << source.at(i % source.size());
        for (int k = 0; k < kWords / kWordsPerNote; ++k)
            t.notes << QStringLiteral("%1 %2").arg(k + 1).arg(QString::fromUtf8(kNote));
        return t;
    }();
    return t;
}

ZomelProcessor& renderer()
{
    static ZomelProcessor r(QDir(QStringLiteral(ZVN_SAMPLE_DIR)).filePath(QStringLiteral("1.bin")));
    return r;
}

void setUp(QPrinter& printer, const QString& file)
{
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(file);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// Shapes, paginates and paints the text; returns the page count.
int printWithDocument(const QString& file)
{
    QPrinter printer(QPrinter::ScreenResolution);
    setUp(printer, file);
    QPainter painter(&printer);
    const PrintSizes sizes = printSizes(printer.resolution(), QStringLiteral("small"));
    const QRect frame = printFrame(sizes.scale, printer.paperRect(QPrinter::DevicePixel).toRect(),
                                   printer.pageRect(QPrinter::DevicePixel).toRect());
    // The body as the text layout gives it: word tiles, a note mark on every
    // hundredth word, paragraphs of 400 words.
    QList<Tile> tiles =
        makeTextTiles(&renderer(), text().words.join(QLatin1Char(' ')), sizes.textSize, printcolours::black, 1);
    QList<TextParagraph> paragraphs;
    for (int i = 0; i < tiles.size(); i += 400) {
        TextParagraph p;
        p.wrapMode = 2;
        p.firstTile = i;
        p.tileCount = qMin(400, tiles.size() - i);
        paragraphs << p;
    }
    for (int k = 0; k < text().notes.size(); ++k)
        tiles[k * kWordsPerNote + kWordsPerNote / 2].noteNumber = k + 1;
    ZomelPrintRenderer print(Ref<ZomelProcessor>(&renderer(), false));
    PrintDocument document(&print, tiles, paragraphs, printNoteLines(text().notes), printNoteAnchors(tiles),
                           sizes.textSize, sizes.noteSize, QStringLiteral("صحيح البخارى"), QStringLiteral("حديث 3"));
    document.paginate(frame, sizes.scale, false);
    for (int i = 0; i < document.pages.size(); ++i) {
        painter.save();
        document.pages.at(i).paint(&painter, &print);
        painter.restore();
        if (i + 1 < document.pages.size())
            printer.newPage();
    }
    painter.end();
    return document.pages.size();
}

// The same words and notes through QTextDocument, at the same sizes and frame.
int printWithTextDocument(const QString& file)
{
    QPrinter printer(QPrinter::ScreenResolution);
    setUp(printer, file);
    const PrintSizes sizes = printSizes(printer.resolution(), QStringLiteral("small"));
    const QRect frame = printFrame(sizes.scale, printer.paperRect(QPrinter::DevicePixel).toRect(),
                                   printer.pageRect(QPrinter::DevicePixel).toRect());
    QString html = QStringLiteral("<html><body dir='rtl' style='font-size:%1px'>").arg(int(sizes.textSize));
    for (int i = 0; i < text().words.size(); i += 400)
        html += QStringLiteral("<p align='justify'>%1</p>").arg(text().words.mid(i, 400).join(QLatin1Char(' ')));
    for (const QString& note : text().notes)
        html += QStringLiteral("<p style='color:red; font-size:%1px'>%2</p>").arg(int(sizes.noteSize)).arg(note);
    html += QStringLiteral("</body></html>");
    QTextDocument document;
    document.setHtml(html);
    document.setPageSize(frame.size());
    document.print(&printer);
    return document.pageCount();
}

// VmRSS or VmHWM of /proc/self/status, in kB.
long statusKilobytes(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a new peak at the current resident size.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void BM_PrintDocumentToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("print.pdf"));
    int pages = 0;
    for (auto _ : state)
        pages = printWithDocument(file);
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = QFileInfo(file).size() / 1e6;
}

void BM_QTextDocumentToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("document.pdf"));
    int pages = 0;
    for (auto _ : state)
        pages = printWithTextDocument(file);
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = QFileInfo(file).size() / 1e6;
}

BENCHMARK(BM_PrintDocumentToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QTextDocumentToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// One run in a child process (--peak= or --first=); the number it prints.
double childRun(const char* self, const char* option, const char* what)
{
    QProcess p;
    p.start(QString::fromLocal8Bit(self), {QStringLiteral("--%1=%2").arg(QLatin1String(option), QLatin1String(what))});
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble();
}

// Peak resident size of one run, in MB.
double childPeak(const char* self, const char* what)
{
    const double kb = childRun(self, "peak", what);
    return kb < 0 ? -1 : kb / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write=", 8) == 0) {
            // Keeps the print document's PDF for a look at its content streams.
            printWithDocument(QString::fromLocal8Bit(argv[i] + 8));
            return 0;
        }
        if (std::strncmp(argv[i], "--first=", 8) == 0) {
            // Seconds of a session's first print.
            QTemporaryDir dir;
            text();
            if (renderer().failed)
                return 1;
            QElapsedTimer timer;
            timer.start();
            if (std::strcmp(argv[i] + 8, "print") == 0)
                printWithDocument(dir.filePath(QStringLiteral("p.pdf")));
            else
                printWithTextDocument(dir.filePath(QStringLiteral("d.pdf")));
            std::printf("%.6f\n", timer.nsecsElapsed() / 1e9);
            return 0;
        }
        if (std::strncmp(argv[i], "--peak=", 7) == 0) {
            QTemporaryDir dir;
            text();
            renderer();
            resetPeak();
            const long before = statusKilobytes("VmRSS:");
            if (std::strcmp(argv[i] + 7, "print") == 0)
                printWithDocument(dir.filePath(QStringLiteral("p.pdf")));
            else
                printWithTextDocument(dir.filePath(QStringLiteral("d.pdf")));
            std::printf("%ld\n", statusKilobytes("VmHWM:") - before);
            return 0;
        }
    }
    if (renderer().failed) {
        std::fprintf(stderr, "staged shaper archive missing\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Once more each, timed on their own, for the ratio line of a later print:
    // the runs above built the glyph fonts and Qt's fonts.
    QElapsedTimer timer;
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("p.pdf")), reference = dir.filePath(QStringLiteral("d.pdf"));
    timer.start();
    const int pages = printWithDocument(ours);
    const double printSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const int docPages = printWithTextDocument(reference);
    const double docSeconds = timer.nsecsElapsed() / 1e9;
    benchratio::pairs()[QStringLiteral("%1 pages to PDF (%2 pages in QTextDocument), a later print")
                            .arg(pages)
                            .arg(docPages)
                            .toStdString()] = {printSeconds, docSeconds};
    // The first print of a session, each side in a fresh process of its own,
    // three of each in turn; each side's fastest, the least disturbed.
    double firstPrint = -1, firstDocument = -1;
    for (int run = 0; run < 3; ++run) {
        const double p = childRun(argv[0], "first", "print"), d = childRun(argv[0], "first", "document");
        firstPrint = p > 0 && (firstPrint < 0 || p < firstPrint) ? p : firstPrint;
        firstDocument = d > 0 && (firstDocument < 0 || d < firstDocument) ? d : firstDocument;
    }
    if (firstPrint > 0 && firstDocument > 0)
        benchratio::pairs()[QStringLiteral("%1 pages to PDF (%2 pages in QTextDocument), the first print of a session")
                                .arg(pages)
                                .arg(docPages)
                                .toStdString()] = {firstPrint, firstDocument};
    else
        std::fprintf(stderr, "bench_print: the first-print runs failed\n");
    benchratio::print("print document", "QTextDocument", 1e3, "ms");
    std::printf("PDF: print document %.2f MB, QTextDocument %.2f MB; peak +%.0f MB against +%.0f MB\n",
                QFileInfo(ours).size() / 1e6, QFileInfo(reference).size() / 1e6, childPeak(argv[0], "print"),
                childPeak(argv[0], "document"));
    return 0;
}

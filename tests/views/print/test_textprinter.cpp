// Printing a text: sizes, frame, note lines and headers; then the sample
// data's longest text with its notes printed to PDF at A4/large and
// Letter/small, read back with pdfinfo and pdftoppm; the refusals and the
// failures a user can meet.
#include "storage/cache/textdata.h"
#include "tests/testutil/testdata.h"
#include "query/engine/textrecords.h"
#include "shaper/renderer/zomelprocessor.h"
#include "storage/cache/marginalia.h"
#include "shaper/glyphs/glyphcommands.h"
#include "shaper/glyphs/glyphfont.h"
#include "shaper/glyphs/glyphset.h"
#include "views/textprinter.h"
#include "core/qttranslations.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QPrintDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGlyphRun>
#include <QListView>
#include <QRawFont>
#include <QScrollBar>
#include <QTextLayout>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPen>
#include <QMutex>
#include <QPrinter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "tests/testutil/uicloser.h"
#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

namespace {

// The application's text access on the test's own copy of the sample database.
class SampleSource : public PrintTextSource {
public:
    explicit SampleSource(const QString& dbFile)
    {
        db = testutil::addDatabase(QStringLiteral("print-sample"), dbFile);
        db.open();
        processor =
            Ref<ZomelProcessor>(new ZomelProcessor(QDir(testutil::sampleData()).filePath(QStringLiteral("1.bin"))));
    }
    ~SampleSource() override
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("print-sample"));
    }

    TextRecord* textRecord(qint32 textNumber) override
    {
        if (records.contains(textNumber))
            return &records[textNumber];
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select REFID, IsHadith, ContentNodeID, CachedHNUM from dtText where TextNumber = ?"));
        q.addBindValue(textNumber);
        if (!q.exec() || !q.next())
            return nullptr;
        TextRecord& r = records[textNumber];
        r.textNumber = textNumber;
        r.refId = q.value(0).toInt();
        r.isHadith = q.value(1).toInt();
        r.contentNodeId = q.value(2).toInt();
        r.hadithNumber = q.value(3).toInt();
        return &r;
    }
    Ref<TextMarginalia> textMarginalia(qint32 textNumber, bool plain) override
    {
        ++marginaliaCalls;
        EXPECT_TRUE(plain);
        return readTextMarginalia(db, textNumber, plain, plainNoteFragments);
    }
    QStringList textContentPath(qint32 textNumber) override
    {
        QStringList path;
        TextRecord* r = textRecord(textNumber);
        if (!r)
            return path;
        QSqlQuery q(db);
        int node = r->contentNodeId;
        while (node > 0) {
            q.prepare(QStringLiteral("select ParentID, NodeTitle from dtContentIndex where ID = ?"));
            q.addBindValue(node);
            if (!q.exec() || !q.next() || q.value(0).toInt() == 0)
                break;
            path << q.value(1).toString().replace(QLatin1Char('.'), QLatin1Char(' '));
            node = q.value(0).toInt();
        }
        q.prepare(QStringLiteral("select RefTitle from dtReferences where REFID = ?"));
        q.addBindValue(r->refId);
        if (q.exec() && q.next())
            path << q.value(0).toString();
        return path;
    }
    Ref<ZomelProcessor> renderer() override
    {
        if (lock) {
            bool free = true;
            std::thread other([&] {
                free = lock->tryLock();
                if (free)
                    lock->unlock();
            });
            other.join();
            lockHeldWhileShaping = !free;
        }
        return processor;
    }

    Ref<TextData> textData(qint32 textNumber)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select headWords, tokenizedWords, clearedText, ctHeadWords, subtokens from dtXmlText "
                                 "where TextNumber = ?"));
        q.addBindValue(textNumber);
        if (!q.exec() || !q.next())
            return Ref<TextData>();
        return Ref<TextData>(new TextData(textNumber, q.value(0).toString(), q.value(1).toString(),
                                          q.value(2).toString(), q.value(3).toString(), q.value(4).toString()));
    }
    // The text with the most words, as the sample data holds it.
    qint32 longestText()
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("select TextNumber from dtXmlText order by length(tokenizedWords) desc limit 1"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    int noteCount(qint32 textNumber)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select count(*) from dtMarginalia where TextNumber = ?"));
        q.addBindValue(textNumber);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    QSqlDatabase db;
    QMap<qint32, TextRecord> records;
    Ref<ZomelProcessor> processor;
    int marginaliaCalls = 0;
    QMutex* lock = nullptr;
    bool lockHeldWhileShaping = false;
};

class FakeDialogs : public PrintDialogs {
public:
    QString pdfFileName(QWidget*) override
    {
        ++fileAsks;
        return file;
    }
    bool choosePrinter(QWidget*, QPrinter* printer) override
    {
        ++printerAsks;
        // What a user's printer would be; here a PDF to look at.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printerFile);
        return acceptPrinter;
    }
    void warning(QWidget*, const QString& title, const QString& text) override { warnings << title + "|" + text; }

    QString file;
    QString printerFile;
    bool acceptPrinter = true;
    int fileAsks = 0;
    int printerAsks = 0;
    QStringList warnings;
};

QString run(const QString& program, const QStringList& args, bool* ok)
{
    QProcess p;
    p.start(program, args);
    *ok = p.waitForStarted(10000) && p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit
          && p.exitCode() == 0;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& file, QString* info)
{
    bool ok = false;
    *info = run(QStringLiteral("pdfinfo"), {file}, &ok);
    if (!ok)
        return -1;
    for (const QString& line : info->split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

struct Ink {
    int red = 0, grey = 0, dark = 0;
};

// Counts of red, grey and near-black pixels inside a rectangle of a page picture.
Ink inkIn(const QImage& page, const QRect& area)
{
    Ink ink;
    const QRect r = area.intersected(page.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 90 && c.blue() < 90)
                ++ink.red;
            else if (qAbs(c.red() - c.green()) < 12 && qAbs(c.green() - c.blue()) < 12 && c.red() > 100
                     && c.red() < 190)
                ++ink.grey;
            else if (c.red() < 60 && c.green() < 60 && c.blue() < 60)
                ++ink.dark;
        }
    return ink;
}

} // namespace

TEST(PrintSetup, SizesAndFrame)
{
    struct Case {
        const char* word;
        float text;
        float note;
    } cases[] = {{"large", 27, 22.5f}, {"small", 18, 15}, {"Large", 18, 15}, {"", 18, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const PrintSizes s = printSizes(72, QString::fromUtf8(c.word));
        EXPECT_FLOAT_EQ(s.scale, 1);
        EXPECT_FLOAT_EQ(s.textSize, c.text);
        EXPECT_FLOAT_EQ(s.noteSize, c.note);
    }
    // A screen-resolution PDF at 96 dpi.
    const PrintSizes s = printSizes(96, QStringLiteral("small"));
    EXPECT_FLOAT_EQ(s.scale, 4.0f / 3);
    EXPECT_FLOAT_EQ(s.textSize, 24);
    EXPECT_FLOAT_EQ(s.noteSize, 20);
    const QRect a4(0, 0, 794, 1123);
    const QRect frame = printFrame(s.scale, a4, a4);
    EXPECT_EQ(frame.left(), 146);
    EXPECT_EQ(a4.right() - frame.right(), 146);
    EXPECT_EQ(frame.top(), 106);
    EXPECT_EQ(a4.bottom() - frame.bottom(), 106);
}

TEST(PrintSetup, NoteLinesAndHeaders)
{
    const QString word = QString::fromUtf8("كذا");
    struct Case {
        QString row;
        QString line;
    } cases[] = {
        {"3-" + word, "1 3 " + word},
        {"3 -" + word, "1 3  " + word},
        {"  12 - " + word, "1   12   " + word}, // blanks kept, the dash alone goes
        {word + " - " + word, "1 " + word + " - " + word},
        {"- " + word, "1   " + word}, // a leading dash goes too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        EXPECT_EQ(printNoteLines({c.row}).value(0), c.line);
    }
    EXPECT_EQ(printNoteLines({"a", "b"}).value(1), "2 b");

    QString title, source;
    printHeaders(true, 25, {"باب", "صحيح البخارى"}, &title, &source);
    EXPECT_EQ(title, QString::fromUtf8("حديث 25"));
    EXPECT_EQ(source, QString::fromUtf8("صحيح البخارى"));
    printHeaders(false, 0, {"باب", "كتاب", "صحيح البخارى"}, &title, &source);
    EXPECT_EQ(title, QString::fromUtf8("كتاب"));
    EXPECT_EQ(source, QString::fromUtf8("صحيح البخارى"));
    printHeaders(false, 0, {"صحيح مسلم"}, &title, &source);
    EXPECT_TRUE(title.isEmpty());
    EXPECT_EQ(source, QString::fromUtf8("صحيح مسلم"));
    printHeaders(false, 0, {}, &title, &source);
    EXPECT_TRUE(title.isEmpty() && source.isEmpty());
}

class PrintSample : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::ensureWidgetApp();
        const QString sample = testutil::sampleData() + QStringLiteral("/6.bin");
        ASSERT_TRUE(QFile::exists(sample)) << "sample data missing";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(sample, dir.filePath("6.bin")));
        source.reset(new SampleSource(dir.filePath("6.bin")));
        ASSERT_TRUE(source->db.isOpen());
        ASSERT_FALSE(source->processor->failed) << "staged shaper archive missing";
        screens = qEnvironmentVariable("ZVN_BINARY_DIR") + QStringLiteral("/screens");
        QDir().mkpath(screens);
    }

    // Prints to PDF and returns the outcome.
    TextPrinter::Outcome printPdf(TextPrinter& printer, qint32 text, int paper, const QString& font,
                                  const QString& file)
    {
        dialogs.file = file;
        return printer.print(nullptr, source.get(), text, source->textData(text), paper, font, true, nullptr);
    }

    QTemporaryDir dir;
    std::unique_ptr<SampleSource> source;
    FakeDialogs dialogs;
    QString screens;
};

TEST_F(PrintSample, LongestTextToPdfAtA4LargeAndLetterSmall)
{
    const qint32 text = source->longestText();
    ASSERT_GT(text, 0);
    ASSERT_GE(source->noteCount(text), 3) << "the longest sample text should carry notes";

    struct Case {
        const char* name;
        int paper;
        const char* font;
        const char* size;
    } cases[] = {{"print-a4-large", 0, "large", "(A4)"}, {"print-letter-small", 2, "small", "(letter)"}};
    int pagesA4Large = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = screens + "/" + c.name + ".pdf";
        QFile::remove(pdf);
        TextPrinter printer(&dialogs);
        ASSERT_EQ(printPdf(printer, text, c.paper, c.font, pdf), TextPrinter::Printed);
        EXPECT_TRUE(dialogs.warnings.isEmpty()) << qPrintable(dialogs.warnings.join("\n"));
        QString info;
        const int pages = pdfPages(pdf, &info);
        ASSERT_GT(pages, 0) << "pdfinfo (poppler-utils) could not read " << qPrintable(pdf);
        EXPECT_EQ(pages, printer.lastPageCount());
        EXPECT_GE(pages, 2);
        EXPECT_TRUE(info.contains(c.size)) << qPrintable(info);
        if (c.paper == 0)
            pagesA4Large = pages;

        // One picture pixel per device pixel of the print.
        bool ok = false;
        for (const QString& old : QDir(screens).entryList({QString(c.name) + "-*.png"}))
            QFile::remove(screens + "/" + old);
        run("pdftoppm", {"-r", "96", "-png", pdf, screens + "/" + c.name}, &ok);
        ASSERT_TRUE(ok) << "pdftoppm failed";
        const QStringList pngs = QDir(screens).entryList({QString(c.name) + "-*.png"}, QDir::Files, QDir::Name);
        ASSERT_EQ(pngs.size(), pages);
        const float s = 96 / 72.0f;
        for (int p = 0; p < pngs.size(); ++p) {
            SCOPED_TRACE(pngs[p].toStdString());
            const QImage page(screens + "/" + pngs[p]);
            ASSERT_FALSE(page.isNull());
            const QRect frame = printFrame(s, page.rect(), page.rect());
            // The band above the frame, clear of the first line's tallest letters.
            const Ink header = inkIn(page, QRect(frame.left(), frame.top() - 53, frame.width(), 40));
            const Ink body = inkIn(page, frame);
            const Ink number = inkIn(page, QRect(frame.center().x() - 40, frame.bottom() + 13, 80, 53));
            const Ink margins = inkIn(page, QRect(0, 0, frame.left() - 4, page.height()));
            EXPECT_GT(header.grey, 20) << "grey headers above the frame";
            EXPECT_EQ(header.red + header.dark, 0);
            EXPECT_GT(number.grey, 5) << "grey page number below the frame";
            EXPECT_GT(body.dark, 500) << "black calligraphy in the frame";
            EXPECT_EQ(margins.red + margins.dark + margins.grey, 0) << "nothing in the right-hand margin";
            // The text's notes carry no anchor marks, so they all go below the first page's body.
            if (p == 0)
                EXPECT_GT(body.red, 200) << "red notes on the first page";
            else
                EXPECT_EQ(body.red, 0);
        }
    }
    // The large print needs more pages for the same text.
    TextPrinter small(&dialogs);
    ASSERT_EQ(printPdf(small, text, 0, "small", dir.filePath("a4-small.pdf")), TextPrinter::Printed);
    EXPECT_LT(small.lastPageCount(), pagesA4Large);
}

TEST_F(PrintSample, RefusalsAndFailuresAreReportedAndWriteNothing)
{
    TextPrinter printer(&dialogs);
    {
        SCOPED_TRACE("unwritable file");
        const QString bad = dir.filePath("missing-folder/out.pdf");
        EXPECT_EQ(printPdf(printer, 4, 0, "small", bad), TextPrinter::DeviceFailed);
        ASSERT_EQ(dialogs.warnings.size(), 1);
        EXPECT_TRUE(dialogs.warnings[0].contains(bad));
        EXPECT_TRUE(dialogs.warnings[0].contains(QString::fromUtf8("تعذرت كتابة ملف الطباعة")));
        EXPECT_FALSE(QFile::exists(bad));
    }
    dialogs.warnings.clear();
    {
        SCOPED_TRACE("cancelled file dialog");
        EXPECT_EQ(printPdf(printer, 4, 0, "small", QString()), TextPrinter::Cancelled);
        EXPECT_TRUE(dialogs.warnings.isEmpty());
        EXPECT_EQ(printer.lastPageCount(), 0);
    }
    {
        SCOPED_TRACE("nothing loaded");
        const int asks = dialogs.fileAsks;
        EXPECT_EQ(printer.print(nullptr, source.get(), 4, Ref<TextData>(), 0, "small", true, nullptr),
                  TextPrinter::NothingLoaded);
        EXPECT_EQ(dialogs.fileAsks, asks);
        EXPECT_TRUE(dialogs.warnings.isEmpty());
    }
    {
        SCOPED_TRACE("text data without its record");
        const int asks = dialogs.fileAsks;
        dialogs.file = dir.filePath("norecord.pdf");
        EXPECT_EQ(printer.print(nullptr, source.get(), 999999, source->textData(4), 0, "small", true, nullptr),
                  TextPrinter::NoRecord);
        EXPECT_EQ(dialogs.fileAsks, asks);
        ASSERT_EQ(dialogs.warnings.size(), 1);
        EXPECT_TRUE(dialogs.warnings[0].contains(TextPrinter::noRecordText()));
        EXPECT_FALSE(QFile::exists(dialogs.file));
    }
    {
        SCOPED_TRACE("print dialog rejected, then accepted");
        dialogs.warnings.clear();
        dialogs.printerFile = dir.filePath("printer.pdf");
        dialogs.acceptPrinter = false;
        EXPECT_EQ(printer.print(nullptr, source.get(), 4, source->textData(4), 2, "large", false, nullptr),
                  TextPrinter::Cancelled);
        EXPECT_FALSE(QFile::exists(dialogs.printerFile));
        dialogs.acceptPrinter = true;
        EXPECT_EQ(printer.print(nullptr, source.get(), 4, source->textData(4), 2, "large", false, nullptr),
                  TextPrinter::Printed);
        QString info;
        EXPECT_EQ(pdfPages(dialogs.printerFile, &info), printer.lastPageCount());
        EXPECT_TRUE(info.contains("(letter)")) << qPrintable(info); // the paper size overrides the dialog's
        EXPECT_EQ(dialogs.printerAsks, 2);
    }
}

TEST_F(PrintSample, NotesAreFetchedOncePerTextAndTheRendererLockIsHeld)
{
    QMutex lock;
    source->lock = &lock;
    TextPrinter printer(&dialogs);
    dialogs.file = dir.filePath("twice.pdf");
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(printer.print(nullptr, source.get(), 2, source->textData(2), 0, "small", true, &lock),
                  TextPrinter::Printed);
    EXPECT_EQ(source->marginaliaCalls, 1);
    ASSERT_FALSE(printer.printMarginalia.isNull());
    EXPECT_EQ(printer.printMarginalia->notes.size(), 2);
    ASSERT_EQ(printer.print(nullptr, source.get(), 3, source->textData(3), 0, "small", true, &lock),
              TextPrinter::Printed);
    EXPECT_EQ(source->marginaliaCalls, 2);
    EXPECT_TRUE(source->lockHeldWhileShaping);
    // Released at the end.
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

namespace {

// How far apart two renderings of one page are as a reader sees them. The
// rasterizer shades the edges of embedded glyphs and of filled outlines a
// little differently (half a pixel apart, a little bolder), so a pixel counts
// as stray only when, in some colour channel, its value lies outside the range
// of the other picture's pixels within one of it. Strays are counted per
// square tile too: a lost dot or a bent stroke gathers in one place.
struct PictureDifference {
    int inkPixels = 0;   // pixels with ink in either picture
    int strayPixels = 0; // pixels the other picture does not explain, either way
    int worstTile = 0;   // most strays in one tile
    double inkRatio = 0; // total ink of the first over that of the second
};

PictureDifference comparePictures(const QImage& first, const QImage& second, int tile)
{
    PictureDifference d;
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size() || a.isNull())
        return d;
    const int w = a.width(), h = a.height();
    const int slack = 24;
    auto channel = [](QRgb p, int c) { return c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p); };
    auto explained = [&](const QImage& from, const QImage& in, int x, int y) {
        const QRgb p = reinterpret_cast<const QRgb*>(from.constScanLine(y))[x];
        for (int c = 0; c < 3; ++c) {
            int lo = 255, hi = 0;
            for (int yy = qMax(0, y - 1); yy <= qMin(h - 1, y + 1); ++yy) {
                const QRgb* line = reinterpret_cast<const QRgb*>(in.constScanLine(yy));
                for (int xx = qMax(0, x - 1); xx <= qMin(w - 1, x + 1); ++xx) {
                    lo = qMin(lo, channel(line[xx], c));
                    hi = qMax(hi, channel(line[xx], c));
                }
            }
            const int v = channel(p, c);
            if (v < lo - slack || v > hi + slack)
                return false;
        }
        return true;
    };
    const int tilesX = (w + tile - 1) / tile;
    QVector<int> strays(tilesX * ((h + tile - 1) / tile), 0);
    double inkA = 0, inkB = 0;
    for (int y = 0; y < h; ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb pa = la[x], pb = lb[x];
            inkA += 765 - qRed(pa) - qGreen(pa) - qBlue(pa);
            inkB += 765 - qRed(pb) - qGreen(pb) - qBlue(pb);
            if (qGray(pa) < 250 || qGray(pb) < 250)
                ++d.inkPixels;
            if (pa == pb)
                continue;
            if (!explained(a, b, x, y) || !explained(b, a, x, y)) {
                ++d.strayPixels;
                ++strays[(y / tile) * tilesX + x / tile];
            }
        }
    }
    for (int n : strays)
        d.worstTile = qMax(d.worstTile, n);
    d.inkRatio = inkB > 0 ? inkA / inkB : 0;
    return d;
}

// Page pictures of a PDF at a fixed resolution, in page order.
QList<QImage> pdfPictures(const QString& pdf, const QString& prefix, int dpi)
{
    bool ok = false;
    run(QStringLiteral("pdftoppm"), {"-r", QString::number(dpi), "-png", pdf, prefix}, &ok);
    QList<QImage> pages;
    if (!ok)
        return pages;
    const QFileInfo info(prefix);
    const QStringList files = QDir(info.path()).entryList({info.fileName() + "-*.png"}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        pages << QImage(info.path() + "/" + f);
    return pages;
}

void removePictures(const QString& prefix)
{
    const QFileInfo info(prefix);
    for (const QString& f : QDir(info.path()).entryList({info.fileName() + "-*.png"}, QDir::Files))
        QFile::remove(info.path() + "/" + f);
}

} // namespace

// The print goes to PDF with its glyphs as embedded fonts; what a reader sees
// must be what the old way, every glyph filled as its own outline, gave.
TEST_F(PrintSample, GlyphsFromTheEmbeddedFontLookAsTheirOutlines)
{
    const qint32 text = source->longestText();
    ASSERT_GT(text, 0);
    const QString fonts = screens + "/print-glyphs-font.pdf";
    const QString outlines = dir.filePath("print-glyphs-outlines.pdf");
    TextPrinter printer(&dialogs);
    ASSERT_EQ(printPdf(printer, text, 0, "large", fonts), TextPrinter::Printed);
    const int pages = printer.lastPageCount();
    printer.glyphOutput = GlyphOutput::Outlines;
    ASSERT_EQ(printPdf(printer, text, 0, "large", outlines), TextPrinter::Printed);
    ASSERT_EQ(printer.lastPageCount(), pages);

    // The outlines are stored once, not once per glyph drawn.
    EXPECT_LT(QFileInfo(fonts).size() * 4, QFileInfo(outlines).size())
        << QFileInfo(fonts).size() << " against " << QFileInfo(outlines).size();

    const QString fontPrefix = screens + "/print-glyphs-font";
    const QString outlinePrefix = screens + "/print-glyphs-outlines";
    removePictures(fontPrefix);
    removePictures(outlinePrefix);
    const QList<QImage> a = pdfPictures(fonts, fontPrefix, 300);
    const QList<QImage> b = pdfPictures(outlines, outlinePrefix, 300);
    ASSERT_EQ(a.size(), pages) << "pdftoppm (poppler-utils) could not read the PDF";
    ASSERT_EQ(b.size(), pages);
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p + 1);
        const PictureDifference d = comparePictures(a[p], b[p], 48);
        std::printf("page %d: %d stray of %d ink pixels, at most %d in a tile, ink ratio %.4f\n", p + 1, d.strayPixels,
                    d.inkPixels, d.worstTile, d.inkRatio);
        // A full page of text; the last page may hold a single line and its running head.
        EXPECT_GT(d.inkPixels, p + 1 < pages ? 50000 : 15000);
        EXPECT_LT(d.strayPixels, d.inkPixels / 1000) << d.strayPixels << " of " << d.inkPixels;
        EXPECT_LE(d.worstTile, 16);
        EXPECT_NEAR(d.inkRatio, 1.0, 0.03);
    }
}

// Every glyph of every set, large, as the embedded font draws it and as its
// outline fills: no glyph lost, moved or bent on its way into the font.
TEST_F(PrintSample, EveryGlyphOfEverySetPrintsAsItsOutline)
{
    const Ref<GlyphSetRegistry> sets = source->processor->glyphSets;
    ASSERT_FALSE(sets.isNull());
    const int columns = 12, rows = 16;
    const float cell = 64, size = 40;
    auto write = [&](const QString& file, GlyphOutput output, int* glyphCount) {
        QPdfWriter pdf(file);
        pdf.setResolution(96);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&pdf);
        int n = 0;
        for (int id : sets->setIds()) {
            const Ref<GlyphSet> set = sets->glyphSet(id);
            QList<int> codes = set->glyphMapping().keys();
            std::sort(codes.begin(), codes.end());
            for (int code : codes) {
                if (n > 0 && n % (columns * rows) == 0)
                    pdf.newPage();
                const int k = n % (columns * rows);
                // Origins a quarter pixel past a whole pixel of the 300 dpi
                // pictures: the rasteriser moves a glyph's origin back to that
                // whole pixel and snaps the edges of a filled rectangle (the
                // kashida strokes) to the nearest one; three quarters past, a
                // stroke's edges land over a pixel apart in the two pictures.
                const float x = 30.16f + (k % columns) * cell, y = 30.16f + (k / columns) * cell + 0.7f * cell;
                const float put[] = {3, float(id), float(code), size, size, 0, 0, 0};
                renderGlyphCommands(&painter, Array<float>(QVector<float>(std::begin(put), std::end(put))), sets, x, y,
                                    output);
                ++n;
            }
        }
        *glyphCount = n;
    };
    int glyphs = 0, again = 0;
    const QString fonts = screens + "/print-glyph-sheet-font.pdf";
    const QString outlines = screens + "/print-glyph-sheet-outlines.pdf";
    write(fonts, GlyphOutput::FontOnPdf, &glyphs);
    write(outlines, GlyphOutput::Outlines, &again);
    ASSERT_GT(glyphs, 500);
    const QList<QImage> a = pdfPictures(fonts, dir.filePath("gf"), 300);
    const QList<QImage> b = pdfPictures(outlines, dir.filePath("go"), 300);
    ASSERT_EQ(a.size(), (glyphs + columns * rows - 1) / (columns * rows));
    ASSERT_EQ(a.size(), b.size());
    if (!a.isEmpty()) {
        a.first().save(screens + "/print-glyph-sheet-font.png");
        b.first().save(screens + "/print-glyph-sheet-outlines.png");
    }
    for (int p = 0; p < a.size(); ++p) {
        SCOPED_TRACE(p + 1);
        // One tile per glyph cell.
        const PictureDifference d = comparePictures(a[p], b[p], int(cell * 300 / 96));
        std::printf("sheet %d: %d stray of %d ink pixels, at most %d in a cell, ink ratio %.4f\n", p + 1, d.strayPixels,
                    d.inkPixels, d.worstTile, d.inkRatio);
        EXPECT_LT(d.strayPixels, d.inkPixels / 1000 + 5) << d.strayPixels << " of " << d.inkPixels;
        EXPECT_LE(d.worstTile, 16);
        EXPECT_NEAR(d.inkRatio, 1.0, 0.03);
    }
}

namespace {

// The page content streams of a PDF Qt wrote, inflated; embedded font files
// (their dictionaries give /Length1) are left out, since their bytes can hold
// anything an operator count looks for.
QByteArray pdfContent(const QByteArray& pdf)
{
    QByteArray all;
    int at = 0;
    while ((at = pdf.indexOf("/FlateDecode", at)) >= 0) {
        const int object = pdf.lastIndexOf(" obj", at);
        const bool fontFile = object >= 0 && pdf.mid(object, at - object).contains("/Length1");
        const int start = pdf.indexOf("stream\n", at) + 7;
        const int end = pdf.indexOf("endstream", start);
        at = end;
        if (start < 7 || end < 0)
            break;
        if (fontFile)
            continue;
        QByteArray packed = pdf.mid(start, end - start);
        // qUncompress wants the inflated size first; an upper bound does.
        const quint32 bound = 64u << 20;
        packed.prepend(char(bound & 0xff))
            .prepend(char((bound >> 8) & 0xff))
            .prepend(char((bound >> 16) & 0xff))
            .prepend(char(bound >> 24));
        all += qUncompress(packed);
    }
    return all;
}

} // namespace

// On a PDF, glyphs drawn upright at one size become text of the set's embedded
// font; a glyph stretched out of its proportions and plain paths stay filled
// outlines, in stream order, and the painter's pen is left as it was. A code
// whose outline has no ink draws nothing either way. The codes are picked by
// number: a hash's order changes from run to run.
TEST_F(PrintSample, OnPdfGlyphsBecomeTextAndTheRestStaysOutlines)
{
    const Ref<GlyphSetRegistry> sets = source->processor->glyphSets;
    const Ref<GlyphSet> set = sets->glyphSet(302);
    ASSERT_FALSE(set.isNull());
    ASSERT_TRUE(set->printFont().isValid());
    QList<int> codes = set->glyphMapping().keys();
    std::sort(codes.begin(), codes.end());
    auto inked = [&](int code) {
        QPainterPath path;
        set->appendGlyph(path, code, 0, 0, 30, 30);
        return !path.isEmpty();
    };
    const auto withInk = std::find_if(codes.cbegin(), codes.cend(), inked);
    const auto withoutInk = std::find_if_not(codes.cbegin(), codes.cend(), inked);
    ASSERT_NE(withInk, codes.cend());
    // The sample's set maps codes to blank outlines too (spaces).
    ASSERT_NE(withoutInk, codes.cend());
    const QList<float> triangle = {4, 0, 6, 10, 10, 7, 20, 10, 7, 20, 20, 5};
    for (const int code : {*withInk, *withoutInk}) {
        const bool ink = inked(code);
        const QList<float> upright = {3, 302, float(code), 30, 30, 0, 0, 0};
        const QList<float> stretched = {3, 302, float(code), 30, 45, 40, 0, 0};
        for (GlyphOutput output : {GlyphOutput::FontOnPdf, GlyphOutput::Outlines}) {
            SCOPED_TRACE(QStringLiteral("code %1, %2, %3")
                             .arg(code)
                             .arg(ink ? "ink" : "blank")
                             .arg(output == GlyphOutput::FontOnPdf ? "font" : "outlines")
                             .toStdString());
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            {
                QPdfWriter pdf(&buffer);
                QPainter painter(&pdf);
                painter.setPen(QPen(Qt::green, 3));
                renderGlyphCommands(&painter, Array<float>(upright + stretched + triangle + upright), sets, 100, 100,
                                    output);
                EXPECT_EQ(painter.pen(), QPen(Qt::green, 3));
            }
            const QByteArray content = pdfContent(buffer.data());
            ASSERT_FALSE(content.isEmpty());
            const bool font = ink && output == GlyphOutput::FontOnPdf;
            const int glyphFills = !ink ? 0 : font ? 1 : 3;
            EXPECT_EQ(content.count("Tj"), font ? 2 : 0);
            EXPECT_EQ(content.count("f*"), glyphFills + 1); // and the triangle
            EXPECT_EQ(buffer.data().contains("/FontFile2"), font);
            // Stream order: the first glyph's text comes before the stretched glyph's fill.
            if (font) {
                EXPECT_LT(content.indexOf("Tj"), content.indexOf("f*"));
            }
        }
    }
}

// A closed stroke drawn beside letters (a kashida) goes out as a glyph of a
// font of strokes once its shape was seen: the PDF holds its curves once, and
// the page looks as the same stream filled as outlines. Colours alternate, so
// the open runs are drawn between the strokes.
TEST_F(PrintSample, RepeatedStrokesBecomeGlyphsAndLookAsTheirPaths)
{
    const Ref<GlyphSetRegistry> sets = source->processor->glyphSets;
    const Ref<GlyphSet> set = sets->glyphSet(302);
    ASSERT_FALSE(set.isNull());
    QList<int> codes = set->glyphMapping().keys();
    std::sort(codes.begin(), codes.end());
    const auto withInk = std::find_if(codes.cbegin(), codes.cend(), [&](int code) {
        QPainterPath path;
        set->appendGlyph(path, code, 0, 0, 30, 30);
        return !path.isEmpty() && path.boundingRect().width() > 5;
    });
    ASSERT_NE(withInk, codes.cend());
    const float code = float(*withInk);
    // A shape no other test draws: the stroke font of the process has not met it.
    const float length = 41.3f, bow = -3.7f, thickness = 4.9f;
    QList<float> stream;
    const int strokes = 3;
    for (int k = 0; k < strokes; ++k) {
        const float x = 200.0f * k;
        stream += {3, 302, code, 30, 30, x, 0, 1};
        const float s = x - 1;
        stream += {4,
                   1,
                   6,
                   s,
                   0,
                   8,
                   s - length / 3,
                   bow,
                   s - 2 * length / 3,
                   bow,
                   s - length,
                   0,
                   7,
                   s - length,
                   thickness,
                   8,
                   s - 2 * length / 3,
                   bow + thickness,
                   s - length / 3,
                   bow + thickness,
                   s,
                   thickness,
                   11,
                   5};
        stream += {1, 0, 1, 1, 0, 3, 302, code, 30, 30, x + 80, 0, 1, 2};
    }
    auto write = [&](const QString& file, GlyphOutput output) {
        QPdfWriter pdf(file);
        pdf.setResolution(96);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&pdf);
        GlyphRunBatch batch(&painter);
        // Letters a quarter pixel past a whole pixel of the 300 dpi pictures, as
        // on the glyph sheet: there the rasteriser's move of glyph origins
        // stays within a pixel.
        renderGlyphCommands(&painter, Array<float>(stream), sets, 100.24f, 300.24f, output, &batch);
    };
    const QString fonts = dir.filePath("strokes-font.pdf"), outlines = dir.filePath("strokes-outlines.pdf");
    write(fonts, GlyphOutput::FontOnPdf);
    write(outlines, GlyphOutput::Outlines);
    QFile file(fonts);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = pdfContent(file.readAll());
    // The first stroke's two curves; the later ones are text.
    EXPECT_EQ(content.count(" c\n"), 2) << content.constData();
    EXPECT_EQ(content.count("Tj"), 2 * strokes + strokes - 1);

    const QList<QImage> a = pdfPictures(fonts, dir.filePath("sf"), 300);
    const QList<QImage> b = pdfPictures(outlines, dir.filePath("so"), 300);
    ASSERT_EQ(a.size(), 1) << "pdftoppm (poppler-utils) could not read the PDF";
    ASSERT_EQ(b.size(), 1);
    a.first().copy(0, 700, 2000, 450).save(screens + "/print-strokes-font.png");
    b.first().copy(0, 700, 2000, 450).save(screens + "/print-strokes-outlines.png");
    const PictureDifference d = comparePictures(a.first(), b.first(), 48);
    std::printf("strokes: %d stray of %d ink pixels, at most %d in a tile, ink ratio %.4f\n", d.strayPixels,
                d.inkPixels, d.worstTile, d.inkRatio);
    EXPECT_GT(d.inkPixels, 3000);
    EXPECT_LT(d.strayPixels, d.inkPixels / 1000 + 5);
    EXPECT_LE(d.worstTile, 16);
    EXPECT_NEAR(d.inkRatio, 1.0, 0.03);
}

namespace {

// What pdftotext reads out of a PDF, NFKC-normalised (the eulogy sign and any
// presentation forms become their letters), the embedding marks it puts
// around right-to-left lines and left-to-right runs (digits, a comma) read as
// the blanks they stand between.
QString readBack(const QString& pdf, bool* ok)
{
    QString text = run(QStringLiteral("pdftotext"), {"-enc", "UTF-8", pdf, "-"}, ok);
    text = text.normalized(QString::NormalizationForm_KC);
    for (const QChar mark : {QChar(0x202A), QChar(0x202B), QChar(0x202C)})
        text.replace(mark, QLatin1Char(' '));
    return text;
}

// Characters no text of ours holds: private-use codes and controls.
int strayCharacters(const QString& text)
{
    int n = 0;
    for (QChar c : text)
        if (c.category() == QChar::Other_PrivateUse || (c.unicode() < 0x20 && c != '\n' && c != '\f'))
            ++n;
    return n;
}

// Every word of a text, as the stored text has it, in its order among the
// words read back (headers, page numbers and notes come between them); the
// words that are not found.
QStringList wordsNotReadBack(const Ref<TextData>& data, const QString& back, int* wantedCount)
{
    QStringList wanted;
    for (int i = 0; i < data->subtokenCode.size(); ++i)
        if (data->subtokenCode.at(i) >= 32)
            wanted << data->tokenizedWords.value(data->subtokenWord.at(i))
                          .mid(data->subtokenOffset.at(i), data->subtokenLength.at(i))
                          .normalized(QString::NormalizationForm_KC)
                          .trimmed();
    wanted.removeAll(QString());
    *wantedCount = wanted.size();
    const QStringList words = back.simplified().split(QLatin1Char(' '));
    // A page's foot (its notes and number) and the next page's header stand
    // between two words of the body.
    const int pageFurniture = 150;
    int at = 0;
    QStringList missing;
    for (const QString& w : wanted) {
        const int next = words.indexOf(w, at);
        if (next >= 0 && next - at < pageFurniture)
            at = next + 1;
        else
            missing << w;
    }
    return missing;
}

} // namespace

// The printed PDF reads back as the text: pdftotext gives the words of the
// body in their order, letters, ligatures, narration words and marks alike,
// the title with its number, and no private-use codes. The longest text is
// the sample's Bukhari hadith 3; the other is the text with the most marks.
TEST_F(PrintSample, PrintedTextReadsBackAsItsWords)
{
    QSqlQuery q(source->db);
    ASSERT_TRUE(q.exec(QStringLiteral("select TextNumber from dtXmlText order by length(tokenizedWords) - "
                                      "length(replace(tokenizedWords, char(1614), '')) desc limit 1")));
    ASSERT_TRUE(q.next());
    const qint32 marked = q.value(0).toInt();
    for (const qint32 text : {source->longestText(), marked}) {
        SCOPED_TRACE(text);
        ASSERT_GT(text, 0);
        const TextRecord* record = source->textRecord(text);
        ASSERT_TRUE(record);
        const QString pdf = screens + QStringLiteral("/print-text-%1.pdf").arg(text);
        TextPrinter printer(&dialogs);
        ASSERT_EQ(printPdf(printer, text, 0, "small", pdf), TextPrinter::Printed);
        bool ok = false;
        const QString back = readBack(pdf, &ok);
        ASSERT_TRUE(ok) << "pdftotext (poppler-utils) could not read " << qPrintable(pdf);
        // The first page and what it reads as, to look at.
        const QString page = screens + QStringLiteral("/print-text-%1").arg(text);
        removePictures(page);
        run(QStringLiteral("pdftoppm"), {"-f", "1", "-l", "1", "-r", "150", "-png", pdf, page}, &ok);
        QFile readBackFile(page + QStringLiteral(".txt"));
        if (readBackFile.open(QIODevice::WriteOnly))
            readBackFile.write(back.toUtf8());
        const QString flat = back.simplified();
        if (text == source->longestText()) {
            EXPECT_TRUE(flat.contains(QString::fromUtf8("حدثنا يحيى بن بكير"))) << qPrintable(flat.left(400));
            QString number = QString::number(record->hadithNumber);
            for (QChar& c : number)
                c = QChar(0x0660 + c.unicode() - '0'); // the font's digits
            EXPECT_TRUE(flat.contains(QString::fromUtf8("حديث ") + number)) << qPrintable(flat.left(200));
        }
        EXPECT_EQ(strayCharacters(back), 0);
        int wanted = 0;
        const QStringList missing = wordsNotReadBack(source->textData(text), back, &wanted);
        ASSERT_GT(wanted, 30);
        EXPECT_LE(missing.size() * 100, wanted)
            << missing.size() << " of " << wanted << " missing: " << qPrintable(missing.join(QLatin1Char(' ')));
    }
}

// The character maps are rewritten only in a file laid out as Qt writes it:
// anything else is refused and left as it was.
TEST_F(PrintSample, GlyphTextsGoOnlyIntoFilesLaidOutAsQtWritesThem)
{
    const QString printed = dir.filePath("whole.pdf");
    TextPrinter printer(&dialogs);
    ASSERT_EQ(printPdf(printer, 2, 0, "small", printed), TextPrinter::Printed);
    QFile in(printed);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    in.close();
    // Once rewritten, the file reads the same when rewritten again.
    EXPECT_EQ(glyphfont::withGlyphTexts(whole), whole);

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not a PDF", QByteArray("hello\nstartxref\n3\n%%EOF\n")},
        {"cut before its table", whole.left(whole.indexOf("\nxref\n"))},
        {"table pointing past an object", QByteArray(whole).replace("\nstartxref\n", "\nstartxref\n1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath("case.pdf");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        EXPECT_FALSE(glyphfont::writeGlyphTexts(file));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), c.bytes);
        out.close();
    }
}

// Buttons whose words do not fit inside their frame with room for its margins.
QStringList clippedButtons(QWidget* dialog)
{
    QStringList out;
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        const QFontMetrics m(b->font());
        if (m.boundingRect(b->text()).width() + m.height() > b->width())
            out << b->text();
    }
    return out;
}

// The characters of `pattern` as Qt draws them within `text` laid out in
// `direction`, from left to right: a bracket drawn mirrored reads as its mirror.
QString drawnLeftToRight(const QString& text, const QString& pattern, const QFont& font, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(100000);
    layout.endLayout();
    QList<QPair<qreal, QChar>> drawn;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        QHash<quint32, QChar> byGlyph;
        for (const QChar c : pattern) {
            const QVector<quint32> glyph = run.rawFont().glyphIndexesForString(QString(c));
            if (!glyph.isEmpty() && glyph.first() != 0)
                byGlyph.insert(glyph.first(), c);
        }
        for (int i = 0; i < run.glyphIndexes().size(); ++i)
            if (byGlyph.contains(run.glyphIndexes().at(i)))
                drawn << qMakePair(run.positions().at(i).x(), byGlyph.value(run.glyphIndexes().at(i)));
    }
    std::sort(drawn.begin(), drawn.end(),
              [](const QPair<qreal, QChar>& a, const QPair<qreal, QChar>& b) { return a.first < b.first; });
    QString out;
    for (const auto& d : drawn)
        out += d.second;
    return out;
}

TEST(PrintDialogsShown, DrawnOrderReadsMirroredPatternsAsAReaderSeesThem)
{
    testutil::ensureWidgetApp();
    const QFont font = QApplication::font();
    // A pattern after Arabic words in a right-to-left line: its brackets and
    // neutrals take the line's direction, as the dialog showed it.
    EXPECT_EQ(
        drawnLeftToRight(QStringLiteral("ملفات الطباعة (*.pdf)"), QStringLiteral("(*.pdf)"), font, Qt::RightToLeft)
            .toStdString(),
        "(pdf.*)");
    EXPECT_EQ(
        drawnLeftToRight(QStringLiteral("ملفات الطباعة (*.pdf)"), QStringLiteral("(*.pdf)"), font, Qt::LeftToRight)
            .toStdString(),
        "(*.pdf)");
}

// The save dialog of a PDF as the viewer shows it (Qt's Arabic texts, right to
// left): it opens in the documents folder, its buttons hold their whole words,
// and the file name and folder read left to right.
TEST(PrintDialogsShown, SaveDialogFitsItsArabicTextsAndOpensInTheDocuments)
{
    testutil::ensureWidgetApp();
    // The drivers below close each dialog once shown; this net only ends a wait
    // that would otherwise last, and dies with the test.
    testutil::disarmUiCloser();
    QTimer net;
    net.setSingleShot(true);
    QObject::connect(&net, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    net.start(60000);
    installQtTranslations();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    const QString documents = QDir::homePath() + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_EQ(documentsFolder(), documents);

    QString folder, picture, typesDrawn;
    QStringList clipped, placesCut, filesShown;
    bool sideScrolls = true;
    Qt::LayoutDirection nameDirection = Qt::RightToLeft, folderDirection = Qt::RightToLeft;
    testutil::onNextShown<QFileDialog>([&](QFileDialog* d) {
        folder = d->directory().absolutePath();
        clipped = clippedButtons(d);
        if (auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            typesDrawn = drawnLeftToRight(types->currentText(), QStringLiteral("(*.pdf)"), types->font(),
                                          types->layoutDirection());
            // Chosen by the reader, the item still filters as the dialog's filter.
            QMetaObject::invokeMethod(types, "activated", Q_ARG(int, types->currentIndex()));
        }
        if (auto* files = d->findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model")))
            filesShown = files->nameFilters();
        if (auto* side = d->findChild<QListView*>(QStringLiteral("sidebar"))) {
            const QFontMetrics m(side->font());
            for (int row = 0; row < side->model()->rowCount(); ++row) {
                const QString place = side->model()->index(row, 0).data().toString();
                if (m.horizontalAdvance(place) + std::max(0, side->iconSize().width()) > side->viewport()->width())
                    placesCut << place;
            }
            sideScrolls = side->horizontalScrollBar()->isVisible();
        }
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nameDirection = name->layoutDirection();
        if (auto* look = d->findChild<QComboBox*>(QStringLiteral("lookInCombo")))
            folderDirection = look->layoutDirection();
        picture = testutil::screenPath(QStringLiteral("print-save-dialog.png"));
        d->grab().save(picture);
        d->reject();
    });
    PrintDialogs dialogs;
    EXPECT_TRUE(dialogs.pdfFileName(nullptr).isEmpty());

    QStringList printClipped;
    QString printPicture;
    testutil::onNextShown<QPrintDialog>([&](QPrintDialog* d) {
        printClipped = clippedButtons(d);
        printPicture = testutil::screenPath(QStringLiteral("print-printer-dialog.png"));
        d->grab().save(printPicture);
        d->reject();
    });
    QPrinter printer;
    net.start(60000);
    EXPECT_FALSE(dialogs.choosePrinter(nullptr, &printer));
    QApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_TRUE(printClipped.isEmpty()) << qPrintable(printClipped.join(QStringLiteral(", ")));
    EXPECT_TRUE(QFileInfo::exists(printPicture));
    EXPECT_EQ(folder, documents);
    EXPECT_TRUE(clipped.isEmpty()) << qPrintable(clipped.join(QStringLiteral(", ")));
    EXPECT_EQ(nameDirection, Qt::LeftToRight);
    EXPECT_EQ(folderDirection, Qt::LeftToRight);
    EXPECT_EQ(typesDrawn.toStdString(), "(*.pdf)");
    EXPECT_EQ(filesShown, QStringList{QStringLiteral("*.pdf")});
    EXPECT_TRUE(placesCut.isEmpty()) << qPrintable(placesCut.join(QStringLiteral(", ")));
    EXPECT_FALSE(sideScrolls);
    EXPECT_TRUE(QFileInfo::exists(picture));
}

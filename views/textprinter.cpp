/*
 * Prints one text as laid-out pages, into a PDF file or on a chosen printer. print() drives the
 * work: it looks up the record, asks for the file or printer through PrintDialogs, sets up the
 * page, lays out the text under the renderer lock and paints page after page. The free functions
 * do the arithmetic and the text work in between and keep no state of their own. What lasts from
 * one print to the next is the page count, the fetched notes, the choice of dialogs and the glyph
 * output.
 */
#include "views/textprinter.h"

#include "app/hadithapplication.h"
#include "storage/cache/textdata.h"
#include "query/engine/textrecords.h"
#include "shaper/glyphs/glyphfont.h"
#include "shaper/renderer/zomelprocessor.h"
#include "storage/cache/marginalia.h"
#include "views/printdocument.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleOptionComboBox>
#include <QStylePainter>

PrintTextSource::~PrintTextSource() = default;

// A null record from here makes print() stop with NoRecord before it asks for a file or a printer.
TextRecord* ApplicationPrintSource::textRecord(qint32 textNumber)
{
    return app->getTextRecord(textNumber);
}

Ref<TextMarginalia> ApplicationPrintSource::textMarginalia(qint32 textNumber, bool plain)
{
    return app->getTextMarginalia(textNumber, plain);
}

QStringList ApplicationPrintSource::textContentPath(qint32 textNumber)
{
    return app->getTextContentPath(textNumber);
}

Ref<ZomelProcessor> ApplicationPrintSource::renderer()
{
    return app->getZomelProcessor();
}

PrintDialogs::~PrintDialogs() = default;

namespace {

// Paints a combo box's text left to right: a painter takes the application's
// direction, whatever the widget's, and a path in a right-to-left line reads mirrored.
class LeftToRightComboText : public QObject {
public:
    // The combo is also the parent, so Qt deletes the filter together with it and the stored
    // pointer stays valid.
    explicit LeftToRightComboText(QComboBox* combo) : QObject(combo), combo(combo) {}

    // Draws the combo anew on its Paint event and returns true, so the combo's own paintEvent()
    // does not run. Other events pass through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != combo || event->type() != QEvent::Paint)
            return false;
        QStylePainter painter(combo);
        painter.setLayoutDirection(Qt::LeftToRight);
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // Set before the edit field is measured, because the style places arrow and text by this
        // direction.
        option.direction = Qt::LeftToRight;
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.currentText = combo->currentText();
        option.currentIcon = combo->itemIcon(combo->currentIndex());
        option.iconSize = combo->iconSize();
        const QRect text =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        // Cut in the middle, so that the start of a path and its last folder stay readable. The
        // icon's width is taken off because icon and text share the edit field.
        option.currentText = combo->fontMetrics().elidedText(option.currentText, Qt::ElideMiddle,
                                                             text.width() - option.iconSize.width() - 4);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }

private:
    QComboBox* combo;
};

} // namespace

// Call it once the dialog has its buttons, file name and filters, and before exec(). Children are
// found by type and object name; a name that matches nothing is passed over.
void fitQtDialog(QDialog* dialog)
{
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->text().isEmpty())
            continue;
        // As wide as its words and a line's height on either side, whatever hint
        // the style gives for Arabic words under their marks.
        const QFontMetrics m(b->font());
        // Words 60 pixels wide in a font 20 pixels high ask for 60 + 2 * 20 = 100 pixels.
        const int wanted = m.boundingRect(b->text()).width() + 2 * m.height();
        if (qobject_cast<QPushButton*>(b))
            b->setMinimumWidth(std::max(b->minimumWidth(), wanted));
    }
    // The file dialog's name field and folder list, the print dialog's output file.
    for (const char* name : {"fileNameEdit", "lookInCombo", "filename"})
        for (QWidget* w : dialog->findChildren<QWidget*>(QLatin1String(name))) {
            w->setLayoutDirection(Qt::LeftToRight);
            if (auto* combo = qobject_cast<QComboBox*>(w))
                combo->installEventFilter(new LeftToRightComboText(combo));
        }
    // A filter's patterns read left to right: between Arabic words a bidi
    // resolution would mirror "(*.pdf)". Only the shown item changes; the dialog
    // filters by the texts it was given.
    for (QComboBox* types : dialog->findChildren<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < types->count(); ++i) {
            QString text = types->itemText(i);
            const int open = text.lastIndexOf(QLatin1Char('('));
            // An item that does not end in a bracket is left alone. That includes one handled by
            // an earlier call, which now ends in the mark.
            if (open < 0 || !text.endsWith(QLatin1Char(')')))
                continue;
            // U+200E is the invisible left-to-right mark. One before the opening bracket and one
            // after the closing bracket keep the whole pattern left to right.
            text.insert(open, QChar(0x200E));
            types->setItemText(i, text + QChar(0x200E));
        }
    // Room for the folder's path and the names beside the list, and a side bar
    // as wide as its longest place (the home folder's name) up to a third of
    // that: its own hint fits the first row only.
    dialog->adjustSize();
    const int line = QFontMetrics(dialog->font()).height();
    int width = 45 * line;
    for (QListView* side : dialog->findChildren<QListView*>(QStringLiteral("sidebar"))) {
        // With a line height of 16 the side bar asks for at most 240 pixels, a third of the 720
        // the dialog's width starts from.
        const int wanted = std::min(side->sizeHintForColumn(0) + 2 * side->frameWidth() + line, 15 * line);
        side->setMinimumWidth(std::max(side->minimumWidth(), wanted));
        // Only what goes beyond the side bar's own hint is added, so the file list does not lose
        // that room.
        width += std::max(0, wanted - side->sizeHint().width());
    }
    dialog->resize(std::max(dialog->width(), width), std::max(dialog->height(), 28 * line));
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The conditional covers both tests: an empty location and one that is no existing folder each
    // lead to the home folder.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString PrintDialogs::pdfFileName(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("حفظ ملف للطباعة"), documentsFolder(),
                       QStringLiteral("ملفات الطباعة (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    fitQtDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string for an empty list, which print() takes as cancelled, just
    // like a rejected dialog.
    return dialog.selectedFiles().value(0);
}

bool PrintDialogs::choosePrinter(QWidget* parent, QPrinter* printer)
{
    QPrintDialog dialog(printer, parent);
    dialog.setWindowTitle(QStringLiteral("طباعة موطن"));
    // The empty set turns off choices such as a page range; print() paints all pages and reads no
    // range from the printer.
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
    fitQtDialog(&dialog);
    return dialog.exec() == QDialog::Accepted;
}

void PrintDialogs::warning(QWidget* parent, const QString& title, const QString& text)
{
    // Created without a standard button, so that the only button is the one with the Arabic text.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("حسنًا"), QMessageBox::AcceptRole);
    box.exec();
}

// At 96 dpi the scale is 1.33, the text size 24 and the note size 20; "large" makes them 36 and
// 30. Any other word gives the normal sizes.
PrintSizes printSizes(int dpi, const QString& fontWord)
{
    PrintSizes sizes;
    sizes.scale = float(dpi / 72.0);
    const float factor = fontWord == QLatin1String("large") ? 1.5f : 1.0f;
    sizes.textSize = 18.0f * sizes.scale * factor;
    sizes.noteSize = 15.0f * sizes.scale * factor;
    return sizes;
}

// At 96 dpi the margins come to 146 and 106 pixels, so a paper whose right edge is at 793 gets a
// frame from 146 to 647. The sides are measured on the paper, top and bottom on the page
// rectangle.
QRect printFrame(float scale, const QRect& paperRect, const QRect& pageRect)
{
    const int m110 = int(110 * scale);
    const int m80 = int(80 * scale);
    QRect frame;
    frame.setLeft(m110);
    frame.setRight(paperRect.right() - m110);
    frame.setTop(pageRect.top() + m80);
    frame.setBottom(pageRect.bottom() - m80);
    return frame;
}

// "7-abc" as the third row becomes "3 7 abc". The scan steps over blanks, digits and blanks again,
// and only a dash found right there is replaced; later dashes stay. A dash that opens a row
// without a number is replaced too.
QStringList printNoteLines(const QStringList& rows)
{
    QStringList lines;
    for (int k = 0; k < rows.size(); ++k) {
        QString row = rows.at(k);
        int i = 0;
        while (i < row.size() && row.at(i).isSpace())
            ++i;
        while (i < row.size() && row.at(i).isDigit())
            ++i;
        while (i < row.size() && row.at(i).isSpace())
            ++i;
        if (i < row.size() && row.at(i) == QLatin1Char('-'))
            row = row.left(i) + QLatin1Char(' ') + row.mid(i + 1);
        // The counter follows the row's position, so it agrees with the n-th anchor whatever
        // number the row carries. The row is inserted last, so a "%1" among its words is not taken
        // for a placeholder.
        lines << QStringLiteral("%1 %2").arg(k + 1).arg(row);
    }
    return lines;
}

// For the path Book, Chapter, Section the source title is Section and the title is Chapter, unless
// a hadith number takes its place. With a single entry the title of a non-hadith text is empty.
void printHeaders(bool isHadith, int hadithNumber, const QStringList& contentPath, QString* title, QString* sourceTitle)
{
    if (isHadith)
        *title = QStringLiteral("حديث %1").arg(hadithNumber);
    else
        *title = contentPath.size() >= 2 ? contentPath.at(contentPath.size() - 2) : QString();
    *sourceTitle = contentPath.isEmpty() ? QString() : contentPath.last();
}

// Note numbers 0, 0, 1, 0, 2 give the anchors 2 and 4. Only zero or not matters here; the order of
// the tiles pairs them with the notes.
QList<int> printNoteAnchors(const QList<Tile>& tiles)
{
    QList<int> anchors;
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles.at(i).noteNumber != 0)
            anchors << i;
    return anchors;
}

// Gives one paragraph per run, in the same order. The ranges index the tile list, so runs and
// tiles must come from the same layout.
QList<TextParagraph> printParagraphs(const QList<TextRun>& runs)
{
    QList<TextParagraph> paragraphs;
    for (const TextRun& run : runs) {
        TextParagraph p;
        // A verse line stays on one line; prose is broken.
        p.wrapMode = run.runKind == TextRun::Verse ? 1 : 2;
        p.firstTile = run.firstTile;
        p.tileCount = run.tileCount;
        paragraphs << p;
    }
    return paragraphs;
}

// ownDialogs is declared before dialogs, so it is ready when the second initialiser falls back on
// it. A caller's dialogs are only borrowed: the destructor deletes ownDialogs alone, so they must
// stay alive while this object prints with them.
TextPrinter::TextPrinter(PrintDialogs* dialogs) : ownDialogs(new PrintDialogs), dialogs(dialogs ? dialogs : ownDialogs)
{
}

TextPrinter::~TextPrinter()
{
    delete ownDialogs;
}

QString TextPrinter::cannotWriteText(const QString& fileName)
{
    return QStringLiteral("تعذرت كتابة ملف الطباعة:\n%1").arg(fileName);
}

QString TextPrinter::cannotPrintText()
{
    return QStringLiteral("تعذر بدء الطباعة على الطابعة المختارة.");
}

QString TextPrinter::noRecordText()
{
    return QStringLiteral("تعذرت طباعة النص: بيانات النص غير موجودة.");
}

// The dialogs for the file or printer run before rendererLock is taken, so the panes can go on
// loading while the user chooses. The lock is then held until the return. With a null rendererLock
// QMutexLocker does nothing.
TextPrinter::Outcome TextPrinter::print(QWidget* parent, PrintTextSource* source, qint32 textNumber,
                                        const Ref<TextData>& text, int paperSize, const QString& fontWord, bool pdf,
                                        QMutex* rendererLock)
{
    // Reset first, so lastPageCount() gives 0 after every outcome other than Printed.
    pageCount = 0;
    if (text.isNull())
        return NothingLoaded;
    // A pane whose last load failed can keep text data without a record.
    TextRecord* record = source->textRecord(textNumber);
    if (!record) {
        dialogs->warning(parent, QStringLiteral("طباعة موطن"), noRecordText());
        return NoRecord;
    }

    QPrinter printer(QPrinter::ScreenResolution);
    QString fileName;
    if (pdf) {
        fileName = dialogs->pdfFileName(parent);
        if (fileName.isEmpty())
            return Cancelled;
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(paperSize)));
        printer.setOutputFileName(fileName);
        // Stated outright, so the output is PDF even when the chosen name lacks that ending.
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        if (!dialogs->choosePrinter(parent, &printer))
            return Cancelled;
        // Applied after the dialog, so the orientation and paper size given here replace those
        // picked there.
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(paperSize)));
    }
    // The device gets no margins of its own; printFrame() supplies the blank border.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);

    // Declared after the printer, so it is destroyed first and never outlives the device it paints
    // on.
    QPainter painter;
    if (!painter.begin(&printer)) {
        dialogs->warning(parent, pdf ? QStringLiteral("حفظ ملف للطباعة") : QStringLiteral("طباعة موطن"),
                         pdf ? cannotWriteText(fileName) : cannotPrintText());
        return DeviceFailed;
    }
    // Resolution and rectangles are read only now, because they depend on the device and paper set
    // above.
    const PrintSizes sizes = printSizes(printer.resolution(), fontWord);
    const QRect frame = printFrame(sizes.scale, printer.paperRect(QPrinter::DevicePixel).toRect(),
                                   printer.pageRect(QPrinter::DevicePixel).toRect());

    // The renderer's caches are shared with the panes' loading jobs.
    QMutexLocker lock(rendererLock);
    const Ref<ZomelProcessor> processor = source->renderer();
    QList<Tile> tiles;
    QList<TextRun> runs;
    QList<int> wordStarts;
    layoutHadithText(record->isHadith > 0, &tiles, &runs, &wordStarts, text.get(), processor.get(), sizes.textSize,
                     false);
    const QList<int> anchors = printNoteAnchors(tiles);

    // The kept notes are reused while the text number is the same. A null result is not remembered
    // and is asked for again at the next print.
    if (printMarginalia.isNull() || printMarginalia->textNumber != textNumber)
        printMarginalia = source->textMarginalia(textNumber, true);
    const QStringList rows = printMarginalia.isNull() ? QStringList() : printMarginalia->notes;
    const QStringList noteLines = printNoteLines(rows);

    QString title, sourceTitle;
    printHeaders(record->isHadith > 0, record->hadithNumber, source->textContentPath(textNumber), &title, &sourceTitle);

    ZomelPrintRenderer renderer(processor);
    renderer.output = glyphOutput;
    PrintDocument document(&renderer, tiles, printParagraphs(runs), noteLines, anchors, sizes.textSize, sizes.noteSize,
                           sourceTitle, title);
    document.paginate(frame, sizes.scale, false);
    for (int i = 0; i < document.pages.size(); ++i) {
        // Saving and restoring gives each page the same painter state, whatever painting the page
        // before it changed.
        painter.save();
        document.pages.at(i).paint(&painter, &renderer);
        painter.restore();
        // Called only between pages: three pages make two calls, and no blank sheet follows the
        // last.
        if (i + 1 < document.pages.size())
            printer.newPage();
    }
    // Ending the painter completes the file, which must be whole before writeGlyphTexts() works on
    // it by name.
    painter.end();
    // Qt names our glyphs by private-use codes; the file gets their texts. A
    // file Qt laid out otherwise keeps its pages without them.
    if (pdf)
        glyphfont::writeGlyphTexts(fileName);
    pageCount = document.pages.size();
    return Printed;
}

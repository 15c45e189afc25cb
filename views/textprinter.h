#pragma once
// Printing one text, with its marginal notes and headers, on a printer or into
// a PDF file: the device, the sizes and the page frame, the texts that go on
// the pages and the page loop. The reading pane owns one TextPrinter and calls
// it from its print slot.
#include "core/ref.h"
#include "shaper/layout/hadithlayout.h"
#include "views/hadithwidget.h"

#include <QRect>
#include <QString>
#include <QStringList>

class HadithApplication;
class QMutex;
class QDialog;
class QPrinter;
class QWidget;
class TextData;
class TextRecord;
class ZomelProcessor;
struct TextMarginalia;

// What printing reads of the application.
class PrintTextSource {
public:
    virtual ~PrintTextSource();
    virtual TextRecord* textRecord(qint32 textNumber) = 0;
    virtual Ref<TextMarginalia> textMarginalia(qint32 textNumber, bool plain) = 0;
    virtual QStringList textContentPath(qint32 textNumber) = 0;
    virtual Ref<ZomelProcessor> renderer() = 0;
};

class ApplicationPrintSource : public PrintTextSource {
public:
    explicit ApplicationPrintSource(HadithApplication* app) : app(app) {}
    TextRecord* textRecord(qint32 textNumber) override;
    Ref<TextMarginalia> textMarginalia(qint32 textNumber, bool plain) override;
    QStringList textContentPath(qint32 textNumber) override;
    Ref<ZomelProcessor> renderer() override;

private:
    HadithApplication* app;
};

// Qt's own dialogs laid out for their Arabic texts: each button as wide as its
// words, the paths and file names left to right, as a path is read.
void fitQtDialog(QDialog* dialog);

// Where the save dialog opens: the reader's documents folder, or the home folder without one.
QString documentsFolder();

// The dialogs of printing in one place, so tests print without them.
class PrintDialogs {
public:
    virtual ~PrintDialogs();
    // The PDF file to write; empty when the user cancelled.
    virtual QString pdfFileName(QWidget* parent);
    // Lets the user choose and set up the printer; false when cancelled.
    virtual bool choosePrinter(QWidget* parent, QPrinter* printer);
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
};

// Sizes in device pixels: one point is dpi / 72 pixels.
struct PrintSizes {
    float scale = 1;
    float textSize = 0;
    float noteSize = 0;
};
PrintSizes printSizes(int dpi, const QString& fontWord);
// The page frame inside the paper and page rectangles (edges inclusive).
QRect printFrame(float scale, const QRect& paperRect, const QRect& pageRect);
// "n row" per marginal row, the dash after the row's own number replaced by a blank.
QStringList printNoteLines(const QStringList& rows);
// Left (title) and right (source title) header texts.
void printHeaders(bool isHadith, int hadithNumber, const QStringList& contentPath, QString* title,
                  QString* sourceTitle);
// Indexes of the tiles that mark a note, in order: the n-th anchors the n-th note.
QList<int> printNoteAnchors(const QList<Tile>& tiles);
QList<TextParagraph> printParagraphs(const QList<TextRun>& runs);

class TextPrinter {
public:
    enum Outcome { NothingLoaded, Cancelled, NoRecord, DeviceFailed, Printed };

    explicit TextPrinter(PrintDialogs* dialogs = nullptr);
    ~TextPrinter();
    TextPrinter(const TextPrinter&) = delete;
    TextPrinter& operator=(const TextPrinter&) = delete;

    // rendererLock: the lock the reading panes' loads hold while they shape
    // text with the same renderer; held here from layout to the last page.
    Outcome print(QWidget* parent, PrintTextSource* source, qint32 textNumber, const Ref<TextData>& text, int paperSize,
                  const QString& fontWord, bool pdf, QMutex* rendererLock);

    // Dialogs of the caller's (tests); null goes back to the real ones.
    void setDialogs(PrintDialogs* replacement) { dialogs = replacement ? replacement : ownDialogs; }
    int lastPageCount() const { return pageCount; }
    // The plain notes of the last printed text, fetched again only for another text.
    Ref<TextMarginalia> printMarginalia;
    // How glyphs reach the device (PDF: as an embedded font unless Outlines).
    GlyphOutput glyphOutput = GlyphOutput::FontOnPdf;

    static QString cannotWriteText(const QString& fileName);
    static QString cannotPrintText();
    static QString noRecordText();

private:
    PrintDialogs* ownDialogs = nullptr;
    PrintDialogs* dialogs;
    int pageCount = 0;
};

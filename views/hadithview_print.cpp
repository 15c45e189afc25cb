// The reading pane's printing: the loaded text, its notes and headers through
// the pane's own text printer.
#include "views/hadithview.h"

#include "views/textprinter.h"

namespace {
PrintDialogs*& printDialogsOverride()
{
    static PrintDialogs* dialogs = nullptr;
    return dialogs;
}
} // namespace

void HadithView::setPrintDialogs(PrintDialogs* dialogs)
{
    printDialogsOverride() = dialogs;
}

void HadithView::print(QPrinter::PaperSize paper, QString fontWord, bool pdf)
{
    if (!printer)
        printer = std::make_unique<TextPrinter>(printDialogsOverride());
    ApplicationPrintSource source(app);
    printOutcome = printer->print(this, &source, textNumber, textData, int(paper), fontWord, pdf, &loadMutex);
}

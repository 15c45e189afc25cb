// Journey: the reader sets the page up (A4, large letters) and writes the open
// hadith to a PDF file through the file menu; the file is read back with
// poppler's tools.
#include "journey.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace journey {
namespace {

const QString kBook = QStringLiteral("صحيح البخارى");

// Runs a poppler tool; false when it failed. Its standard output goes to `out`.
bool poppler(const QString& tool, const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct PdfInfo {
    int pages = 0;
    QString pageSize;
};

PdfInfo pdfInfo(const QString& file)
{
    PdfInfo info;
    QByteArray bytes;
    if (!poppler(QStringLiteral("pdfinfo"), {file}, &bytes))
        return info;
    const QString out = QString::fromUtf8(bytes);
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption).match(out);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^Page size:\\s+(.+)$"), QRegularExpression::MultilineOption).match(out);
    info.pages = pages.hasMatch() ? pages.captured(1).toInt() : 0;
    info.pageSize = size.hasMatch() ? size.captured(1).trimmed() : QString();
    return info;
}

class Print : public Journey {
protected:
    // The page-setup dialog of the file menu, its font size chosen by its text.
    void setUpPage(const QString& fontSize, const QString& shot)
    {
        ASSERT_TRUE(chooseMenu(QStringLiteral("ملف"), QStringLiteral("الإعدادات")));
        XWindowInfo dialog;
        ASSERT_TRUE(x->waitForWindowTitled(QStringLiteral("إعدادات الطباعة"), kStepMs, &dialog)) << "no page setup";
        const Probe probe = folder.probe();
        EXPECT_TRUE(probe.waitFor(
            [](const UiEntry& e) { return named(e, "comboBox") && e.text == QLatin1String("A4"); }, kStepMs))
            << "the paper is not A4";
        ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "comboBox_2"); }));
        ASSERT_TRUE(click([&](const UiEntry& e) {
            return e.kind == QLatin1String("item") && e.className == QLatin1String("QComboBoxListView")
                   && e.text == fontSize;
        }));
        ASSERT_TRUE(
            probe.waitFor([&](const UiEntry& e) { return named(e, "comboBox_2") && e.text == fontSize; }, kStepMs));
        EXPECT_TRUE(saveScreen(x->grab(dialog.frame), shot));
        ASSERT_TRUE(clickText(QStringLiteral("widget"), QStringLiteral("حسنا")));
        ASSERT_TRUE(x->waitForNoWindow(
            [](const XWindowInfo& w) { return w.title == QStringLiteral("إعدادات الطباعة"); }, kStepMs));
    }

    // "إخراج ملف للطباعة", the file named in its save dialog; waits for the whole file.
    void writePdf(const QString& file, const QString& shot)
    {
        ASSERT_TRUE(chooseMenu(QStringLiteral("ملف"), QStringLiteral("إخراج ملف للطباعة")));
        XWindowInfo dialog;
        ASSERT_TRUE(x->waitForWindowTitled(QStringLiteral("حفظ ملف للطباعة"), kStepMs, &dialog)) << "no save dialog";
        ASSERT_TRUE(
            folder.probe().waitFor([](const UiEntry& e) { return named(e, "fileNameEdit") && e.has('f'); }, kStepMs))
            << "the file name box has no focus";
        if (!shot.isEmpty()) {
            EXPECT_TRUE(saveScreen(x->grab(dialog.frame), shot));
        }
        ASSERT_TRUE(x->xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), file}));
        ASSERT_TRUE(x->keys({QStringLiteral("Return")}));
        // Written when pdfinfo reads it whole (its page tree sits at the end).
        QDeadlineTimer deadline(kStartMs);
        while (pdfInfo(file).pages == 0 && !deadline.hasExpired())
            QThread::msleep(100);
        ASSERT_GT(pdfInfo(file).pages, 0) << "no PDF file was written";
    }
};

TEST_F(Print, hadithToPdfAtA4LargeAndSmall)
{
    XWindowInfo main = startToMainWindow();
    if (HasFatalFailure())
        return;
    openHadith(kBook, QStringLiteral("كتاب بدء الوحى"), QStringLiteral("٣"));
    if (HasFatalFailure())
        return;

    const QString large = scratch.filePath(QStringLiteral("hadith-3-large.pdf"));
    const QString small = scratch.filePath(QStringLiteral("hadith-3-small.pdf"));
    setUpPage(QStringLiteral("كبير"), QStringLiteral("06-print-page-setup-large"));
    if (HasFatalFailure())
        return;
    writePdf(large, QStringLiteral("06-print-save-dialog"));
    if (HasFatalFailure())
        return;
    setUpPage(QStringLiteral("متوسط"), QStringLiteral("06-print-page-setup-medium"));
    if (HasFatalFailure())
        return;
    writePdf(small, QString());
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(folder.preferences().contains(QStringLiteral("PrinterSettings=0;small")))
        << folder.preferences().toStdString();

    const PdfInfo big = pdfInfo(large);
    const PdfInfo little = pdfInfo(small);
    EXPECT_TRUE(big.pageSize.endsWith(QStringLiteral("(A4)"))) << big.pageSize.toStdString();
    EXPECT_TRUE(little.pageSize.endsWith(QStringLiteral("(A4)"))) << little.pageSize.toStdString();
    // The same text in larger letters takes more pages.
    EXPECT_GT(big.pages, little.pages);

    // Every page of the large print holds text; the first and the last are kept to look at.
    const QString prefix = scratch.filePath(QStringLiteral("page"));
    ASSERT_TRUE(poppler(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), large, prefix}));
    for (int page = 1; page <= big.pages; ++page) {
        const QString png = QStringLiteral("%1-%2.png").arg(prefix).arg(page);
        const QImage image(png);
        ASSERT_FALSE(image.isNull()) << "pdftoppm wrote no page " << page;
        // A4 at 60 dots per inch.
        EXPECT_NEAR(image.width(), 496, 2);
        EXPECT_NEAR(image.height(), 702, 2);
        // The last page may hold a single line below its running head.
        EXPECT_GT(pixelsOffBackground(image), image.width() * image.height() / (page < big.pages ? 50 : 400))
            << "page " << page << " is blank";
        if (page == 1 || page == big.pages) {
            EXPECT_TRUE(saveScreen(image, QStringLiteral("06-print-pdf-large-page-%1").arg(page)));
        }
    }

    closeMainWindow(main);
}

} // namespace
} // namespace journey

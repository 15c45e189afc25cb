/*
 * Writes a tokenized text as one right-to-left HTML page whose words, marks and note numbers are
 * inline images. renderHtmlPage walks the segments in order and chooses by segment code, while
 * HtmlWriter cuts a segment out of its word and turns it into an image. Codes 10 to 12 delimit a
 * verse line, which becomes a table between two paragraphs. layoutHadithText tests the codes in
 * the same order, so the two outputs stay alike only if both are changed together.
 */
#include "storage/cache/textdata.h"
#include "shaper/engine/cmykcolor.h"
#include "shaper/layout/hadithlayout.h"
#include "shaper/layout/layoutcodes.h"
#include "shaper/renderer/zomelprocessor.h"
#include "shaper/tiles/printtiles.h"

#include <QBuffer>

using hadithlayout::honorificGlyph;
using RXZomelShaper::CmykColor;

namespace {

const CmykColor kBlack(0, 0, 0, 1);
const CmykColor kRed(0, 1, 1, 0);

// Borrows the text and the processor, which must outlive it, and keeps no state between calls.
class HtmlWriter {
public:
    HtmlWriter(TextData* text, ZomelProcessor* processor, int size) : text(text), processor(processor), size(size) {}

    QString segmentText(int i) const
    {
        // Offset and length count within the word, not the whole text. A bad word index gives an
        // empty word, and so an empty segment.
        const QString word = wordText(i);
        return word.mid(text->subtokenOffset.at(i), text->subtokenLength.at(i));
    }
    QString wordText(int i) const
    {
        const int w = text->subtokenWord.at(i);
        return w >= 0 && w < text->tokenizedWords.size() ? text->tokenizedWords.at(w) : QString();
    }

    QString image(const QString& glyphWord) const
    {
        return processor->wordToHtmlImage(glyphWord, size, kBlack, QStringLiteral("-30%"), nullptr);
    }

    // The screen ring of a note number, as an inline image.
    QString noteImage(const QString& number) const
    {
        QList<Tile> one;
        renderTextTiles(&one, number, processor, float(size), kRed, true, 0.3f, false);
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        if (!one.first().pixmap.isNull())
            one.first().pixmap.save(&buffer, "PNG");
        return QStringLiteral("<img style=\"vertical-align: 50%\" src=\"data:image/png;base64,%1\"/>")
            .arg(QString::fromLatin1(buffer.data().toBase64()));
    }

    // An image of segment i, followed by a blank unless its word holds "!".
    QString segmentImage(int i, const QString& html) const
    {
        return wordText(i).contains(QLatin1Char('!')) ? html : html + QLatin1Char(' ');
    }

    TextData* text;
    ZomelProcessor* processor;
    int size;
};

} // namespace

void renderHtmlPage(QString* page, TextData* text, ZomelProcessor* processor, int size)
{
    HtmlWriter out(text, processor, size);
    QString html = QStringLiteral("<html><head><title></title><style> p { font-size: %1; text-align: justify } "
                                  "</style></head><body dir='rtl'><p>")
                       .arg(size);
    // The four lists run in parallel, one entry for each segment; the shortest sets the limit, so
    // no index passes an end when their lengths differ.
    const int n = qMin(qMin(text->subtokenCode.size(), text->subtokenLength.size()),
                       qMin(text->subtokenOffset.size(), text->subtokenWord.size()));
    const QString separator = out.image(hadithlayout::verseSeparatorGlyphWord());
    QStringList references;
    bool narrationPending = true;
    for (int i = 0; i < n; ++i) {
        int code = text->subtokenCode.at(i);
        const int w = text->subtokenWord.at(i);
        // Code 15 draws the reference kept from the last code 13, and last() must not be called on
        // an empty list. As code 2 the segment draws nothing, unless it matches as the narration
        // word.
        if (code == 15 && references.isEmpty())
            code = 2;
        if (code == 13) {
            references << out.segmentText(i);
            html += out.segmentImage(i, out.image(QStringLiteral("<vm2_bv>")));
        } else if (code == 14) {
            html += out.segmentImage(i, out.image(QStringLiteral("<vm2_mv>")));
        } else if (code == 15) {
            const QString glyphWord = quranReferenceGlyphWord(references.last());
            if (!glyphWord.isEmpty())
                html += out.segmentImage(i, out.image(glyphWord));
        } else if (code == 17) {
            html += out.segmentImage(i, out.noteImage(out.segmentText(i)));
        } else if (honorificGlyph(code)) {
            html += out.segmentImage(i, out.image(QStringLiteral("<303_%1>").arg(honorificGlyph(code))));
        } else if (code >= 32 || code == 1 || code == 2 || code == 20) {
            // Segments of word 0 are tried until one matches; the rest are drawn normally. Codes
            // 1, 2 and 20 come here just for this test and otherwise draw nothing.
            if (w == 0 && narrationPending) {
                const QString glyphWord = hadithlayout::narrationGlyphWord(processor, out.segmentText(i));
                if (!glyphWord.isEmpty()) {
                    narrationPending = false;
                    html += out.segmentImage(i, out.image(glyphWord));
                    continue;
                }
            }
            if (code >= 32)
                html += out.segmentImage(i, out.image(processor->toGlyphNames(out.segmentText(i))));
        } else if (code == 10) {
            // j stops at the first code 12. For codes 10, 40, 11, 41, 12 starting at i = 3, j is
            // 7; with no 12, the verse line takes the rest of the text.
            int j = i;
            while (j < n && text->subtokenCode.at(j) != 12)
                ++j;
            const bool ended = j < n;
            if (!ended)
                j = n - 1;
            QString first, second;
            bool middle = false;
            // Images go to first until a code 11, then to second. Codes below 32 other than 11 and
            // 17 add nothing inside a verse line.
            for (int v = i + 1; v <= j; ++v) {
                const int vcode = text->subtokenCode.at(v);
                QString& part = middle ? second : first;
                if (vcode == 11)
                    middle = true;
                else if (vcode == 17)
                    part += out.segmentImage(v, out.noteImage(out.segmentText(v)));
                else if (vcode >= 32)
                    part += out.segmentImage(v, out.image(processor->toGlyphNames(out.segmentText(v))));
            }
            // An unended line leaves this cell empty but keeps it, so the columns stay in place.
            const QString closing = ended ? separator : QString();
            // A div cannot stand inside a paragraph, so the open one is closed here and a new one
            // opened after the table.
            html += QStringLiteral("</p><div style='text-align: center;'><table><tr>");
            if (!middle) {
                html += QStringLiteral("<td style='width: 10%'>&nbsp;</td><td style='text-align: left'>") + separator
                        + QStringLiteral("</td><td style='text-align: center;'><p>") + first
                        + QStringLiteral("</p></td><td style='text-align: right'>") + closing
                        + QStringLiteral("</td><td style='width: 10%'>&nbsp;</td>");
            } else {
                html += QStringLiteral("<td style='width: 5%'>&nbsp;</td><td style='text-align: center'>") + separator
                        + QStringLiteral("</td><td style='text-align: left;'><p>") + first
                        + QStringLiteral("</p></td><td style='width: 2%'>&nbsp;</td><td style='text-align: center'>")
                        + separator
                        + QStringLiteral("</td><td style='width: 2%'>&nbsp;</td><td style='text-align: right;'><p>")
                        + second + QStringLiteral("</p></td><td style='text-align: center'>") + closing
                        + QStringLiteral("</td><td style='width: 5%'>&nbsp;</td>");
            }
            html += QStringLiteral("</tr></table></div><p>");
            i = j;
        }
    }
    html += QStringLiteral("</p></body></html>");
    *page = html;
}

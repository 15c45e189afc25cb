// The reading pane's marks (search hits and index entries), its index bar of
// coloured toggles, the maps between tiles, words and plain words, and the
// selection with its copy and one-term search.
#include "views/hadithview.h"
#include "ui_hadithview.h"

#include "app/hadithapplication.h"
#include "storage/cache/textdata.h"
#include "search/processors/entityprocessor.h"
#include "search/result/searchresult.h"
#include "search/tables/indexkindstable.h"
#include "widgets/coloredpushbutton.h"
#include "views/contentbar.h"
#include "views/readingmaps.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

// Turns the hits of the current result row into marks. It reads showSearchMarks, so refreshView
// must decide that flag first. A returned set with flag true means there are no hits to draw.
MarkSet HadithView::searchMarkGroup()
{
    MarkSet set;
    Ref<HitMarks> hit = showSearchMarks ? hitOfRow(resultRow) : Ref<HitMarks>();
    if (hit.isNull() || hit->markValues.isEmpty()) {
        set.flag = true; // empty, with no colour of its own
        return set;
    }
    for (int i = 0; i < hit->markValues.size(); ++i) {
        // A hit's pair starts at its own offset in markRanges, or at 2 * i when the offsets list
        // is too short: hit 3 then reads entries 6 and 7. A pair that does not fit in the list is
        // skipped.
        const int b = hit->markOffsets.value(i, 2 * i);
        if (b < 0 || b + 1 >= hit->markRanges.size())
            continue;
        const int first = hit->markRanges.at(b), last = hit->markRanges.at(b + 1);
        // Ranges include both ends, hence the + 1: a hit from word 5 to word 7 is three words
        // long.
        set.marks.append(TextMark{first, last - first + 1, QString()});
    }
    set.color = reading::searchMarkColour();
    return set;
}

MarkSet HadithView::kindMarkGroup(const Ref<MarksListInfo>& info)
{
    MarkSet set;
    const bool wrap = info->columnTitles.size() > 1;
    // Range pair p belongs to row p of columnValues. With five entries in ranges only pairs 0 and
    // 1 are read, and the odd last entry is ignored. A missing row still gives a mark, with empty
    // values in its tooltip.
    for (int p = 0; 2 * p + 1 < info->ranges.size(); ++p) {
        QStringList labels, values;
        const QStringList row = info->columnValues.value(p);
        for (int c : info->labelColumns) {
            labels << info->columnTitles.value(c);
            values << row.value(c);
        }
        const int first = info->ranges.at(2 * p), last = info->ranges.at(2 * p + 1);
        set.marks.append(TextMark{first, last - first + 1, reading::marksToolTipHtml(labels, values, wrap)});
    }
    set.color = markColours.value(IndexKindsTable::instance().indexOf(info->entityType));
    return set;
}

// Gives the kinds their positions in the list of mark sets as it makes their buttons. refreshView
// reads markSetOfKind to order the sets, so this must run before it does so.
void HadithView::rebuildIndexBar()
{
    ui->sbIndices->slideBar->clear();
    markSetOfKind.clear();
    if (showSearchMarks) {
        auto* b = new ColoredPushButton(QStringLiteral("نتيجة البحث"), this);
        b->setForeColor(Qt::white);
        b->setBackColor(reading::searchMarkColour());
        b->setCheckable(true);
        b->data = -1;
        connect(b, &QAbstractButton::toggled, this, &HadithView::on_indexShowMarkButton_Toggled);
        ui->sbIndices->slideBar->addWidget(b);
    }
    // Position 0 stays reserved for the search hits even when they have no button, so the kinds
    // start at 1.
    markSetOfKind.insert(-1, 0);
    int n = 1;
    for (auto it = kindMarks.constBegin(); it != kindMarks.constEnd(); ++it) {
        // Connections get neither a button nor a position, so refreshView leaves their marks out
        // of the text.
        if (it.value()->entityType == IndexKindsTable::instance().keyAt(IndexKindsTable::Connections))
            continue;
        auto* b = new ColoredPushButton(it.value()->title, this);
        b->setBackColor(markColours.value(it.key()));
        b->setForeColor(Qt::white);
        b->setCheckable(true);
        b->data = it.key();
        markSetOfKind.insert(it.key(), n++);
        connect(b, &QAbstractButton::toggled, this, &HadithView::on_indexShowMarkButton_Toggled);
        ui->sbIndices->slideBar->addWidget(b);
    }
}

// Finds the button through sender(), so it works only as a slot; a plain call returns at once. The
// key in the button's data is -1 for search hits and the kindMarks key otherwise.
void HadithView::on_indexShowMarkButton_Toggled(bool checked)
{
    auto* b = qobject_cast<ColoredPushButton*>(sender());
    if (!b)
        return;
    const int k = b->data.toInt();
    if (k == -1) {
        if (checked) {
            ui->teText->showMarkSet(0);
            ui->teText->scrollToMark(0, 0);
        } else {
            ui->teText->hideMarkSet(0);
        }
        return;
    }
    const int s = markSetOfKind.value(k, 0);
    if (checked) {
        // A kind's button also brings its table to the front. This relies on tabOfKind, which
        // rebuildLowerTabs refills.
        ui->tbwIndices->setCurrentIndex(tabOfKind.value(k, 0));
        ui->teText->showMarkSet(s);
    } else {
        ui->teText->hideMarkSet(s);
    }
}

// Builds the maps on first use and keeps them while they are not empty. A new text therefore has
// to empty tileWord and wordPlainWord, or selections would be resolved with the old text's words.
void HadithView::initializeTextMaps()
{
    if (textData.isNull())
        return;
    if (tileWord.isEmpty())
        tileWord = reading::tileWordMap(wordFirstTile, tiles.size());
    if (wordPlainWord.isEmpty()) {
        wordPlainWord = reading::wordPlainWordMap(textData->ctHeadWords);
        plainWords = textData->clearedText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
}

// Goes from tiles to words to plain words and joins the result. Without a selection the string is
// empty, which the copy and search functions take as nothing to do.
QString HadithView::selectedText()
{
    initializeTextMaps();
    int first = -1, last = -1;
    if (!ui->teText->getSelection(&first, &last))
        return QString();
    return reading::plainTextOf(first, last, tileWord, wordPlainWord, plainWords);
}

void HadithView::selectionRClicked(qint32 x, qint32 y, qint32, qint32)
{
    // popup() returns immediately, so the menu lives on the heap and deletes itself when it
    // closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("بحث فى النص"), this, &HadithView::searchWithSelectedText);
    menu->addAction(QStringLiteral("بحث فى النص بدون تشكيل"), this, &HadithView::searchWithSelectedTextNoDiac);
    menu->addSeparator();
    menu->addAction(QStringLiteral("نسخ"), this, &HadithView::copySelectedText);
    menu->popup(QPoint(x, y));
}

void HadithView::copySelectedText()
{
    const QString text = selectedText();
    if (text.isEmpty())
        return;
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(text, QClipboard::Clipboard);
}

void HadithView::selectAll()
{
    ui->teText->selectAll();
}

void HadithView::searchWithSelectedText()
{
    startFullTextSearch(selectedText());
}

void HadithView::searchWithSelectedTextNoDiac()
{
    startFullTextSearch(removeDiacritics(selectedText()));
}

void HadithView::startFullTextSearch(QString text)
{
    // Also stops the search when removing the diacritics has left nothing of the selection.
    if (text.isEmpty())
        return;
    QList<QMap<QString, QString>> request;
    request.append(reading::fullTextSearchTerm(text));
    emit search(request);
}

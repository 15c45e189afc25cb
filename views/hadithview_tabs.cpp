// The reading pane's refresh: the lower tabs (notes page, chains, takhrij, one
// table per index kind) and the header (subject, sacred label, position bar,
// previous and next, the result row counter).
#include "views/hadithview.h"
#include "ui_hadithview.h"

#include "app/hadithapplication.h"
#include "core/digits.h"
#include "query/engine/textrecords.h"
#include "search/processors/chains/chainsprocessor.h"
#include "search/processors/entityprocessor.h"
#include "search/processors/verses/connectionsprocessor.h"
#include "search/result/searchresult.h"
#include "search/tables/indexkindstable.h"
#include "storage/cache/contentindexcache.h"
#include "storage/cache/marginalia.h"
#include "widgets/combobox.h"
#include "widgets/rownumbers.h"
#include "views/readingmaps.h"

#include <QHeaderView>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTableWidget>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebPage>
#include <QtWebKitWidgets/QWebView>

namespace {

// The notes page loads nothing from outside: every request but data: and qrc:
// goes nowhere.
class LocalOnlyNetwork : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        const QString scheme = request.url().scheme();
        if (scheme == QLatin1String("data") || scheme == QLatin1String("qrc"))
            return QNetworkAccessManager::createRequest(op, request, data);
        // The blocked request is still passed on, with an empty address, so the page gets a reply
        // object that ends in an error instead of a null pointer.
        return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl()), data);
    }
};

// Takes its text by value because localizeDigits changes it in place; the caller's string stays as
// it was.
QString localized(QString text)
{
    localizeDigits(text);
    return text;
}

} // namespace

// Brings the pane in line with the loaded text and result row. The order matters: showSearchMarks
// is settled first, because the mark sets and the index bar depend on it, and the bar comes before
// the set list, because it hands out the positions. With marksOnly true the lower tabs and the
// header stay as they are.
void HadithView::refreshView(bool marksOnly)
{
    TextRecord* record = app ? app->getTextRecord(textNumber) : nullptr;
    // Search hits: shown in result mode for a row whose hit has bounds, except
    // for the kinds whose hits are not words of the text.
    showSearchMarks = false;
    if (!searchResult.isNull() && resultRow >= 0 && resultRow < resultRowCount() && showingSearchResult) {
        const IndexKindsTable& kinds = IndexKindsTable::instance();
        const QString type = searchResult->entityType;
        const bool excluded =
            type == kinds.keyAt(IndexKindsTable::Chains) || type == kinds.keyAt(IndexKindsTable::Margins)
            || type == kinds.keyAt(IndexKindsTable::Duals) || type == kinds.keyAt(IndexKindsTable::Famous)
            || type == kinds.keyAt(IndexKindsTable::Contents) || type == QLatin1String("content");
        if (!excluded) {
            Ref<HitMarks> hit = hitOfRow(resultRow);
            showSearchMarks = !hit.isNull() && !hit->markRanges.isEmpty();
        }
    }
    markSets.clear();
    MarkSet hits = searchMarkGroup();
    // The flagged set is swapped for an empty one with the search colour, so key -1 has an entry
    // in markSets whether or not there are hits.
    if (hits.flag) {
        hits = MarkSet();
        hits.color = reading::searchMarkColour();
    }
    markSets.insert(-1, hits);
    for (auto it = kindMarks.constBegin(); it != kindMarks.constEnd(); ++it)
        markSets.insert(it.key(), kindMarkGroup(it.value()));

    if (!marksOnly) {
        rebuildLowerTabs();
        refreshHeader(record);
    }
    refreshNavigationButtons(record);
    rebuildIndexBar();
    refreshRowCounter();

    // Reorders the sets from kind keys to the positions the index bar gave them. Kinds without a
    // position are left out, and the list is padded with empty sets until the position exists, so
    // position 2 needs at least three entries.
    QList<MarkSet> sets;
    for (auto it = markSets.constBegin(); it != markSets.constEnd(); ++it) {
        if (!markSetOfKind.contains(it.key()))
            continue;
        const int position = markSetOfKind.value(it.key());
        while (sets.size() <= position)
            sets.append(MarkSet());
        sets[position] = it.value();
    }
    // The text must have its new sets before the button below is checked, because the toggle
    // immediately asks it to show set 0.
    ui->teText->setContent(tiles, paragraphs, wordFirstTile, sets, pointSize);
    if (showSearchMarks) {
        // With search marks on, the first widget in the bar is the hits button. It is new and
        // unchecked, so checking it fires toggled, which shows the hits and scrolls to the first
        // one.
        const QList<QWidget*> buttons = ui->sbIndices->slideBar->slideWidgets();
        if (!buttons.isEmpty())
            if (auto* b = qobject_cast<QPushButton*>(buttons.first()))
                b->setChecked(true);
    }
}

// Rebuilds the tabs in a fixed order: notes, chains, takhrij, then the index kinds. The first
// three appear only when they have content, so a kind's tab index differs from text to text and
// tabOfKind has to be refilled along with the tabs.
void HadithView::rebuildLowerTabs()
{
    // The old table pages go; the notes page is kept and reused.
    while (ui->tbwIndices->count() > 0) {
        QWidget* page = ui->tbwIndices->widget(0);
        ui->tbwIndices->removeTab(0);
        // removeTab does not delete the page, so the old tables are released here. deleteLater
        // lets a table finish handling an event that is still in progress.
        if (page != marginaliaView)
            page->deleteLater();
    }
    tabOfKind.clear();

    if (!marginalia.isNull() && !marginalia->notes.isEmpty()) {
        if (!marginaliaView) {
            // Made only when a text first has notes, then reused, so its connections are made
            // once.
            marginaliaView = new QWebView();
            marginaliaView->setParent(this);
            marginaliaView->setContextMenuPolicy(Qt::NoContextMenu);
            // Set before the first page is loaded, so that this page's requests already go through
            // the filter. The view owns the manager.
            marginaliaView->page()->setNetworkAccessManager(new LocalOnlyNetwork(marginaliaView));
            connect(marginaliaView, &QWebView::linkClicked, this, &HadithView::webView_linkClicked);
            connect(marginaliaView, &QWebView::loadFinished, this, &HadithView::marginaliaPageLoadFinished);
            connect(marginaliaView->page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
                    &HadithView::marginaliaWVJavascriptWindowObjectCleared);
            // Makes a clicked link arrive as linkClicked instead of replacing the notes page.
            marginaliaView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
        }
        const int t = ui->tbwIndices->addTab(marginaliaView, QStringLiteral("الهوامش"));
        loadMarginaliaPage(marginaliaView, marginalia);
        tabOfKind.insert(IndexKindsTable::Margins, t);
    }
    if (!textChains.isNull() && !textChains->chains.isEmpty()) {
        const int t = addTableTab(QStringLiteral("السلاسل"), textChains->chains.size(), 1);
        fillChainsTable(qobject_cast<QTableWidget*>(ui->tbwIndices->widget(t)), textChains);
        tabOfKind.insert(IndexKindsTable::Chains, t);
    }
    if (!textConnections.isNull() && !textConnections->connOrders.isEmpty()) {
        const int t = addTableTab(QStringLiteral("التخريج"), textConnections->columnValues.size(),
                                  textConnections->columnTitles.size());
        fillConnectionsTable(qobject_cast<QTableWidget*>(ui->tbwIndices->widget(t)), textConnections);
        tabOfKind.insert(IndexKindsTable::Connections, t);
    }
    // A kind gets its tab even if its table has no rows.
    for (auto it = kindMarks.constBegin(); it != kindMarks.constEnd(); ++it) {
        const Ref<MarksListInfo>& info = it.value();
        const int t = addTableTab(info->title, info->columnValues.size(), info->columnTitles.size());
        fillKindTable(qobject_cast<QTableWidget*>(ui->tbwIndices->widget(t)), info->columnTitles, info->columnValues);
        tabOfKind.insert(it.key(), t);
    }
}

// Adds an empty read-only table and returns its tab index, which the callers use both to fetch the
// table for filling and to record it in tabOfKind.
int HadithView::addTableTab(const QString& title, int rows, int columns)
{
    auto* table = new QTableWidget(rows, columns, this);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows must stay in the order of their data: connectionsTable_cellDoubleClicked uses the row
    // number as an index into rowTexts.
    table->setSortingEnabled(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Tab leaves the table; the arrows move between its cells.
    table->setTabKeyNavigation(false);
    connect(table, &QTableWidget::itemSelectionChanged, this, &HadithView::refreshTableViewSelectionPainting);
    return ui->tbwIndices->addTab(table, title);
}

void HadithView::fillChainsTable(QTableWidget* table, const Ref<TextChains>& chains)
{
    // Row heights below are counted from the list of lines. Wrapping would add lines that this
    // count does not know of, and they would be cut off.
    table->setWordWrap(false);
    table->clear();
    table->setColumnCount(1);
    table->setHorizontalHeaderLabels({QStringLiteral("السند")});
    table->setRowCount(chains->chains.size());
    const QFontMetrics fm(table->font());
    for (int i = 0; i < chains->chains.size(); ++i) {
        const QStringList& lines = chains->chains.at(i);
        auto* item = new QTableWidgetItem(lines.join(QStringLiteral("  \n")));
        item->setData(Qt::TextAlignmentRole, int(Qt::AlignLeft | Qt::AlignTop));
        table->setItem(i, 0, item);
        // One line more than the chain has, as spare room: a chain of four lines gets the height
        // of five.
        table->setRowHeight(i, (lines.size() + 1) * fm.height());
    }
    numberRows(table);
    table->resizeColumnsToContents();
    table->setColumnWidth(0, table->columnWidth(0) + 10);
}

// Fills the takhrij table, one row per entry of columnValues. A row shorter than the titles gets
// empty cells at its end.
void HadithView::fillConnectionsTable(QTableWidget* table, const Ref<TextConnectionsTable>& connections)
{
    table->clear();
    table->setColumnCount(connections->columnTitles.size());
    table->setHorizontalHeaderLabels(connections->columnTitles);
    table->setRowCount(connections->columnValues.size());
    for (int r = 0; r < connections->columnValues.size(); ++r) {
        const QStringList& row = connections->columnValues.at(r);
        for (int c = 0; c < connections->columnTitles.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(localized(row.value(c))));
    }
    numberRows(table);
    table->resizeColumnsToContents();
    // Only this table opens another text on a double click. The table is new at each rebuild, so
    // the connection is not doubled.
    connect(table, &QTableWidget::cellDoubleClicked, this, &HadithView::connectionsTable_cellDoubleClicked);
    const QFontMetrics fm(font());
    // Widens a column by the width of its title and 10 pixels more: a column fitted to 80 pixels
    // with a title of 40 ends up 130 wide.
    for (int c = 0; c < connections->columnTitles.size(); ++c)
        table->setColumnWidth(c, table->columnWidth(c) + fm.horizontalAdvance(connections->columnTitles.at(c)) + 10);
    // Rows after the columns have their widths: sized against the narrow
    // default columns, a one-line row wraps into several lines' height.
    table->resizeRowsToContents();
}

// Fills the table of one index kind. The cell with the most line breaks decides the height of its
// row.
void HadithView::fillKindTable(QTableWidget* table, const QStringList& columnTitles, const QList<QStringList>& rows)
{
    table->clear();
    table->setColumnCount(columnTitles.size());
    table->setHorizontalHeaderLabels(columnTitles);
    table->setRowCount(rows.size());
    const QFontMetrics fm(table->font());
    for (int r = 0; r < rows.size(); ++r) {
        int lines = 1;
        for (int c = 0; c < columnTitles.size(); ++c) {
            const QString cell = localized(rows.at(r).value(c));
            // Counts line breaks, not lines, with a minimum of 1; the height below adds one. A
            // cell with no break or one break gives a row two lines high, and three breaks give
            // four.
            lines = qMax(lines, int(cell.count(QLatin1Char('\n'))));
            table->setItem(r, c, new QTableWidgetItem(cell));
        }
        table->setRowHeight(r, (lines + 1) * fm.height());
    }
    numberRows(table);
    table->resizeColumnsToContents();
    for (int c = 0; c < columnTitles.size(); ++c)
        table->setColumnWidth(c, table->columnWidth(c) + fm.horizontalAdvance(columnTitles.at(c)) + 10);
}

// Builds the notes page and loads it into the kept view. The numbers and the two headings go
// through the application's text renderer, while the notes are handed over as they are stored.
void HadithView::loadMarginaliaPage(QWebView* view, const Ref<TextMarginalia>& notes)
{
    reading::NotesPage page;
    // Notes are set four points larger than the pane's own font: 14 for a font of 10.
    page.fontSize = font().pointSize() + 4;
    page.fontFamily = font().family();
    // Without an application there is no renderer, so the text is used plain, escaped for HTML.
    auto rendered = [this](const QString& text) {
        return app ? app->renderTextHtml(text, 10, Qt::black, 1).join(QLatin1Char(' ')) : text.toHtmlEscaped();
    };
    for (int i = 0; i < notes->notes.size(); ++i) {
        page.notes << notes->notes.at(i);
        page.numbers << rendered(QString::number(i + 1));
    }
    page.noteHeading = rendered(QStringLiteral("الهامش"));
    page.numberHeading = rendered(QStringLiteral("م"));
    page.headerColour = window()->palette().color(QPalette::Window).name();
    // Gives the page's scripts the bridge under the name hv. Loading a page clears such objects,
    // so marginaliaWVJavascriptWindowObjectCleared adds it again.
    view->page()->mainFrame()->addToJavaScriptWindowObject(QStringLiteral("hv"), bridge);
    view->setHtml(reading::notesPageHtml(page), QUrl());
}

// Runs when the frame drops its script objects, as it does on a new load. Without this the scripts
// of the new page would have no hv and could not receive marginWVGoto.
void HadithView::marginaliaWVJavascriptWindowObjectCleared()
{
    if (marginaliaView && marginaliaView->page())
        marginaliaView->page()->mainFrame()->addToJavaScriptWindowObject(QStringLiteral("hv"), bridge);
}

void HadithView::marginaliaPageLoadFinished(bool) {}

// Uses only the path of the link. Receivers must be ready for an empty siglum, as the result is
// passed on without a check.
void HadithView::webView_linkClicked(const QUrl& url)
{
    const QString siglum = reading::siglumOfPath(url.path());
    emit manuscriptRequested(siglum);
}

void HadithView::connectionsTable_cellDoubleClicked(int row, int)
{
    if (textConnections.isNull() || textConnections->connOrders.isEmpty())
        return;
    // The table's rows come from columnValues but the text numbers from rowTexts, so the row is
    // checked against the list it is about to index.
    if (row < 0 || row >= textConnections->rowTexts.size())
        return;
    emit displayText(textConnections->rowTexts.at(row));
}

// Moves the focus to the pane and straight back to the table that sent the signal. The change of
// focus makes the table repaint, and the keyboard stays with it.
void HadithView::refreshTableViewSelectionPainting()
{
    QWidget* table = qobject_cast<QWidget*>(sender());
    setFocus(Qt::OtherFocusReason);
    if (table)
        table->setFocus(Qt::MouseFocusReason);
}

// Fills the header and the position bar for the current text. A null record is treated like a text
// that is not a hadith. Path combos and separators are first hidden, then shown again only for the
// levels this text has.
void HadithView::refreshHeader(TextRecord* record)
{
    ui->lblTextSubject->setText(reading::subjectLine(app->getTextFamousSubject(textNumber)));
    ui->lblQudsi->setVisible(record && record->isQodsi);
    for (const QPointer<ComboBox>& combo : pathCombos) {
        combo->hide();
        // Drops every connection of the combo, wherever it was made. Otherwise clearing and
        // refilling it below would call the index slot as if the user had chosen an entry, and
        // each refresh would add one more connection.
        QObject::disconnect(combo, nullptr, nullptr, nullptr);
    }
    for (const QPointer<QLabel>& separator : pathSeparators)
        separator->hide();

    contentPath.clear();
    QStringList parts;
    app->getTextLocation(textNumber, parts, contentPath);
    const bool hadith = record && record->isHadith > 0;
    textPositionCombo->setDimmed(!hadith);
    setComboText(textPositionCombo, hadith ? parts.value(0) : QStringLiteral("حديث "));
    textPositionCombo->show();
    // For a hadith the first level is already shown in textPositionCombo, so the path combos begin
    // with the second. A path of four ids then fills combos 0 to 2; for other texts it fills 0 to
    // 3.
    const int start = hadith ? 1 : 0;
    Ref<ContentIndexCache> cache = app->getContentIndexCache();
    // The bar has five path combos; a deeper place shows its first five levels.
    for (int k = start; k < contentPath.size() && k - start < pathCombos.size(); ++k) {
        const int j = k - start;
        if (!(j == 0 && !hadith))
            pathSeparators.at(j)->show();
        ComboBox* combo = pathCombos.at(j);
        combo->clear();
        combo->show();
        // The combo remembers the id of the node it stands for.
        combo->tag = contentPath.at(k);
        combo->setUpdatesEnabled(false);
        int current = 0;
        // Dots become spaces and everything up to the first hyphen is dropped, so "3-a.b" is shown
        // as "a b".
        auto titleOf = [](const Ref<ContentIndexNode>& node) {
            QString t = node->nodeTitle;
            t.replace(QLatin1Char('.'), QLatin1Char(' '));
            const int dash = t.indexOf(QLatin1Char('-'));
            return dash < 0 ? t : t.mid(dash + 1);
        };
        if (!cache.isNull()) {
            Ref<ContentIndexNode> node = cache->getNode(contentPath.at(k));
            // The first combo lists the top nodes of the index and differs from the deeper ones in
            // two ways: the current entry is found by refId rather than id, and an item's data is
            // the node's first child rather than the node itself. Code that reads the data has to
            // tell the two cases apart.
            if (j == 0) {
                for (int i = 0; i < cache->count(); ++i) {
                    Ref<ContentIndexNode> top = cache->node(i);
                    if (top.isNull())
                        continue;
                    // The count before adding is the index the new item will get.
                    if (!node.isNull() && top->refId == node->refId)
                        current = combo->count();
                    combo->addItem(titleOf(top), top->firstChild);
                }
            } else if (!node.isNull()) {
                Ref<ContentIndexNode> sibling;
                // A parentId of 0 marks a top node, whose siblings start at the cache's first
                // node; otherwise the list starts at the parent's first child.
                if (node->parentId == 0) {
                    sibling = cache->node(0);
                } else {
                    Ref<ContentIndexNode> parent = cache->getNode(node->parentId);
                    if (!parent.isNull())
                        sibling = cache->getNode(parent->firstChild);
                }
                // Bounds the walk, so that sibling links forming a ring cannot hang the GUI
                // thread. Normally it ends when getNode finds no next sibling.
                int guard = 0;
                while (!sibling.isNull() && guard++ < 100000) {
                    if (sibling->id == node->id)
                        current = combo->count();
                    combo->addItem(titleOf(sibling), sibling->id);
                    sibling = cache->getNode(sibling->nextSibling);
                }
            }
        }
        // Selects the text's own place, or the first entry if no node matched.
        if (combo->count() > 0)
            combo->setCurrentIndex(current);
        combo->setUpdatesEnabled(true);
        // Connected only now, after the combo is filled and set, so that the slots hear later
        // changes only.
        connect(combo, &ComboBox::currentIndexChanged, this, &HadithView::on_textPositionCombo_currentIndexChanged);
        connect(combo, QOverload<ComboBox*>::of(&ComboBox::clicked), this, &HadithView::on_textPositionCombo_clicked);
    }
}

// Inside a search result the buttons follow the rows: with five rows, Next is off at row 4 and
// Previous at row 0. Otherwise they follow the record's neighbours, where a number above 0 means
// there is one. Without a record the buttons keep their state.
void HadithView::refreshNavigationButtons(TextRecord* record)
{
    if (ui->tbInSearchResult->isChecked()) {
        ui->btnNext->setEnabled(resultRow < resultRowCount() - 1);
        ui->btnPrevious->setEnabled(resultRow > 0);
    } else if (record) {
        ui->btnNext->setEnabled(record->nextText > 0);
        ui->btnPrevious->setEnabled(record->prevText > 0);
    }
}

void HadithView::refreshRowCounter()
{
    if (showingSearchResult) {
        // Rows count from 0 but are shown from 1.
        ui->label->setText(localized(QString::number(resultRow + 1)));
        // The width comes from the number of rows, not from the current row, so it holds still
        // while stepping: 1250 rows have four digits and reserve eight average characters. qMax
        // keeps a wider label from shrinking for a smaller result.
        const int digits = QString::number(resultRowCount()).size();
        const QFontMetrics fm(ui->label->font());
        ui->label->fixedWidth = qMax(ui->label->fixedWidth, fm.averageCharWidth() * (digits + 4));
        ui->label->updateGeometry();
    } else {
        ui->label->setText(QString());
    }
    ui->label->setEnabled(showingSearchResult);
}

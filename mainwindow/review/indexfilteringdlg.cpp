/*
 * Drives a page that lists one index at a time for editing, merging and tracing to its texts.
 * Choosing an index fills items and rows, two parallel lists that must keep the same order and
 * length because a table row subscripts both. Selecting a row fills the edit fields, and a double
 * click fills positions. Save and merge write through ITextIndex before they alter the lists, then
 * call indexChanged. The model only points at rows, so whenever entries come or go showItems has
 * to replace it.
 */
#include "mainwindow/review/indexfilteringdlg.h"

#include "app/hadithapplication.h"
#include "core/log.h"
#include "mainwindow/dialogs/selectmergebasedlg.h"
#include "query/editable/textindex.h"
#include "search/result/searchresult.h"
#include "ui_indexfilteringdlg.h"
#include "mainwindow/review/itemmodels.h"
#include "widgets/rownumbers.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>

#include <algorithm>

// The arrow images are the chains panel's, compiled into its library.
static void initArrowImages()
{
    // Q_INIT_RESOURCE must be expanded outside any namespace, so this function cannot move into
    // the anonymous one below.
    Q_INIT_RESOURCE(querywidgets);
}

namespace {

const QString kOk = QStringLiteral("حسنًا");

// Every ending but Accepted becomes -1, which on_pbMerge_clicked takes as a cancel. The answer is
// a position in items, not an entry id.
int runMergeBaseDialog(QWidget* parent, ITextIndex* index, const QList<IndexItem>& items)
{
    SelectMergeBaseDlg dialog(index, items, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.mergeBase : -1;
}

} // namespace

// The order given here is the order of the combo box. The destructor deletes these objects.
IndexFilteringDlg::IndexFilteringDlg(IEditableIndexHost* host, QWidget* parent)
    : IndexFilteringDlg(QList<ITextIndex*>{new PlacesIndex(host), new CommunitiesIndex(host), new DatesIndex(host),
                                           new StrangeWordsIndex(host), new MatenNamesIndex(host)},
                        parent)
{
}

IndexFilteringDlg::IndexFilteringDlg(const QList<ITextIndex*>& indexList, QWidget* parent)
    : QDialog(parent, Qt::Window), ui(new Ui::IndexFilteringDlg)
{
    // Both hooks get a working default here and can be replaced afterwards, for instance to choose
    // a merge target without a modal dialog.
    chooseMergeBase = [this](ITextIndex* index, const QList<IndexItem>& list) {
        return runMergeBaseDialog(this, index, list);
    };
    indexChanged = [](const QString& indexName, bool occurrencesMoved) {
        if (HadithApplication* app = HadithApplication::instance())
            app->refreshEditedIndex(indexName, occurrencesMoved);
    };
    initArrowImages();
    // setupUi also connects the slots named after a widget and its signal, so from here on a
    // change of the combo box reaches this class.
    ui->setupUi(this);
    // Tab leaves the tables; the arrows move between their cells.
    ui->lwItems->setTabKeyNavigation(false);
    ui->twPositions->setTabKeyNavigation(false);
    ui->splitter->setStretchFactor(1, 3);
    ui->lwItems->horizontalHeader()->setStretchLastSection(true);
    writeLog(QStringLiteral("IndexFilteringDlg started up"));
    for (ITextIndex* index : indexList) {
        // The index must be in the list before its title enters the combo box: the first addItem
        // makes position 0 current and so runs on_dbIndices_currentIndexChanged, which looks the
        // index up through currentIndex().
        indexes << index;
        ui->dbIndices->addItem(index->pluralTitle());
    }
    ui->dbIndices->setCurrentIndex(0);
    ui->twPositions->setItemDelegate(new ResultDelegate(ui->twPositions, ui->twPositions));
    // These two fields share the slot of leItemText, whose own connection setupUi makes by name.
    connect(ui->leItemText_2, SIGNAL(textEdited(QString)), this, SLOT(on_leItemText_textEdited(QString)));
    connect(ui->leItemText_3, SIGNAL(textEdited(QString)), this, SLOT(on_leItemText_textEdited(QString)));
    ui->leItemText_2->hide();
    ui->leItemText_3->hide();
    ui->lblItemLabel_2->hide();
    ui->lblItemLabel_3->hide();
}

IndexFilteringDlg::~IndexFilteringDlg()
{
    delete ui;
    qDeleteAll(indexes);
}

ITextIndex* IndexFilteringDlg::currentIndex() const
{
    // Combo box positions and the list run in step. An empty box reports -1, which gives null.
    const int i = ui->dbIndices->currentIndex();
    return i >= 0 && i < indexes.size() ? indexes.at(i) : nullptr;
}

int IndexFilteringDlg::currentRow() const
{
    // The current row is where the cursor stands, which is not the same thing as the selection:
    // save and cancel go by this one, merge by selectedRows().
    if (!model || !ui->lwItems->selectionModel())
        return -1;
    const int row = ui->lwItems->selectionModel()->currentIndex().row();
    return row >= 0 && row < items.size() ? row : -1;
}

QList<int> IndexFilteringDlg::selectedRows() const
{
    QList<int> out;
    if (!ui->lwItems->selectionModel())
        return out;
    // One index comes back per fully selected row, with no promise of ascending order, so a caller
    // that needs an order must sort.
    for (const QModelIndex& index : ui->lwItems->selectionModel()->selectedRows()) {
        if (index.row() < items.size())
            out << index.row();
    }
    return out;
}

void IndexFilteringDlg::setLabels()
{
    ITextIndex* index = currentIndex();
    if (!index)
        return;
    const QStringList titles = index->columnTitles();
    if (titles.size() == 3) {
        // The main field of a three-field entry is its root: it is labelled
        // by its column, not by the index's caption (that names the meaning).
        ui->lblItemLabel->setText(titles.at(index->displayColumn()) + QStringLiteral(":"));
        ui->lblItemLabel_2->setText(titles.at(1) + QStringLiteral(":"));
        ui->lblItemLabel_3->setText(titles.at(2) + QStringLiteral(":"));
    } else {
        ui->lblItemLabel->setText(index->itemLabel());
    }
}

void IndexFilteringDlg::on_dbIndices_currentIndexChanged(int)
{
    // clear() empties the cells but keeps the table's dimensions, so the counts are set to zero as
    // well. What belonged to the former index goes before the new one loads.
    ui->twPositions->clear();
    ui->twPositions->setRowCount(0);
    ui->twPositions->setColumnCount(0);
    ui->twPositions->setEnabled(false);
    ui->gbModify->setEnabled(false);
    positions.clear();
    if (!currentIndex())
        return;
    setLabels();
    loadItems();
}

void IndexFilteringDlg::loadItems()
{
    items = currentIndex()->items();
    // rows repeats the values of items because the model reads plain string lists; each later
    // change has to be made in both.
    rows.clear();
    for (const IndexItem& item : items)
        rows << item.values;
    showItems();
}

void IndexFilteringDlg::showItems()
{
    // Fetched before setModel, which gives the view a new selection model and deletes neither the
    // old one nor the old model. For the same reason the selection signal is connected again each
    // time.
    QAbstractItemModel* old = ui->lwItems->model();
    QItemSelectionModel* oldSelection = ui->lwItems->selectionModel();
    model = new TableItemsModel(currentIndex()->columnTitles(), &rows, ui->lwItems);
    ui->lwItems->setModel(model);
    // The old model reads the list that has just changed; it goes now.
    delete oldSelection;
    delete old;
    connect(ui->lwItems->selectionModel(), SIGNAL(selectionChanged(QItemSelection, QItemSelection)), this,
            SLOT(lwItems_selectionChanged(QItemSelection, QItemSelection)));
    // The new selection model starts empty, so editing stays off until a row is chosen.
    ui->gbModify->setEnabled(false);
}

void IndexFilteringDlg::showItem(const IndexItem& item)
{
    const int field = currentIndex()->displayColumn();
    // setText does not raise textEdited, so filling the fields from here does not switch Save on.
    ui->leItemText->setText(item.values.value(field));
    const bool three = item.values.size() == 3;
    ui->lblItemLabel_2->setVisible(three);
    ui->leItemText_2->setVisible(three);
    ui->lblItemLabel_3->setVisible(three);
    ui->leItemText_3->setVisible(three);
    if (three) {
        ui->leItemText_2->setText(item.values.at(1));
        ui->leItemText_3->setText(item.values.at(2));
    }
}

void IndexFilteringDlg::lwItems_selectionChanged(const QItemSelection&, const QItemSelection&)
{
    ui->twPositions->clear();
    ui->twPositions->setRowCount(0);
    ui->twPositions->setEnabled(false);
    if (!currentIndex())
        return;
    const QList<int> selected = selectedRows();
    if (selected.isEmpty()) {
        ui->gbModify->setEnabled(false);
        return;
    }
    ui->gbModify->setEnabled(true);
    // Merging needs at least two rows and editing exactly one. With several selected, the first
    // one is shown in disabled fields.
    ui->pbMerge->setEnabled(selected.size() > 1);
    const bool single = selected.size() == 1;
    ui->leItemText->setEnabled(single);
    ui->leItemText_2->setEnabled(single);
    ui->leItemText_3->setEnabled(single);
    // A change of selection drops unsaved typing, as showItem overwrites the fields.
    ui->pbSave->setEnabled(false);
    ui->pbCancel->setEnabled(false);
    showItem(items.at(selected.first()));
}

void IndexFilteringDlg::on_leItemText_textEdited(const QString&)
{
    if (currentIndex() && currentRow() >= 0) {
        ui->pbSave->setEnabled(true);
        ui->pbCancel->setEnabled(true);
    }
}

void IndexFilteringDlg::on_pbCancel_clicked()
{
    const int row = currentRow();
    if (!currentIndex() || row < 0)
        return;
    // items still holds the last stored values, so showing the entry again undoes the typing.
    showItem(items.at(row));
    ui->pbSave->setEnabled(false);
    ui->pbCancel->setEnabled(false);
}

void IndexFilteringDlg::on_pbSave_clicked()
{
    ITextIndex* index = currentIndex();
    const int row = currentRow();
    if (!index || row < 0)
        return;
    const bool three = index->columnTitles().size() == 3;
    const QString main = ui->leItemText->text().trimmed();
    const QString second = ui->leItemText_2->text().trimmed();
    const QString third = ui->leItemText_3->text().trimmed();
    // Text of nothing but spaces counts as empty after trimming, and a three-field entry needs all
    // three.
    if (main.isEmpty() || (three && (second.isEmpty() || third.isEmpty()))) {
        QMessageBox::information(this, QStringLiteral("حفظ التغييرات"), QStringLiteral("يجب إدخال نص صالح للاستمرار"),
                                 kOk);
        return;
    }
    // Edited as a copy: the list keeps what the database holds until it took the change.
    IndexItem changed = items.at(row);
    changed.values[index->displayColumn()] = main;
    if (changed.values.size() == 3) {
        changed.values[1] = second;
        changed.values[2] = third;
    }
    // On a refusal items, rows and the typed text stay as they are, and Save remains enabled for
    // another try.
    if (!index->applyChange(changed)) {
        QMessageBox::critical(this, QStringLiteral("حفظ التغييرات"), QStringLiteral("فشلت عملية الحفظ"), kOk);
        return;
    }
    items[row] = changed;
    rows[row] = changed.values;
    ui->pbSave->setEnabled(false);
    ui->pbCancel->setEnabled(false);
    // Announcing this one row, instead of calling showItems, keeps the model and with it the
    // selection.
    emit model->dataChanged(model->index(row, 0), model->index(row, model->columnCount() - 1));
    // False, as only the wording changed and the entry keeps its id.
    if (indexChanged)
        indexChanged(index->indexName(), false);
}

void IndexFilteringDlg::on_pbMerge_clicked()
{
    ITextIndex* index = currentIndex();
    const QList<int> selected = selectedRows();
    if (!index || selected.size() < 2)
        return;
    QList<IndexItem> chosen;
    for (int row : selected)
        chosen << items.at(row);
    // base counts within chosen, which runs parallel to selected; it is neither a table row nor an
    // id.
    const int base = chooseMergeBase ? chooseMergeBase(index, chosen) : -1;
    if (base < 0 || base >= chosen.size())
        return;
    int targetId = chosen.at(base).id;
    QList<int> sourceIds;
    QList<int> removed;
    for (int i = 0; i < chosen.size(); ++i) {
        if (i != base) {
            sourceIds << chosen.at(i).id;
            removed << selected.at(i);
        }
    }
    if (!index->mergeItems(targetId, sourceIds)) {
        QMessageBox::critical(this, QStringLiteral("دمج"), QStringLiteral("فشلت عملية الدمج"), kOk);
        // The database is as it was; the list is read again so it shows just that.
        loadItems();
        return;
    }
    // Removing from the highest row down keeps the remaining numbers valid. With rows 2, 5 and 7
    // selected and 5 as the base, 7 goes first, then 2.
    std::sort(removed.begin(), removed.end(), std::greater<int>());
    for (int row : removed) {
        items.removeAt(row);
        rows.removeAt(row);
    }
    // The base moves up by one for each removed row above it: in that case only 2 lies above 5, so
    // it ends at row 4.
    const int baseRow =
        selected.at(base)
        - int(std::count_if(removed.begin(), removed.end(), [&](int r) { return r < selected.at(base); }));
    // This comes before the selection is set, because it installs the model and selection model
    // used next, and selecting runs lwItems_selectionChanged, which reads the shortened items.
    showItems();
    ui->lwItems->selectionModel()->setCurrentIndex(model->index(baseRow, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (indexChanged)
        indexChanged(index->indexName(), true);
}

void IndexFilteringDlg::on_lwItems_doubleClicked(const QModelIndex&)
{
    ITextIndex* index = currentIndex();
    const QList<int> selected = selectedRows();
    if (!index || selected.isEmpty())
        return;
    // Table row i is filled from positions[i], and on_twPositions_itemDoubleClicked relies on that
    // match.
    positions = index->occurrences(items.at(selected.first()).id);
    ui->twPositions->clear();
    ui->twPositions->setColumnCount(2);
    ui->twPositions->setHorizontalHeaderLabels({QStringLiteral("جزء من النص"), QStringLiteral("الموطن")});
    ui->twPositions->setRowCount(positions.size());
    for (int i = 0; i < positions.size(); ++i) {
        ui->twPositions->setItem(i, 0, new QTableWidgetItem(positions.at(i).snippet));
        auto* place = new QTableWidgetItem(positions.at(i).title);
        place->setData(Qt::UserRole, positions.at(i).textNumber);
        ui->twPositions->setItem(i, 1, place);
    }
    numberRows(ui->twPositions);
    ui->twPositions->resizeColumnsToContents();
    ui->twPositions->setEnabled(true);
}

// Packs the listed occurrences into a SearchResult as if a search had found them, so that
// displayText can carry the whole list along with the clicked row.
void IndexFilteringDlg::on_twPositions_itemDoubleClicked(QTableWidgetItem* cell)
{
    ITextIndex* index = currentIndex();
    const int row = currentRow();
    if (!index || row < 0 || !cell)
        return;
    HadithApplication* app = HadithApplication::instance();
    Array<Ref<ColumnDefinition>> columns(2);
    columns[0] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("النص"), index->indexName(), 1));
    columns[1] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الموطن"), QStringLiteral("text"), 1));
    Array<int> texts(positions.size());
    for (int i = 0; i < positions.size(); ++i)
        texts[i] = positions.at(i).textNumber;
    Array<Array<int>> data(2);
    // Both columns hold the same text numbers and differ only in their definitions. Row i stands
    // for positions[i], so the clicked cell's row fits the result unchanged.
    data[0] = texts;
    data[1] = texts;
    Ref<SearchResult> result(
        new SearchResult(app ? app->processorHost() : nullptr, index->indexName(), columns, Array<int>()));
    result->setData(data, QueryTerms(), 0);
    // The processor of the index marks this entry's words in the text.
    result->termResults = {QVariant(items.at(row).id)};
    emit displayText(result, cell->row());
}

// Despite their names, this slot and the next change the page's font size, by one point a click,
// between 8 and 72.
void IndexFilteringDlg::on_pbMoveUp_clicked()
{
    QFont f = font();
    f.setPointSizeF(qMin(f.pointSizeF() + 1.0, 72.0));
    setFont(f);
}

void IndexFilteringDlg::on_pbMoveDown_clicked()
{
    QFont f = font();
    f.setPointSizeF(qMax(f.pointSizeF() - 1.0, 8.0));
    setFont(f);
}

void IndexFilteringDlg::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) {
        // retranslateUi puts the form's own captions back, so setLabels must follow it to restore
        // those of the current index.
        ui->retranslateUi(this);
        setLabels();
    }
}

void IndexFilteringDlg::keyPressEvent(QKeyEvent* e)
{
    // Escape is marked as handled and kept from QDialog, which would answer it with reject().
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

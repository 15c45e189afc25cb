#pragma once
// The index review page: an editor corrects the entries of the five editable
// indexes, merges duplicates, lists where an entry occurs and opens a text
// there. Reads and writes go through ITextIndex; after a change the
// application rebuilds what it derived from the changed names.
#include "core/ref.h"
#include "query/editable/indexstatements.h"

#include <QDialog>
#include <QItemSelection>
#include <QList>
#include <QStringList>

#include <functional>

class IEditableIndexHost;
class ITextIndex;
class SearchResult;
class QTableWidgetItem;
class TableItemsModel;
namespace Ui {
class IndexFilteringDlg;
}

class IndexFilteringDlg : public QDialog {
    Q_OBJECT
public:
    // The five indexes of the database: places, tribes, historic days,
    // strange words, names of the matn, read and written through the host.
    explicit IndexFilteringDlg(IEditableIndexHost* host, QWidget* parent = nullptr);
    // Over the given indexes, which the dialog owns.
    IndexFilteringDlg(const QList<ITextIndex*>& indexes, QWidget* parent = nullptr);
    ~IndexFilteringDlg() override;

    Ui::IndexFilteringDlg* form() const { return ui; }
    const QList<IndexItem>& shownItems() const { return items; }

    // The merge target among the items, -1 when the user cancels; runs
    // SelectMergeBaseDlg unless replaced.
    std::function<int(ITextIndex* index, const QList<IndexItem>& items)> chooseMergeBase;
    // Told after each change the database took; by default the application
    // rebuilds the caches and files that hold the index's entries.
    std::function<void(const QString& indexName, bool occurrencesMoved)> indexChanged;

signals:
    void displayText(Ref<SearchResult> result, qint32 row);
    void displayText(qint32 textNumber);

protected:
    void changeEvent(QEvent* e) override;
    // Escape would hide the page and leave its tab empty.
    void keyPressEvent(QKeyEvent* e) override;

private slots:
    void on_pbMoveUp_clicked();
    void on_pbMoveDown_clicked();
    void lwItems_selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void on_lwItems_doubleClicked(const QModelIndex& index);
    void on_twPositions_itemDoubleClicked(QTableWidgetItem* item);
    void on_pbMerge_clicked();
    void on_pbCancel_clicked();
    void on_pbSave_clicked();
    void on_leItemText_textEdited(const QString& text);
    void on_dbIndices_currentIndexChanged(int index);

private:
    void setUp();
    ITextIndex* currentIndex() const;
    int currentRow() const;
    QList<int> selectedRows() const;
    void setLabels();
    // Reads the chosen index's entries afresh and shows them.
    void loadItems();
    void showItems();
    void showItem(const IndexItem& item);

    Ui::IndexFilteringDlg* ui;
    QList<ITextIndex*> indexes;
    // As the database holds them; the model shows `rows`, their values.
    QList<IndexItem> items;
    QList<QStringList> rows;
    QList<IndexOccurrence> positions;
    TableItemsModel* model = nullptr;
};

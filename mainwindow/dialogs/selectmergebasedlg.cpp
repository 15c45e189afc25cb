/*
 * Lists the items in a table, one row per item in the given order, and keeps the current row in
 * mergeBase. The form's setup connects the on_ slots by name, so selection changes update
 * mergeBase, and OK checks it before accepting.
 */
#include "mainwindow/dialogs/selectmergebasedlg.h"

#include "query/editable/textindex.h"
#include "ui_selectmergebasedlg.h"
#include "widgets/rownumbers.h"

#include <QEvent>
#include <QMessageBox>

SelectMergeBaseDlg::SelectMergeBaseDlg(ITextIndex* index, const QList<IndexItem>& items, QWidget* parent)
    : QDialog(parent), mergeBase(-1), ui(new Ui::SelectMergeBaseDlg)
{
    ui->setupUi(this);
    const QStringList titles = index ? index->columnTitles() : QStringList();
    ui->twItems->setColumnCount(titles.size());
    ui->twItems->setRowCount(items.size());
    ui->twItems->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < items.size(); ++i) {
        const QStringList& values = items.at(i).values;
        for (int j = 0; j < values.size(); ++j)
            ui->twItems->setItem(i, j, new QTableWidgetItem(values.at(j)));
    }
    numberRows(ui->twItems);
    // Where cell 0, 0 exists this makes the first row the starting choice; without rows or columns
    // no cell becomes current and mergeBase stays -1, which OK answers with a message.
    ui->twItems->setCurrentCell(0, 0);
}

SelectMergeBaseDlg::~SelectMergeBaseDlg()
{
    delete ui;
}

void SelectMergeBaseDlg::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void SelectMergeBaseDlg::on_twItems_itemSelectionChanged()
{
    mergeBase = ui->twItems->currentRow();
}

void SelectMergeBaseDlg::on_pbCancel_clicked()
{
    close();
}

void SelectMergeBaseDlg::on_pbOK_clicked()
{
    if (mergeBase >= 0) {
        accept();
        return;
    }
    QMessageBox::information(this, QStringLiteral("دمج"), QStringLiteral("يرجى اختيار عنصر ليتم الدمج إليه."),
                             QStringLiteral("حسنًا"));
}

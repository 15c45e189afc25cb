/*
 * Shows a list that can be narrowed by a filter and reports the chosen row as an index into the
 * rows originally passed in. One constructor takes single values, the other a table with headers;
 * both fill the model that filtering and choosing share. OK and a double click end in choose(),
 * which stores selectedIndex before accepting, so callers can read it once exec() returns.
 */
#include "searchui/querywidgets/resolvedialog.h"

#include "ui_resolvedialog.h"

#include "widgets/itemsmodel.h"

#include <QItemSelectionModel>

ResolveDialog::ResolveDialog(const QStringList& items, const QString& title, const QString& label, QWidget* parent)
    : QDialog(parent), ui(new Ui::ResolveDialogClass)
{
    ui->setupUi(this);
    QList<QStringList> rows;
    rows.reserve(items.size());
    // Each value becomes a row of one cell, as the model takes rows of columns.
    for (const QString& item : items)
        rows.append(QStringList{item});
    model = new ItemsModel(QStringList{QString()}, rows, ui->listWidget);
    ui->listWidget->setModel(model);
    ui->listWidget->resizeColumnsToContents();
    finish(title, label);
}

ResolveDialog::ResolveDialog(const QStringList& headers, const QList<QStringList>& rows, const QString& title,
                             const QString& label, QWidget* parent)
    : QDialog(parent), ui(new Ui::ResolveDialogClass)
{
    ui->setupUi(this);
    ui->listWidget->horizontalHeader()->show();
    model = new ItemsModel(headers, rows, ui->listWidget);
    ui->listWidget->setModel(model);
    // The connection has to follow setModel(), because the view gets a new selection model there.
    if (!headers.isEmpty())
        connect(ui->listWidget->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &ResolveDialog::refreshTableViewSelectionPainting);
    finish(title, label);
    ui->listWidget->resizeColumnsToContents();
}

ResolveDialog::~ResolveDialog()
{
    delete ui;
}

void ResolveDialog::finish(const QString& title, const QString& label)
{
    setWindowTitle(title);
    // An empty label keeps the text set in the form.
    if (!label.isEmpty())
        ui->lblTitle->setText(label);
}

void ResolveDialog::on_leFilter_textChanged(const QString& text)
{
    model->setFilter(QStringList{text.trimmed()});
}

void ResolveDialog::on_listWidget_doubleClicked(const QModelIndex&)
{
    // The current row counts, not the index the signal carries.
    choose();
}

void ResolveDialog::on_btnOK_clicked()
{
    choose();
}

void ResolveDialog::on_btnCancel_clicked()
{
    reject();
}

void ResolveDialog::choose()
{
    const int row = ui->listWidget->currentIndex().row();
    // With no current row, for instance when nothing has been selected, the dialog stays open.
    if (row == -1)
        return;
    // The view counts only the rows the filter lets through. If rows 2 and 5 remain, picking the
    // second gives view row 1 but source row 5, and 5 is what the caller needs.
    const int source = model->sourceRow(row);
    if (source < 0)
        return;
    selectedIndex = source;
    accept();
}

void ResolveDialog::refreshTableViewSelectionPainting()
{
    // Focus moves to the dialog and back, so the table sees a focus change and paints its
    // selection afresh.
    setFocus(Qt::OtherFocusReason);
    ui->listWidget->setFocus(Qt::MouseFocusReason);
}

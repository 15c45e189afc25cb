#pragma once
// Modal pick list of the index entries that match a typed text.
#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QStringList>

namespace Ui {
class ResolveDialogClass;
}
class ItemsModel;

class ResolveDialog : public QDialog {
    Q_OBJECT
public:
    // One unnamed column, one item per row.
    ResolveDialog(const QStringList& items, const QString& title, const QString& label, QWidget* parent);
    // Several columns under a shown header.
    ResolveDialog(const QStringList& headers, const QList<QStringList>& rows, const QString& title,
                  const QString& label, QWidget* parent);
    ~ResolveDialog() override;

    // The chosen row's position in the caller's list; valid only after accept.
    int selectedIndex = -1;

    Ui::ResolveDialogClass* form() const { return ui; }

private slots:
    void on_leFilter_textChanged(const QString& text);
    void on_listWidget_doubleClicked(const QModelIndex& index);
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void refreshTableViewSelectionPainting();

private:
    void choose();
    void finish(const QString& title, const QString& label);

    Ui::ResolveDialogClass* ui;
    ItemsModel* model = nullptr;
};

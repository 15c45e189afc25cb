#pragma once
// Picks, among the items about to be merged, the one the others merge into.
// Only OK accepts; the caller then reads mergeBase.
#include "query/editable/indexstatements.h"

#include <QDialog>
#include <QList>

class ITextIndex;
namespace Ui {
class SelectMergeBaseDlg;
}

class SelectMergeBaseDlg : public QDialog {
    Q_OBJECT
public:
    SelectMergeBaseDlg(ITextIndex* index, const QList<IndexItem>& items, QWidget* parent = nullptr);
    ~SelectMergeBaseDlg() override;

    // The chosen row, which is its position in the list given; -1 before any.
    qint32 mergeBase;

    Ui::SelectMergeBaseDlg* form() const { return ui; }

protected:
    void changeEvent(QEvent* e) override;

private slots:
    void on_twItems_itemSelectionChanged();
    void on_pbCancel_clicked();
    void on_pbOK_clicked();

private:
    Ui::SelectMergeBaseDlg* ui;
};

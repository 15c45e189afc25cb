#pragma once
// Start-up invitation to the web network's site. Stores nothing itself: the
// caller reads dontShowAgain after exec().
#include <QDialog>

namespace Ui {
class GotoTEMVODlg;
}

class GotoTEMVODlg : public QDialog {
    Q_OBJECT
public:
    GotoTEMVODlg(bool dontShowAgain, QWidget* parent = nullptr);
    ~GotoTEMVODlg() override;

    bool dontShowAgain;

protected:
    void changeEvent(QEvent* e) override;

private slots:
    void on_pbNo_clicked();
    void on_pbYes_clicked();

private:
    Ui::GotoTEMVODlg* ui;
};

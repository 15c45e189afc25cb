#pragma once
// Tells the user that the automatic update check has failed for about a
// month and links the manual update page.
#include <QDialog>
#include <QUrl>

namespace Ui {
class UpdateFailureDlg;
}

// http://<publisher's host>/zvnupdate/
extern const char* const manualUpdateHost;
QUrl manualUpdateUrl();

class UpdateFailureDlg : public QDialog {
    Q_OBJECT
public:
    explicit UpdateFailureDlg(QWidget* parent = nullptr);
    ~UpdateFailureDlg() override;

    Ui::UpdateFailureDlg* form() const { return ui; }

protected:
    void changeEvent(QEvent* e) override;

private slots:
    void on_lblLink_linkActivated(const QString& link);
    void on_pbOK_clicked();

private:
    void setLinkText();

    Ui::UpdateFailureDlg* ui;
};

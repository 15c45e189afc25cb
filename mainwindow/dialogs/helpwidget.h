#pragma once
// The help pages of the data folder in a maximized web view.
#include <QDialog>
#include <QString>
#include <QUrl>

namespace Ui {
class HelpWidget;
}

class HelpWidget : public QDialog {
    Q_OBJECT
public:
    // Uses the application's data folder.
    explicit HelpWidget(QWidget* parent = nullptr);
    HelpWidget(QWidget* parent, const QString& dataPath);
    ~HelpWidget() override;

    // dataPath + "/index.htm", with no doubled separator.
    static QString indexPath(QString dataPath);
    QUrl pageUrl() const;

protected:
    void changeEvent(QEvent* e) override;

private slots:
    void on_pbClose_clicked();

private:
    Ui::HelpWidget* ui;
    QUrl loaded;
};

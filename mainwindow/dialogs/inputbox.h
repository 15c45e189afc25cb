#pragma once
// One-line question: a prompt, a line edit and OK / Cancel. A caller's check
// (validateInput) may rewrite the text and refuse it; a refused text stays
// in the box, selected.
#include <QDialog>
#include <QString>

class QValidator;
namespace Ui {
class InputBoxClass;
}

class InputBox : public QDialog {
    Q_OBJECT
public:
    // member: a slot of receiver with the signature (QString&) returning bool;
    // both may be null. The validator (may be null) is not owned.
    InputBox(const QString& title, const QString& prompt, const QString& text, QObject* receiver, const char* member,
             QValidator* validator, QWidget* parent = nullptr);
    ~InputBox() override;

    // The accepted text; empty until OK accepts.
    QString getInputText() const { return inputText; }

    Ui::InputBoxClass* form() const { return ui; }

signals:
    bool validateInput(QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_lineEdit_textChanged(const QString& text);
    void on_pbCancel_clicked();
    void on_pbOK_clicked();

private:
    Ui::InputBoxClass* ui;
    QString initialText;
    QString inputText;
    bool validationConnected;
};

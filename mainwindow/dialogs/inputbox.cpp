#include "mainwindow/dialogs/inputbox.h"

#include "searchui/validators.h"
#include "ui_inputbox.h"

#include <QPushButton>

InputBox::InputBox(const QString& title, const QString& prompt, const QString& text, QObject* receiver,
                   const char* member, QValidator* validator, QWidget* parent)
    : QDialog(parent), ui(new Ui::InputBoxClass), validationConnected(false)
{
    ui->setupUi(this);
    ui->lineEdit->setValidator(new NumbersCorrector(ui->lineEdit, validator));
    setWindowTitle(title);
    ui->lblPrompt->setText(prompt);
    ui->lineEdit->setText(text);
    initialText = text;
    // setText emits textChanged only for a change, so an empty start is set here.
    ui->pbOK->setEnabled(!text.trimmed().isEmpty());
    if (receiver && member) {
        // Direct: the answer of the receiver is the signal's return value.
        validationConnected = connect(this, SIGNAL(validateInput(QString&)), receiver, member, Qt::DirectConnection);
    }
    setLayoutDirection(Qt::LeftToRight);
    setLayoutDirection(Qt::RightToLeft);
}

InputBox::~InputBox()
{
    delete ui;
}

void InputBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->lineEdit->setFocus(Qt::OtherFocusReason);
    ui->lineEdit->selectAll();
}

void InputBox::on_lineEdit_textChanged(const QString& text)
{
    ui->pbOK->setEnabled(!text.trimmed().isEmpty());
}

void InputBox::on_pbCancel_clicked()
{
    reject();
}

void InputBox::on_pbOK_clicked()
{
    // A blank text is never accepted, however the slot is reached.
    if (!ui->pbOK->isEnabled())
        return;
    QString input = ui->lineEdit->text();
    if (!validationConnected || emit validateInput(input)) {
        inputText = input;
        accept();
        return;
    }
    ui->lineEdit->setSelection(0, ui->lineEdit->text().size());
}

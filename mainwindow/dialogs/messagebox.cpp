#include "mainwindow/dialogs/messagebox.h"

#include <QAbstractButton>
#include <QPushButton>

namespace {
MessageBoxAnswerer& answerer()
{
    static MessageBoxAnswerer a;
    return a;
}
} // namespace

void setMessageBoxAnswerer(MessageBoxAnswerer a)
{
    answerer() = std::move(a);
}

int showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                   const QStringList& buttons)
{
    if (answerer()) {
        MessageBoxRequest request;
        request.icon = icon;
        request.title = title;
        request.text = text;
        request.buttons = buttons;
        return answerer()(request);
    }
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    if (buttons.isEmpty()) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return 0;
    }
    QList<QAbstractButton*> made;
    for (const QString& label : buttons)
        made << box.addButton(label, QMessageBox::ActionRole);
    box.setDefaultButton(static_cast<QPushButton*>(made.first()));
    // Action-role buttons give Escape nothing to press: the box stays until a button is chosen.
    box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
    box.exec();
    const int chosen = made.indexOf(box.clickedButton());
    return chosen < 0 ? 0 : chosen;
}

#pragma once
// The window's message boxes: a title, a text and buttons given by their
// texts, the first the default and none taken by Escape, so a box is left
// only through one of its buttons; the answer is the index of the button.
// A test gives a window an answerer that sees what would be asked in place
// of the boxes of that window and the widgets inside it.
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

struct MessageBoxRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QStringList buttons; // empty: one standard OK button
};

using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;

// Answers the boxes whose parent is `owner` or inside it; null puts the real
// boxes back. The answerer goes with the owner.
void setMessageBoxAnswerer(QWidget* owner, MessageBoxAnswerer answerer);

int showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                   const QStringList& buttons = QStringList());

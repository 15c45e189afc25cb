/*
 * Asks a question in a modal box and returns the index of the chosen button, or hands the question
 * to a callback held by a widget. showMessageBox climbs from the parent through its parent
 * widgets, and the nearest callback answers.
 */
#include "mainwindow/dialogs/messagebox.h"

#include <QAbstractButton>
#include <QPushButton>

namespace {

// Held as a child of the widget it answers for.
class Answerer : public QObject {
public:
    explicit Answerer(QWidget* owner) : QObject(owner) { setObjectName(name()); }
    static QString name() { return QStringLiteral("zvn-message-box-answerer"); }
    MessageBoxAnswerer answer;
};

// Answerer has no meta-object of its own, so it is looked up as a QObject by name and then cast.
// Only direct children count: a callback set on an inner widget must not answer for the outer one.
Answerer* answererOf(QWidget* w)
{
    return dynamic_cast<Answerer*>(w->findChild<QObject*>(Answerer::name(), Qt::FindDirectChildrenOnly));
}

} // namespace

void setMessageBoxAnswerer(QWidget* owner, MessageBoxAnswerer a)
{
    if (!owner)
        return;
    Answerer* held = answererOf(owner);
    if (!a) {
        delete held;
        return;
    }
    if (!held)
        held = new Answerer(owner);
    held->answer = std::move(a);
}

int showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                   const QStringList& buttons)
{
    for (QWidget* w = parent; w; w = w->parentWidget()) {
        if (Answerer* held = answererOf(w)) {
            MessageBoxRequest request;
            request.icon = icon;
            request.title = title;
            request.text = text;
            request.buttons = buttons;
            return held->answer(request);
        }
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
    // With two labels, pressing the second gives 1; a button not in the list gives -1, turned into
    // 0.
    return chosen < 0 ? 0 : chosen;
}

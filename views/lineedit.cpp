/*
 * Passes keys to QLineEdit first, then reports Escape to listeners.
 */
#include "views/lineedit.h"

#include <QKeyEvent>

LineEdit::~LineEdit() = default;

void LineEdit::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape)
        emit escapePressed();
}

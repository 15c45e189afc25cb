#pragma once
// Row numbers of the vertical headers a reader sees, written in the default
// (Arabic) locale's digits like every other number of the interface; Qt's own
// header numbers are ASCII.
#include <QString>

class QTableWidget;

// The number of the row at `section`, counted from 1.
QString rowNumberText(int section);

// Gives each row of the table its number as a header item; call it after the
// rows are set (QTableWidget::clear drops the header items).
void numberRows(QTableWidget* table);

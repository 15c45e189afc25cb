/*
 * Formats zero-based rows as numbers from 1; table items and ItemsModel headers share
 * rowNumberText.
 */
#include "widgets/rownumbers.h"

#include <QLocale>
#include <QTableWidget>

QString rowNumberText(int section)
{
    return QLocale().toString(section + 1);
}

void numberRows(QTableWidget* table)
{
    // The table takes ownership of each item and deletes the one it replaces.
    for (int r = 0; r < table->rowCount(); ++r)
        table->setVerticalHeaderItem(r, new QTableWidgetItem(rowNumberText(r)));
}

/*
 * Copies the caller's lines into a one-column table; loadLines() reads them through the stored
 * pointer, so the list must outlive any later call.
 */
#include "mainwindow/dialogs/logviewer.h"

#include "ui_logviewer.h"
#include "widgets/rownumbers.h"

#include <QTableWidgetItem>

LogViewer::LogViewer(QStringList& lines) : QDialog(nullptr), lines(&lines), ui(new Ui::LogViewerClass)
{
    ui->setupUi(this);
    loadLines();
}

// Defined here because unique_ptr needs the complete form class to delete it.
LogViewer::~LogViewer() = default;

int LogViewer::loadLines()
{
    ui->twLog->clear();
    ui->twLog->setRowCount(lines->size());
    ui->twLog->setColumnCount(1);
    for (int i = 0; i < lines->size(); ++i)
        ui->twLog->setItem(i, 0, new QTableWidgetItem(lines->at(i)));
    numberRows(ui->twLog);
    return lines->size();
}

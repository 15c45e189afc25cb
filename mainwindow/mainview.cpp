/*
 * Sets the main window's title, gives HadithView a function that opens the manuscript dialog, and
 * stores the window's placement after each move and resize.
 */
#include "mainwindow/mainview.h"

#include "app/hadithapplication.h"
#include "app/windowstate.h"
#include "core/preferencesfile.h"
#include "mainwindow/manuscriptinfodlg.h"
#include "views/hadithview.h"

MainView::MainView(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    HadithApplication* app = HadithApplication::instance();
    setWindowTitle(app ? QStringLiteral("Sandrel %1").arg(app->getVersion()) : QStringLiteral("Sandrel"));
    // The reading panes' sigla links open the manuscript dialog of this library.
    HadithView::setManuscriptDialogOpener([](const QString& siglum, HadithApplication* a, QWidget* parent) {
        if (!a)
            return;
        // exec returns only once the dialog is closed, so it can live on the stack.
        ManuscriptInfoDlg dialog(siglum, *a, parent);
        dialog.exec();
    });
}

void MainView::storePlacement()
{
    HadithApplication* app = HadithApplication::instance();
    // Without an application or its preferences the placement is not stored.
    if (app && app->getPreferences())
        storeWindowState(*app->getPreferences(), QStringLiteral("InitialMainWindowState"), this);
}

void MainView::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    storePlacement();
}

void MainView::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    storePlacement();
}

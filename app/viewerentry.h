#pragma once
// The viewer's start-up sequence. The windows belong to the main window's
// library, which sits above this one, so the program hands them in.
#include "app/hadithapplication_init.h"

class QDialog;
class QWidget;

class ViewerWindows {
public:
    virtual ~ViewerWindows() = default;
    // A widget with the slots progress(qint32), progress(qint32,qint32) and
    // progress(QString,qint32,qint32).
    virtual QWidget* createSplashScreen() = 0;
    // The site invitation, its don't-show-again answer unset.
    virtual QDialog* createInvitationDialog() = 0;
    virtual bool dontShowAgain(QDialog* invitation) = 0;
    virtual QWidget* createMainWindow() = 0;
};

// 0 when another viewer runs, -1 when initialisation fails, else the event loop's result.
// `steps` replaces loading steps (the in-process tests); the program passes none.
int viewerMain(int& argc, char** argv, ViewerWindows& windows, const LoadingStepHooks& steps = LoadingStepHooks());

// Single-instance segment of the viewer (and of the updater, so the two never run together).
extern const char* const viewerInstanceKey; // "ZVN-SI-2010-SM"

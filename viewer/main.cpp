// The viewer program: the start-up sequence with the real windows.
#include "app/hadithapplication.h"
#include "app/viewerentry.h"
#include "core/filemodes.h"
#include "mainwindow/dialogs/gototemvodlg.h"
#include "mainwindow/main/mainview.h"
#include "mainwindow/main/splashscreen.h"

namespace {

// Supplies viewerMain with the windows it asks for. Each create call returns a newly allocated
// object and keeps no pointer to it, so its lifetime rests with the caller.
class RealWindows : public ViewerWindows {
public:
    QWidget* createSplashScreen() override { return new SplashScreen(nullptr, false); }
    QDialog* createInvitationDialog() override { return new GotoTEMVODlg(false, nullptr); }
    bool dontShowAgain(QDialog* invitation) override
    {
        // A null pointer or another kind of dialog casts to null and counts as "show again".
        auto* dialog = qobject_cast<GotoTEMVODlg*>(invitation);
        return dialog && dialog->dontShowAgain;
    }
    QWidget* createMainWindow() override { return new MainView(nullptr, Qt::WindowFlags()); }
};

} // namespace

int main(int argc, char** argv)
{
    filemodes::useOrdinaryModes();
    RealWindows windows;
    return viewerMain(argc, argv, windows);
}

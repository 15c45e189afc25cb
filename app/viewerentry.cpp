#include "app/viewerentry.h"

#include "app/hadithapplication.h"
#include "app/windowstate.h"
#include "core/digits.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/preferencesfile.h"
#include "core/qttranslations.h"
#include "platform/folderlock.h"
#include "platform/keyboard.h"
#include "platform/sharedsegment.h"
#include "storage/sql/sqlitedriver.h"

#include <QDateTime>
#include <QTimer>
#include <QDebug>
#include <QDialog>
#include <QLocale>
#include <QMessageBox>
#include <QScopedPointer>
#include <QSharedMemory>
#include <QSqlDatabase>
#include <QSqlDriverCreator>
#include <QWidget>

const char* const viewerInstanceKey = "ZVN-SI-2010-SM";

namespace {

void registerDriver()
{
    zvn::sql::registerSqliteDriver();
    // Qt forgets registered drivers with the application object; a later
    // application in the same process registers again.
    const QString name = QString::fromLatin1(zvn::sql::sqliteDriverName());
    if (!QSqlDatabase::isDriverAvailable(name))
        QSqlDatabase::registerSqlDriver(name, new QSqlDriverCreator<zvn::sql::QSQLiteDriver>);
}

void placeMainWindow(QWidget* window, HadithApplication& app)
{
    static const QString key = QStringLiteral("InitialMainWindowState");
    PreferencesFile* prefs = app.getPreferences();
    bool maximized = false;
    int x = 0, y = 0, w = 0, h = 0;
    const bool shift = QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    if (!shift && prefs && prefs->isLoaded() && getWindowState(*prefs, key, window, maximized, x, y, w, h)) {
        if (maximized) {
            window->setWindowState(Qt::WindowMaximized);
        } else {
            window->move(x, y);
            window->resize(w, h);
        }
        return;
    }
    window->setWindowState(Qt::WindowMaximized);
    if (prefs)
        storeWindowState(*prefs, key, window);
}

void showInvitation(ViewerWindows& windows, HadithApplication& app)
{
    static const QString key = QStringLiteral("SiteNotifyState");
    PreferencesFile* prefs = app.getPreferences();
    if (!prefs || parseNumber(prefs->value(key)) != 0)
        return;
    QScopedPointer<QDialog> dialog(windows.createInvitationDialog());
    if (!dialog)
        return;
    dialog->exec();
    prefs->setValue(key, windows.dontShowAgain(dialog.data()) ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace

int viewerMain(int& argc, char** argv, ViewerWindows& windows, const LoadingStepHooks& steps)
{
    QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    arabic.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(arabic);
    const QDateTime start = QDateTime::currentDateTime();

    // No window here draws through OpenGL; without this every widget window
    // asks for a GL-capable surface and the first one loads the GL driver
    // (tens of milliseconds before the splash shows).
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    HadithApplication app(argc, argv);
    app.setLoadingStepHooks(steps);
    int result = 0;
    {
        // No updater (of any user) writes the folder while the viewer reads it.
        FolderLock folderLock;
        if (folderLock.take(FolderLock::writerPath(applicationDirPath())) == FolderLock::Busy)
            return 0;
        QSharedMemory instance(segmentKey(QString::fromLatin1(viewerInstanceKey)));
        if (!createSegment(instance, 1, QSharedMemory::ReadWrite))
            return 0; // another viewer runs: nothing shown, nothing written

        registerDriver(); // the database is opened later, by the database check
        if (!installQtTranslations())
            writeLog(QStringLiteral("Qt's Arabic translations are missing from ") + qtTranslationsFolder());
        activateArabicKeyboardLayout();
        // A locked X keyboard group holds for every program on the display:
        // whatever way the viewer ends, the earlier group comes back.
        struct LayoutRestorer {
            ~LayoutRestorer() { restoreKeyboardLayout(); }
        } layoutRestorer;
        QCoreApplication::addLibraryPath(applicationDirPath() + QStringLiteral("/plugins"));
        QApplication::setLayoutDirection(Qt::RightToLeft);

        QScopedPointer<QWidget> splash(windows.createSplashScreen());
        if (splash) {
            splash->show();
            QCoreApplication::processEvents();
            QObject::connect(&app, SIGNAL(indexProgress(qint32)), splash.data(), SLOT(progress(qint32)));
            QObject::connect(&app, SIGNAL(progress(qint32, qint32)), splash.data(), SLOT(progress(qint32, qint32)));
            QObject::connect(&app, SIGNAL(progress(QString, qint32, qint32)), splash.data(),
                             SLOT(progress(QString, qint32, qint32)));
        }

        bool ok = true;
        if (!app.initialize(ok)) {
            if (ok) {
                QMessageBox box(QMessageBox::Critical, QString::fromUtf8("خطأ"), app.failureBoxText());
                box.exec();
            }
            return -1;
        }

        if (splash) {
            splash->close();
            QCoreApplication::processEvents();
        }
        showInvitation(windows, app);

        qDebug() << "seconds elapsed : "
                 << quint64(QDateTime::currentDateTime().toSecsSinceEpoch() - start.toSecsSinceEpoch());

        QScopedPointer<QWidget> mainWindow(windows.createMainWindow());
        if (mainWindow) {
            placeMainWindow(mainWindow.data(), app);
            mainWindow->show();
            // What the first full-text search reads is read by a loading job
            // once the window has painted, not by that search on this thread.
            QTimer::singleShot(300, &app, [&app]() { app.preloadFullText(); });
        }
        const bool connected = QObject::connect(&app, SIGNAL(lastWindowClosed()), &app, SLOT(quit()));
        logMessage(QStringLiteral("int qMain(int, char**)"),
                   QStringLiteral("lastWindowClosed connection result: %1")
                       .arg(connected ? QStringLiteral("true") : QStringLiteral("false")));
        result = QApplication::exec();
    }
    return result;
}

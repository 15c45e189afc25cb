// ZVNC: the program the user starts. It takes its single instance, creates
// the message segment and lets the Controller run the other programs.
#include "controller/controller.h"
#include "core/filemodes.h"
#include "core/log.h"
#include "core/qttranslations.h"
#include "controller/elevationstep.h"
#include "core/paths.h"
#include "platform/elevation.h"
#include "platform/folderlock.h"
#include "platform/sharedsegment.h"

#include <QApplication>
#include <QSharedMemory>
#include <QStringList>

int main(int argc, char** argv)
{
    filemodes::useOrdinaryModes();
    QApplication app(argc, argv);
    // Its log is named once the Controller exists; a missing catalogue only
    // leaves Qt's own texts in English.
    installQtTranslations();

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (relaunchElevatedIfLimited(arguments, platform::Elevation::system()))
        return 0;

    // One controller per program folder, whoever started it: the segment
    // below is seen only by processes of the same temporary folder.
    FolderLock folderLock;
    if (folderLock.take(FolderLock::controllerPath(applicationDirPath())) == FolderLock::Busy)
        return 0;
    QSharedMemory instance(segmentKey(QStringLiteral("ZVN-CONTROLLER-20100101")));
    if (!createSegment(instance, 1)) {
        // Another controller of this user ends this one silently; any other
        // failure says why.
        if (instance.error() != QSharedMemory::AlreadyExists) {
            setLogFilePath(applicationDirPath() + QStringLiteral("/ZVNC.log"));
            writeLog(QStringLiteral("Single-instance segment not created, quitting: %1").arg(instance.errorString()));
        }
        return 0;
    }

    int code = 0;
    {
        Controller controller;
        QObject::connect(&controller, &Controller::quit, &app, &QCoreApplication::quit);
        code = app.exec();
    }
    return code;
}

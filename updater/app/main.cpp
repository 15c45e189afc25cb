// ZVNU: the updater, started by the controller without arguments.
#include "platform/folderlock.h"
#include "platform/sharedsegment.h"
#include "core/filemodes.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/qttranslations.h"
#include "updater/app/updatewindow.h"
#include "updater/settings/updaterfiles.h"

#include <QApplication>
#include <QLocale>
#include <QSharedMemory>
#include <QTextCodec>

int main(int argc, char** argv)
{
    filemodes::useOrdinaryModes();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    arabic.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(arabic);

    QApplication app(argc, argv);
    startUpdaterLog();
    if (!installQtTranslations())
        writeLog(QStringLiteral("Qt's Arabic translations are missing from ") + qtTranslationsFolder());

    // The folder's writers: neither the viewer nor a second updater runs on
    // this folder meanwhile, whatever their user or temporary folder.
    FolderLock folderLock;
    if (folderLock.take(FolderLock::writerPath(applicationDirPath())) == FolderLock::Busy) {
        qWarning("ZVNU: not started, the viewer or another updater runs on this folder");
        return 0;
    }
    // Shared with the viewer: neither runs while the other does.
    QSharedMemory instance(segmentKey(QStringLiteral("ZVN-SI-2010-SM")));
    if (!createSegment(instance, 1)) {
        // Ends without a log entry, as a second start should; stderr says why.
        qWarning("ZVNU: not started, the viewer or another updater runs (%s)", qPrintable(instance.errorString()));
        return 0;
    }

    app.setLayoutDirection(Qt::RightToLeft);
    int code = 0;
    {
        UpdateWindow window(nullptr);
        window.show();
        code = app.exec();
    }
    return code;
}

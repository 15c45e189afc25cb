#include "updater/client/controllerclient.h"

#include "controller/controllermessage.h"
#include "platform/sharedsegment.h"
#include "updater/settings/updaterfiles.h"

#include <cstring>

namespace zvnu {

const char* const UpdaterInstanceKey = "ZVNU-SI-0907";

ControllerClient::ControllerClient(const QString& programFolder)
    : QObject(nullptr), folder(programFolder)
{
}

ControllerClient::~ControllerClient()
{
    if (instanceMemory.isAttached())
        instanceMemory.detach();
    if (controllerMemory.isAttached())
        controllerMemory.detach();
}

bool ControllerClient::init()
{
    const UpdaterFolder files = folder.isEmpty() ? UpdaterFolder() : UpdaterFolder(folder);
    QString key;
    if (!files.readFile(QStringLiteral("zvnc-k"), key))
        return false;
    // Trimmed as the controller trims it: a key file ending in a line break
    // must not keep the updater from ever running.
    key = key.trimmed();
    if (key.isEmpty())
        return false;
    controllerMemory.setKey(segmentKey(key));
    // Attaches and detaches once; a segment that a crashed controller left
    // behind is cleared on the way instead of passing for a running one.
    if (!segmentHeld(controllerMemory.key()))
        return false;
    instanceMemory.setKey(segmentKey(QString::fromLatin1(UpdaterInstanceKey)));
    return createSegment(instanceMemory, 1, QSharedMemory::ReadWrite);
}

bool ControllerClient::runExe()
{
    if (controllerMemory.key().isEmpty() || !controllerMemory.attach(QSharedMemory::ReadWrite))
        return false;
    // No lock: the controller reads the word only after this process ends.
    const qint32 message = MessageRunExe;
    std::memcpy(controllerMemory.data(), &message, sizeof message);
    controllerMemory.detach();
    emit closeUpdater();
    return true;
}

} // namespace zvnu

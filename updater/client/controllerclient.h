#pragma once
// The updater's end of the controller channel: at start it proves that the
// controller runs and takes the updater's single-instance segment; at the end
// of a run it can leave the message that makes the controller start an
// installer. The viewer has its own class of this name, hence the namespace.
#include <QObject>
#include <QSharedMemory>
#include <QString>

namespace zvnu {

// The updater's single-instance segment.
extern const char* const UpdaterInstanceKey; // "ZVNU-SI-0907"

class ControllerClient : public QObject
{
    Q_OBJECT
public:
    // programFolder holds "zvnc-k"; empty means the program folder.
    explicit ControllerClient(const QString& programFolder = QString());
    ~ControllerClient() override;

signals:
    void closeUpdater();

public slots:
    // False when the controller does not run or another updater does.
    bool init();
    // Leaves message 2 (run the installer) for the controller.
    bool runExe();

private:
    QSharedMemory controllerMemory;
    QSharedMemory instanceMemory;
    QString folder;
};

} // namespace zvnu

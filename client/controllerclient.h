#pragma once
// The viewer's and the updater's end of the controller channel: at start-up
// it proves that the controller runs and takes the program's single-instance
// segment. The viewer later asks the update server for a newer version and,
// when the user agrees, leaves message 1 for the controller and closes; the
// updater, at the end of a run, leaves message 2 (run the installer).
#include <QList>
#include <QObject>
#include <QSharedMemory>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// What the client needs of the application object.
class ControllerClientHost {
public:
    virtual ~ControllerClientHost() = default;
    // The whole text of a program-folder file as UTF-8; false when unreadable.
    virtual bool readAppFile(const QString& name, QString& text) = 0;
    // "ZVN-Windows-" and the installed version.
    virtual QString versionId() const = 0;
    // Requests the application aborts at quit.
    virtual QList<QNetworkReply*>& pendingReplies() = 0;
};

// The updater's single-instance segment.
extern const char* const UpdaterInstanceKey; // "ZVNU-SI-0907"

class ControllerClient : public QObject {
    Q_OBJECT
public:
    // The viewer's client: files and version from the application.
    explicit ControllerClient(ControllerClientHost* application);
    // The updater's client: "zvnc-k" read from programFolder (empty: the
    // program folder); quiet on failure, since its window reports it.
    explicit ControllerClient(const QString& programFolder = QString());
    ~ControllerClient() override;

    // Writes message 1; false when the controller's segment is out of reach.
    bool requestUpdate();

    // Every request (probe and check) gives up after this long.
    void setTransferTimeout(int ms) { timeoutMs = ms; }
    bool isInitialized() const { return initialized; }

signals:
    void closeUpdater();
    void quitEncyclopedia();
    void showError(QString, QString);
    void updateCheckFailed(bool silent);
    void updateCheckNoUpdates(bool silent);
    void updaterRunFailed();
    // The receiver (same thread) returns true to start the update now.
    bool updateCheckUpdatesExist(bool silent, QString nextUpdate);

public slots:
    // The controller check of the start-up. False: the viewer must not run.
    bool init();
    // Leaves message 2 (run the installer) for the controller.
    bool runExe();
    void updateCheck(bool silent);
    void updateCheck();
    void update();

private slots:
    void updateCheckResponseRecieved();
    void sendUpdateCheckRequest();
    void proxyCheckFinished(bool ok);

private:
    bool readKey(QString& key);
    bool leaveMessage(qint32 message);
    void logReason(const QString& line);

    QSharedMemory controllerMemory;
    QSharedMemory instanceMemory;
    ControllerClientHost* application = nullptr;
    QString folder; // the updater's program folder
    bool viewer;    // which program's segment, message and log
    QNetworkAccessManager* networkManager = nullptr;
    bool initialized = false;
    bool silent = false;
    bool proxyOk = false;
    int timeoutMs;
};

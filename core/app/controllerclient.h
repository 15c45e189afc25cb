#pragma once
// The viewer's end of the controller channel: at start-up it proves that the
// controller runs and takes the viewer's second single-instance segment;
// later it asks the update server for a newer version and, when the user
// agrees, leaves message 1 for the controller and closes the viewer.
#include <QList>
#include <QObject>
#include <QSharedMemory>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// What the client needs of the application object.
class ControllerClientHost
{
public:
    virtual ~ControllerClientHost() = default;
    // The whole text of a program-folder file as UTF-8; false when unreadable.
    virtual bool readAppFile(const QString& name, QString& text) = 0;
    // "ZVN-Windows-" and the installed version.
    virtual QString versionId() const = 0;
    // Requests the application aborts at quit.
    virtual QList<QNetworkReply*>& pendingReplies() = 0;
};

class ControllerClient : public QObject
{
    Q_OBJECT
public:
    explicit ControllerClient(ControllerClientHost* application);
    ~ControllerClient() override;

    // Writes message 1; false when the controller's segment is out of reach.
    bool requestUpdate();

    // Every request (probe and check) gives up after this long.
    void setTransferTimeout(int ms) { timeoutMs = ms; }
    bool isInitialized() const { return initialized; }

signals:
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
    void updateCheck(bool silent);
    void updateCheck();
    void update();

private slots:
    void updateCheckResponseRecieved();
    void sendUpdateCheckRequest();
    void proxyCheckFinished(bool ok);

private:
    QSharedMemory controllerMemory;
    QSharedMemory instanceMemory;
    ControllerClientHost* application;
    QNetworkAccessManager* networkManager = nullptr;
    bool initialized = false;
    bool silent = false;
    bool proxyOk = false;
    int timeoutMs;
};

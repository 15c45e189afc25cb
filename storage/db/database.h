#pragma once
// The encyclopedia database: the named connection "Velmora" on "6.bin" for
// the GUI thread, one connection of its own for every other thread that asks,
// the one-time encipherment of a plain file, and the stored properties.
#include <QMutex>
#include <QSqlDatabase>
#include <QList>
#include <QPair>
#include <QString>
#include <QThread>
#include <memory>
#include <thread>

namespace zvn {

class Database {
public:
    static const char* const kConnectionName; // "Velmora"
    static const char* const kDriverName;     // "XQSQLITE"
    static const char* const kBuiltInKey;     // "QKR"

    // The database key: ZVN_DB_KEY from the environment, else the built-in key.
    static QString key();

    // filePath is the data folder's "6.bin". The thread that constructs the
    // object owns the named connection (the application builds it on the GUI
    // thread).
    explicit Database(const QString& filePath, const QString& key = Database::key());
    ~Database();

    QString filePath() const { return m_path; }

    // The connection of the calling thread, opened (with the key) when it is
    // closed. On its first use a plain file is enciphered once. *opened, when
    // given, receives whether the returned connection is open. An invalid
    // handle comes back when the driver cannot be created or the encipherment
    // failed.
    QSqlDatabase get(bool* opened = nullptr);

    // Opens the calling thread's connection and closes it again: true when it
    // could be opened. The caller logs the failure.
    bool check();

    // dtProperties: one row per name. Values go in as bound parameters.
    bool setProperty(const QString& name, const QString& value);
    // All of them in one transaction, so one commit (one round of syncs)
    // however many; false, with nothing written, when one fails.
    bool setProperties(const QList<QPair<QString, QString>>& properties);
    QString property(const QString& name); // null when absent or on failure

    // True when the file begins with "SQLite format 3\0", judged after a file
    // left by an interrupted re-key has been put back.
    static bool isPlainFile(const QString& path);

    // Enciphers a plain database file under key (crash-safe: a crash leaves
    // the plain file or the enciphered one). False, with *error set, when the
    // file is not plain or the encipherment fails. With settleLater it returns
    // before the new file is synced (see sql::encipherPlainDatabase).
    static bool encipherPlainFile(const QString& path, const QString& key, QString* error = nullptr,
                                  bool settleLater = false);
    // Waits for the sync of the file enciphered at first use (a failed one is
    // done again before the first write).
    void waitUntilDurable();

private:
    enum class Prepared { Ready, Missing, FailedNow, FailedBefore };
    Prepared prepareFile();
    QSqlDatabase threadConnection(bool* opened);
    bool openWithKey(QSqlDatabase& db);

    QString m_path;
    QString m_key;
    QThread* m_ownerThread;
    QMutex m_prepareLock;
    bool m_prepared = false;
    bool m_prepareFailed = false;
    // Names of the other threads' connections; each is removed when its
    // thread ends or, for threads still running, with this object.
    struct ThreadConnections;
    std::shared_ptr<ThreadConnections> m_threadConnections;
    QMutex m_settlerLock;
    std::thread m_settler; // syncs the file enciphered at first use
};

} // namespace zvn

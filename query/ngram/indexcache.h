#pragma once
// Lookup cache of one index: the text fields of every element by id, built
// from SQL into "<data folder>/<name>.ng" and read from there on first use.
// It turns what a user types into element ids and ids back into names.
#include "storage/db/apphost.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QDataStream;

// Applied to stored and typed texts before they are compared; may be null.
using Normaliser = QString (*)(const QString&);

// An extra query of alternate forms: one column per field of the cache.
struct FormsSource {
    QString idColumn;
    QStringList columns;
    QString sql;
};

class IndexCache {
public:
    IndexCache(std::shared_ptr<IAppHost> host, const QString& name, const QString& idColumn,
               const QStringList& fieldNames, const QString& mainSql, const QList<FormsSource>& formSources,
               Normaliser normaliser);
    virtual ~IndexCache();

    IndexCache(const IndexCache&) = delete;
    IndexCache& operator=(const IndexCache&) = delete;

    // Sets the file path; builds the file when it is missing. Reads nothing
    // while the cache is lazy.
    virtual bool init();
    // Ids of the elements whose field matches the typed text.
    virtual QList<int> getIDs(const QString& value, const QString& fieldName) = 0;
    // Ids and the matched texts; the base offers none and stops the program.
    virtual int getIDs(const QString& value, const QString& fieldName, QList<int>& ids, QStringList& values);
    virtual bool load(bool force) = 0;
    virtual bool build() = 0;

    // Reads the file (rebuilding it when it is missing or unreadable) unless
    // already loaded. False, with a log line, when neither works: the caller
    // answers empty rather than stopping the program.
    bool loadOnDemand();
    // Builds the file again from the database and reads it, for after the
    // database changed under a loaded cache. False leaves no file behind, so
    // the next use or start builds it again rather than reading stale names.
    bool rebuild();

    int fieldIndex(const QString& name) const;
    QList<int> getIDs(const QString& value, int fieldIndex);
    QList<int> getAllIDs();
    // With forms, one value per main row and per form row, and `ids` rewritten
    // so that position i names the element of value i.
    QStringList getValues(QList<int>& ids, int fieldIndex);
    QStringList getValues(QList<int>& ids, const QString& fieldName);
    QList<QStringList> getValues(QList<int>& ids, const QStringList& fieldNames);
    QStringList findValues(const QString& value, int fieldIndex);
    QStringList findValues(const QString& value, const QString& fieldName);
    // Null for an id the cache does not hold.
    QString getValue(int id, int fieldIndex);
    QString getValue(int id, const QString& fieldName);

    QString getName() const { return name; }
    QString getPath() const { return path; }
    QStringList getFieldNames() const { return fieldNames; }
    bool isLoaded() const { return loaded; }
    bool isLazy() const { return lazy; }

protected:
    // Stops the program unless the lower-cased name is a field.
    void requireField(const QString& lowerName) const;
    QString normalised(const QString& text) const { return normaliser ? normaliser(text) : text; }
    // Writes a file through a temporary that replaces `path` only when complete.
    bool writeFile(const std::function<void(QDataStream&)>& writer);
    // The frame of load(): answers at once when loaded, when the file is
    // missing or when a lazy cache is not forced; otherwise opens `path` and
    // hands the stream to `reader`, whose answer becomes the loaded state.
    bool readFile(bool force, const std::function<bool(QDataStream&)>& reader);

    std::shared_ptr<IAppHost> host;
    QString name;
    QString idColumn;
    QStringList fieldNames;
    QString mainSql;
    QList<FormsSource> formSources;
    Normaliser normaliser;
    QMap<int, QStringList> valuesById;
    QMap<int, QList<QStringList>> formsById;
    QString path;
    bool lazy;
    std::atomic<bool> loaded; // read by the window's thread while another loads

private:
    // Loading may first happen on a loading job while the GUI thread asks too.
    QMutex loadLock;
};

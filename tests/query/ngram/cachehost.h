#pragma once
// A plain SQLite database in a temporary data folder, reached through our
// driver, and a cache host that records what the caches report.
#include "query/ngram/indexcache.h"

#include <QByteArray>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The tables the nine lookup statements read, with rows small enough to check by hand.
extern const char* const kCacheFixtureSql;

class CacheHost : public virtual IAppHost {
public:
    // Copies `sourceDb` when given; otherwise an empty database.
    explicit CacheHost(const QString& sourceDb = QString());
    ~CacheHost() override;

    static std::shared_ptr<CacheHost> withFixture();

    bool exec(const QString& sql);
    bool execScript(const QString& script);

    QString dataPath() const { return dir.path(); }
    QString dataFile(const QString& name) const override { return dataPath() + QLatin1Char('/') + name; }
    QSqlDatabase database() override;
    void progress(const QString& text, qint32 value, qint32 maximum) override;
    void progress(qint32 value, qint32 maximum) override;
    void writeLog(const QString& line) override { log.append(line); }

    QString file(const QString& name) const { return dir.filePath(name); }
    QByteArray read(const QString& name) const;
    // As the program writes a cache: with its checksum beside it, so what
    // the reader makes of the bytes themselves is what a test sees.
    void write(const QString& name, const QByteArray& bytes) const;
    // The bytes alone, as damage or a foreign writer leaves them.
    void writeUnsealed(const QString& name, const QByteArray& bytes) const;

    int databaseCalls = 0;
    QStringList log;
    // "text value/maximum" for the first signal, "value/maximum" for the second.
    QStringList progressLines;

private:
    QTemporaryDir dir;
    QString connection;
};

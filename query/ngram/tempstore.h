#pragma once
// SQLite's temporary tables held in memory while a derived file is built:
// its statements gather their IN lists into ephemeral tables that, past the
// page cache, spill into temporary files and make the build grow faster
// than the corpus. The connection's own setting comes back afterwards. The
// program keeps no temporary tables of its own, which a change of the
// setting would drop.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace zvn {

class MemoryTempStore {
public:
    explicit MemoryTempStore(const QSqlDatabase& db) : db(db)
    {
        if (!db.isOpen())
            return;
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("PRAGMA temp_store")) && query.next())
            previous = query.value(0).toInt();
        query.finish();
        if (previous < 0 || previous > 2 || !query.exec(QStringLiteral("PRAGMA temp_store = MEMORY")))
            previous = -1;
    }
    ~MemoryTempStore()
    {
        if (previous < 0)
            return;
        static const char* const names[] = {"DEFAULT", "FILE", "MEMORY"};
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA temp_store = %1").arg(QLatin1String(names[previous])));
    }
    MemoryTempStore(const MemoryTempStore&) = delete;
    MemoryTempStore& operator=(const MemoryTempStore&) = delete;

    // The setting before, 0 to 2, or -1 when it was not changed.
    int before() const { return previous; }

private:
    QSqlDatabase db;
    int previous = -1;
};

} // namespace zvn

// Cross-table consistency of a sample database, shared by the tests.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QList>

#include <ostream>

struct sqlite3;

namespace dbcheck {

class Db {
public:
    explicit Db(const QString& path);
    ~Db();
    bool isOpen() const { return db_ != nullptr; }
    // Rows of a query as strings (NULL as a null QString); a failing query is recorded.
    QList<QStringList> rows(const QString& sql) const;
    QString value(const QString& sql) const; // first column of the first row
    bool exec(const QString& sql) const;
    QString lastError() const { return error_; }

private:
    sqlite3* db_ = nullptr;
    mutable QString error_;
};

// The words of a headWords/tokenizedWords string, parsed as the viewer does.
QStringList parseWords(QString s);

// Every inconsistency found, one line each; empty when the database is sound.
QStringList check(const Db& db);

} // namespace dbcheck

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

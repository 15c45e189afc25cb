/*
 * Reads which record ids the database knows for a full-text collection, and ends the program on a
 * fatal message. ITextProcessorHost::knownRecordIds passes its own database to the free function
 * and logs the error text that a failed query leaves.
 */
#include "search/processors/text/textprocessorhost.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

ITextProcessorHost::~ITextProcessorHost() = default;

void stopWithFatalMessage(IAppHost& host, const QString& message)
{
    // Logged first, because qFatal does not return.
    host.writeLog(message);
    qFatal("%s", qPrintable(message));
}

bool readKnownRecordIds(QSqlDatabase db, const QString& collection, QSet<qint32>* ids, QString* error)
{
    QString sql;
    if (collection == QLatin1String("text"))
        sql = QStringLiteral("SELECT TextNumber FROM dtText");
    else if (collection == QLatin1String("content"))
        sql = QStringLiteral("SELECT ID FROM dtContentIndex");
    else
        return false;
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(sql, query.lastError().text());
        return false;
    }
    // Filled aside and handed to *ids after the loop, so a refused collection or failed query
    // leaves the caller's set as it was.
    QSet<qint32> out;
    while (query.next())
        out.insert(query.value(0).toInt());
    *ids = out;
    return true;
}

bool ITextProcessorHost::knownRecordIds(const QString& collection, QSet<qint32>* ids)
{
    QString error;
    if (readKnownRecordIds(database(), collection, ids, &error))
        return true;
    // An unknown collection or a closed database leaves error empty, so only a failed query is
    // logged.
    if (!error.isEmpty())
        writeLog(QStringLiteral("[ITextProcessorHost::knownRecordIds] %1").arg(error));
    return false;
}

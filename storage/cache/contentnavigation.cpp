/*
 * Each function here writes its node ID into one SQL statement and gives it to a shared helper,
 * which returns the first column of the first row. Where several rows can match, the statement's
 * sort order decides the answer.
 */
#include "storage/cache/contentnavigation.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace contentnav {

namespace {

qint32 firstValue(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql) || !q.next())
        return 0;
    // Only the first column counts; others are selected for sorting. A NULL value becomes 0 too.
    return q.value(0).toInt();
}

} // namespace

qint32 textNumberInNode(QSqlDatabase db, qint32 nodeId, qint32 hadithNumber)
{
    if (hadithNumber == 0)
        return 0;
    // arg() fills the lowest place marker first, so nodeId goes to %1 although %2 stands earlier
    // in the text.
    return firstValue(db, QStringLiteral("select TextNumber from dtText t1 where CachedHNUM=%2  and REFID in "
                                         "(Select REFID from dtContentIndex where ID=%1)")
                              .arg(nodeId)
                              .arg(hadithNumber));
}

qint32 lastTextOfNode(QSqlDatabase db, qint32 nodeId)
{
    // A section counts when its serials lie within the node's, ends included: for a node 10 to 20,
    // 12 to 15 counts and 18 to 22 does not. The REFID condition keeps out equal serials under
    // another REFID.
    return firstValue(
        db, QStringLiteral("select TextNumber, StartSerial, CNOrderNumber from dtText t1 inner join dtContentIndex t2 "
                           "on t1.ContentNodeID = t2.ID  where t2.StartSerial >= (Select StartSerial from "
                           "dtContentIndex where ID=%1)  and t2.EndSerial <= (Select EndSerial from dtContentIndex "
                           "where ID=%1) and t2.REFID in (Select REFID from dtContentIndex where ID=%1) and "
                           "CachedHNUM > 0 order by StartSerial desc, CNOrderNumber desc")
                .arg(nodeId));
}

qint32 firstTextOfNode(QSqlDatabase db, qint32 nodeId)
{
    return firstValue(
        db, QStringLiteral("select TextNumber, StartSerial, CNOrderNumber from dtText t1 inner join dtContentIndex t2 "
                           "on t1.ContentNodeID = t2.ID  where t2.StartSerial >= (Select StartSerial from "
                           "dtContentIndex where ID=%1)  and t2.EndSerial <= (Select EndSerial from dtContentIndex "
                           "where ID=%1)  and t2.REFID in (Select REFID from dtContentIndex where ID=%1) and "
                           "CachedHNUM > 0 order by StartSerial, CNOrderNumber")
                .arg(nodeId));
}

qint32 nodeIntroText(QSqlDatabase db, qint32 nodeId)
{
    return firstValue(
        db, QStringLiteral("select TextNumber from dtText where ContentNodeID = %1 and CachedHNUM = 0").arg(nodeId));
}

} // namespace contentnav

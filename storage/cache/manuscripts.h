#pragma once
// Reference tables read by the application: the edition's manuscripts
// (dtManuscriptsInfo), the famous subjects (dtFamous) and the index names
// (dtIndices).
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct ManuscriptInfo {
    qint32 referenceId = 0;
    QString name; // the siglum
    QString title;
    QList<QPair<QString, QString>> properties; // (label, text) in document order
    bool isNull = true;
};

struct ManuscriptsInfo {
    QList<ManuscriptInfo> manuscripts; // RefID, then OrderNumber
    ManuscriptInfo none;

    // `none` for a position outside the list.
    const ManuscriptInfo& at(int position) const
    {
        return position >= 0 && position < manuscripts.size() ? manuscripts.at(position) : none;
    }
};

// The pseudo index id of the connections index.
const qint32 kConnectionsIndexId = 1000;

namespace reftables {

// Fills `info` from the table; rows whose Info is not a "Manuscript"
// document are left out. False when the database is closed or the query
// fails (`info` unchanged).
bool loadManuscripts(QSqlDatabase db, ManuscriptsInfo& info);

// Distinct subjects containing `text` (its "%" and "_" keep their LIKE
// meaning), ascending. *failed, when given, tells a failed query apart from no match.
QStringList famousList(QSqlDatabase db, const QString& text, bool* failed = nullptr);
// Empty (not null) when the text has no subject.
QString famousSubject(QSqlDatabase db, qint32 textNumber);

// -1 when dtIndices lacks the name; `connectionsName` maps to 1000 without a query.
qint32 indexId(QSqlDatabase db, const QString& name, const QString& connectionsName);
// Null when dtIndices lacks the id; 1000 maps to `connectionsName`.
QString indexName(QSqlDatabase db, qint32 id, const QString& connectionsName);

} // namespace reftables

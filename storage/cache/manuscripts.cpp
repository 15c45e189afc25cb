/*
 * Reads three reference tables through a connection the caller passes in, with no state kept
 * between calls. Manuscript rows carry an XML document that is unpacked into label and text pairs,
 * while subjects and index names are single-column look-ups. indexId and indexName mirror each
 * other: both settle the connections index from their arguments before touching the database, so
 * its id and name need no row in dtIndices.
 */
#include "storage/cache/manuscripts.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSqlQuery>
#include <QVariant>

namespace reftables {

bool loadManuscripts(QSqlDatabase db, ManuscriptsInfo& info)
{
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select [Name], [Title], [Info], [RefID] from dtManuscriptsInfo order by [RefID], "
                               "[OrderNumber]")))
        return false;
    // Emptied only once the query has run, so a failed reload leaves the earlier list in place.
    info.manuscripts.clear();
    while (q.next()) {
        QDomDocument doc;
        if (!doc.setContent(q.value(2).toString(), false))
            continue;
        const QDomElement root = doc.documentElement();
        if (root.isNull() || root.tagName() != QLatin1String("Manuscript"))
            continue;
        ManuscriptInfo m;
        for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
            // A child that is not an element, such as a comment, still takes a blank pair, so
            // positions in properties match the root's child nodes: element, comment, element
            // gives three pairs, the second blank.
            if (n.isElement())
                m.properties.append(qMakePair(n.toElement().attribute(QStringLiteral("name")), n.toElement().text()));
            else
                m.properties.append(qMakePair(QString(), QString()));
        }
        m.referenceId = q.value(3).toInt();
        m.name = q.value(0).toString();
        m.title = q.value(1).toString();
        m.isNull = false;
        info.manuscripts.append(m);
    }
    return true;
}

QStringList famousList(QSqlDatabase db, const QString& text, bool* failed)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select distinct [Subject] from dtFamous where [Subject] like ? order by [Subject]"));
    // The wildcards are joined to the bound value, not to the SQL, so a quote in the text cannot
    // break the statement.
    q.addBindValue(QStringLiteral("%") + text + QStringLiteral("%"));
    QStringList out;
    const bool ok = q.exec();
    if (failed)
        *failed = !ok;
    while (ok && q.next())
        out.append(q.value(0).toString());
    return out;
}

QString famousSubject(QSqlDatabase db, qint32 textNumber)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select [subject] from dtFamous where [textNumber] = %1").arg(textNumber)) || !q.next())
        return QStringLiteral("");
    return q.value(0).toString();
}

qint32 indexId(QSqlDatabase db, const QString& name, const QString& connectionsName)
{
    if (name == connectionsName)
        return kConnectionsIndexId;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("Select [IndexID] from dtIndices where [IndexName]=?"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

QString indexName(QSqlDatabase db, qint32 id, const QString& connectionsName)
{
    if (id == kConnectionsIndexId)
        return connectionsName;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select [indexName] from dtIndices where [indexID] = %1").arg(id)) || !q.next())
        return QString();
    return q.value(0).toString();
}

} // namespace reftables

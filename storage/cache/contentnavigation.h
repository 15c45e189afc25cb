#pragma once
// Texts inside a content-index node, found by query on the given connection.
// Each answers 0 when nothing matches or the query fails.
#include <QSqlDatabase>

namespace contentnav {

// The text of a hadith number in the book that holds the node.
qint32 textNumberInNode(QSqlDatabase db, qint32 nodeId, qint32 hadithNumber);
// The last and first numbered texts whose section lies inside the node, in reading order.
qint32 lastTextOfNode(QSqlDatabase db, qint32 nodeId);
qint32 firstTextOfNode(QSqlDatabase db, qint32 nodeId);
// An unnumbered text attached to the node itself.
qint32 nodeIntroText(QSqlDatabase db, qint32 nodeId);

} // namespace contentnav

/*
 * Reads a table of tree nodes and links them by ID into chains: a parent names its first child,
 * and each linked node names its next sibling. The reading may run ahead on the job pool through
 * loadAhead, and takeLoaded then collects the answer or, with no job begun, reads the table on the
 * spot. Nothing here locks, so look-ups belong after the load has been taken, and loadAhead and
 * takeLoaded on one thread.
 */
#include "storage/cache/contentindexcache.h"

#include "storage/db/apphost.h"

#include <QHash>
#include <QtConcurrent>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

ContentIndexNode::~ContentIndexNode() = default;

ContentIndexCache::ContentIndexCache(IAppHost* host) : host(host) {}

ContentIndexCache::~ContentIndexCache()
{
    if (aheadStarted)
        ahead.waitForFinished(); // the job holds this cache
}

void ContentIndexCache::loadAhead()
{
    // A second call is ignored until takeLoaded has collected the first job.
    if (aheadStarted)
        return;
    aheadStarted = true;
    ahead = QtConcurrent::run(host->jobPool(), [this]() { return loadItems(); });
}

bool ContentIndexCache::takeLoaded()
{
    if (!aheadStarted)
        return loadItems();
    // Blocks until the job is done. With the flag cleared, another takeLoaded reads the table
    // again instead of repeating this answer.
    const bool loaded = ahead.result();
    aheadStarted = false;
    return loaded;
}

bool ContentIndexCache::loadItems()
{
    QSqlDatabase db = host->database();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // This order becomes the order of the roots and of the siblings under each parent, as setNodes
    // links the rows as they come.
    if (!q.exec(QStringLiteral("select * from dtContentIndex order by REFID, StartSerial")))
        return false;
    const QSqlRecord record = q.record();
    // Columns are found by name because `select *` leaves their order to the table; the name
    // look-up ignores case.
    const int cId = record.indexOf(QStringLiteral("ID"));
    const int cParent = record.indexOf(QStringLiteral("ParentID"));
    const int cRef = record.indexOf(QStringLiteral("RefID"));
    const int cStart = record.indexOf(QStringLiteral("StartSerial"));
    const int cEnd = record.indexOf(QStringLiteral("EndSerial"));
    const int cTitle = record.indexOf(QStringLiteral("NodeTitle"));
    QList<Ref<ContentIndexNode>> rows;
    while (q.next()) {
        auto* n = new ContentIndexNode;
        n->id = q.value(cId).toInt();
        n->parentId = q.value(cParent).toInt();
        n->refId = q.value(cRef).toInt();
        n->startSerial = q.value(cStart).toInt();
        n->endSerial = q.value(cEnd).toInt();
        n->nodeTitle = q.value(cTitle).toString();
        rows.append(Ref<ContentIndexNode>(n));
    }
    setNodes(rows);
    return true;
}

// Links are only set here, never cleared, so the nodes passed in must come without any.
void ContentIndexCache::setNodes(const QList<Ref<ContentIndexNode>>& loadOrder)
{
    nodes.clear();
    roots.clear();
    nodes.reserve(loadOrder.size());
    // First pass: every node by ID (a later row of the same ID wins), so a
    // parent that comes after its child is still found.
    for (const Ref<ContentIndexNode>& n : loadOrder)
        nodes.insert(n->id, n);

    // Whether climbing from a node comes round to a node it passed: each
    // climb stops where an earlier one was judged, so every node is climbed
    // through once (a missing node or a top-level node ends a climb well).
    enum : quint8 { Unseen, OnThisClimb, EndsWell, Loops };
    QHash<qint32, quint8> judged;
    judged.reserve(nodes.size());
    QVector<qint32> climbed;
    // Example: 5 has parent 6 and 6 has parent 5. The climb from 5 marks both, meets 5 again and
    // judges both Loops. A node 7 under 5 then stops at once at the judged 5 and is Loops too,
    // though it is not on the ring itself.
    auto onCycle = [&](qint32 id) {
        climbed.clear();
        qint32 at = id;
        quint8 answer = EndsWell;
        for (;;) {
            const quint8 seen = judged.value(at, Unseen);
            if (seen == OnThisClimb) {
                answer = Loops;
                break;
            }
            if (seen != Unseen) {
                answer = seen;
                break;
            }
            const Ref<ContentIndexNode> n = nodes.value(at);
            if (n.isNull() || n->parentId == 0)
                break;
            judged.insert(at, OnThisClimb);
            climbed.append(at);
            at = n->parentId;
        }
        // The nodes passed on the way share the fate of the climb. Leaving them at OnThisClimb
        // would make a later climb take them for a loop.
        for (qint32 c : qAsConst(climbed))
            judged.insert(c, answer);
        return answer == Loops;
    };

    // Second pass: links in load order.
    QHash<qint32, qint32> lastChild;
    for (const Ref<ContentIndexNode>& n : loadOrder) {
        // Compares the handles, not the IDs: of two rows with one ID only the stored one is
        // linked, so no chain names an ID twice.
        if (nodes.value(n->id) != n)
            continue; // replaced by a later row of the same ID
        if (n->parentId == 0) {
            if (!roots.isEmpty())
                roots.last()->nextSibling = n->id;
            roots.append(n);
            continue;
        }
        const Ref<ContentIndexNode> parent = nodes.value(n->parentId);
        // Such a node is in no chain, so a walk down from the roots ends and does not meet it;
        // getNode and climb still find it by ID.
        if (parent.isNull() || onCycle(n->id))
            continue;
        // Children 10, 11, 12 of node 3 arrive in turn: 3 gets first child 10, 10 gets next
        // sibling 11, and 11 gets 12. Remembering the last child saves walking the chain for each
        // new one.
        auto last = lastChild.constFind(n->parentId);
        if (last != lastChild.constEnd())
            nodes.value(*last)->nextSibling = n->id;
        else
            parent->firstChild = n->id;
        lastChild.insert(n->parentId, n->id);
    }
}

Ref<ContentIndexNode> ContentIndexCache::node(int position) const
{
    if (position < 0 || position >= roots.size())
        return Ref<ContentIndexNode>();
    return roots.at(position);
}

Ref<ContentIndexNode> ContentIndexCache::getNode(int id) const
{
    return nodes.value(id);
}

// The path begins with the node itself and goes up to its top-level node. It is empty for an
// unknown ID and ends early where a parent is missing.
QList<Ref<ContentIndexNode>> ContentIndexCache::climb(qint32 id) const
{
    QList<Ref<ContentIndexNode>> path;
    qint32 at = id;
    // A path without a loop has at most nodes.size() entries, so the bound never cuts one. It ends
    // the climb on a loop: with just two nodes naming each other as parent, the path stops after
    // three entries.
    for (int steps = 0; steps <= nodes.size(); ++steps) {
        const Ref<ContentIndexNode> n = nodes.value(at);
        if (n.isNull())
            break;
        path.append(n);
        if (n->parentId == 0)
            break;
        at = n->parentId;
    }
    return path;
}

#pragma once
// The table of contents (dtContentIndex) as a linked tree held in memory for
// the run: every node by ID, the top-level nodes in load order, and each
// node's first child and next sibling.
#include "core/ref.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

class IAppHost;

class ContentIndexNode {
public:
    virtual ~ContentIndexNode();

    qint32 refId = 0;
    qint32 id = 0;
    qint32 parentId = 0;
    QString nodeTitle;
    qint32 startSerial = 0;
    qint32 endSerial = 0;
    qint32 nextSibling = 0;
    qint32 firstChild = 0;
};

class ContentIndexCache {
public:
    explicit ContentIndexCache(IAppHost* host);
    virtual ~ContentIndexCache();
    ContentIndexCache(const ContentIndexCache&) = delete;
    ContentIndexCache& operator=(const ContentIndexCache&) = delete;

    // Reads the table and links the tree; a second call starts afresh.
    bool loadItems();
    // Starts loadItems() on the host's job pool (its own connection there),
    // so that other start-up steps run meanwhile; nothing else may touch the
    // cache until takeLoaded().
    void loadAhead();
    // Waits for the load started ahead and gives its answer; without one,
    // loads now.
    bool takeLoaded();

    // Links rows given in load order (RefID, then StartSerial). A row whose
    // parent is missing or lies on a parent cycle is reachable by ID only.
    void setNodes(const QList<Ref<ContentIndexNode>>& loadOrder);

    int count() const { return roots.size(); }
    Ref<ContentIndexNode> node(int position) const;
    Ref<ContentIndexNode> getNode(int id) const;
    int nodeCount() const { return nodes.size(); }

    // The node and its ancestors, innermost first, up to and including the
    // first node whose ParentID is 0. Stops at a missing node and after as
    // many steps as there are nodes, so a parent cycle ends too.
    QList<Ref<ContentIndexNode>> climb(qint32 id) const;

private:
    IAppHost* host;
    QFuture<bool> ahead;
    bool aheadStarted = false;
    QHash<qint32, Ref<ContentIndexNode>> nodes;
    QVector<Ref<ContentIndexNode>> roots;
};

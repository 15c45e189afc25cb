#pragma once
// One indexed kind of thing (texts, chains, persons, ...): the ordered ids of
// its elements. Inside the engine elements are addressed by position.
#include "core/array.h"
#include "core/ref.h"
#include "query/engine/idlookup.h"

#include <QMap>
#include <QString>

class Relation;

class Entity {
public:
    Entity(int number, const QString& name, const Array<int>& ids);
    // With the look-up of `ids` already built (on another thread).
    Entity(int number, const QString& name, const Array<int>& ids, IdLookup&& lookup);
    virtual ~Entity();

    int indexOf(int id) const { return m_lookup.find(id); }
    Array<int> idsAt(const Array<int>& positions) const;
    int elementCount() const { return ids.size(); }

    bool RegisterRelation(const Ref<Relation>& relation);
    void unregisterRelation(const Ref<Relation>& relation);
    void markDeleted();
    bool equals(const Ref<Entity>& other) const;

    int number;
    QString name;
    Array<int> ids;
    QMap<QString, Ref<Relation>> relations;
    bool deleted;

private:
    IdLookup m_lookup;
};

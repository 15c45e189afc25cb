/*
 * Keeps an entity's ids in order and translates between id and position through a look-up built
 * once from `ids`, which must not change afterwards. Relations join by name through
 * RegisterRelation, and markDeleted passes the mark on to them.
 */
#include "query/engine/entity.h"

#include "query/engine/relation.h"

#include <utility>

Entity::Entity(int number, const QString& name, const Array<int>& ids)
    : number(number), name(name), ids(ids), deleted(false)
{
    m_lookup.build(ids);
}

Entity::Entity(int number, const QString& name, const Array<int>& ids, IdLookup&& lookup)
    : number(number), name(name), ids(ids), deleted(false), m_lookup(std::move(lookup))
{
}

Entity::~Entity() = default;

Array<int> Entity::idsAt(const Array<int>& positionList) const
{
    Array<int> out(positionList.size());
    for (int i = 0; i < positionList.size(); ++i)
        out[i] = ids[positionList[i]];
    return out;
}

// False means the name is taken, as on the second call when one entity is both ends of a relation.
bool Entity::RegisterRelation(const Ref<Relation>& relation)
{
    if (deleted)
        qFatal("[RegisterRelation] Entity is deleted");
    if (relations.contains(relation->name))
        return false;
    relations.insert(relation->name, relation);
    return true;
}

void Entity::unregisterRelation(const Ref<Relation>& relation)
{
    relations.remove(relation->name);
}

// The relations stay in the map until unregisterRelation takes them out.
void Entity::markDeleted()
{
    deleted = true;
    for (const Ref<Relation>& r : qAsConst(relations))
        r->markDeleted();
}

// Ids must match in order too; relations are not compared.
bool Entity::equals(const Ref<Entity>& other) const
{
    if (other.isNull())
        return false;
    if (number != other->number || name != other->name)
        return false;
    if (ids.size() != other->ids.size())
        return false;
    for (int i = 0; i < ids.size(); ++i) {
        if (ids.data()[i] != other->ids.data()[i])
            return false;
    }
    return true;
}

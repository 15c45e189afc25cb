#include "query/editable/textindex.h"

ITextIndex::~ITextIndex() = default;

QList<IndexItem> TableTextIndex::items()
{
    return listIndexItems(host, indexName(), table(), idColumn(), valueColumns());
}

QList<IndexOccurrence> TableTextIndex::occurrences(int itemId)
{
    return listIndexItemOccurrences(host, indexName(), itemId);
}

bool TableTextIndex::applyChange(const IndexItem& item)
{
    return applyIndexItemChange(host, table(), idColumn(), valueColumns(), item);
}

bool TableTextIndex::mergeItem(int& sourceId, int& targetId)
{
    return mergeIndexItems(host, indexName(), sourceId, targetId);
}

bool TableTextIndex::mergeItems(int& targetId, QList<int>& sourceIds)
{
    return mergeIndexItems(host, indexName(), targetId, sourceIds);
}

// StrangeWordsIndex
QString StrangeWordsIndex::indexName()
{
    return QStringLiteral("strange-words");
}
QString StrangeWordsIndex::pluralTitle()
{
    return QStringLiteral("الألفاظ الغريبة");
}
QString StrangeWordsIndex::itemLabel()
{
    return QStringLiteral("المعنى: ");
}
QStringList StrangeWordsIndex::columnTitles()
{
    return {QStringLiteral("الجذر"), QStringLiteral("الكلمة"), QStringLiteral("المعنى")};
}
QString StrangeWordsIndex::table() const
{
    return QStringLiteral("dtStrangeWords2");
}
QString StrangeWordsIndex::idColumn() const
{
    return QStringLiteral("WordID");
}
QStringList StrangeWordsIndex::valueColumns() const
{
    return {QStringLiteral("Root"), QStringLiteral("WordText"), QStringLiteral("Meaning")};
}

// MatenNamesIndex
QString MatenNamesIndex::indexName()
{
    return QStringLiteral("matenNames");
}
QString MatenNamesIndex::pluralTitle()
{
    return QStringLiteral("أعلام المتن");
}
QString MatenNamesIndex::itemLabel()
{
    return QStringLiteral("علم المتن: ");
}
QStringList MatenNamesIndex::columnTitles()
{
    return {QStringLiteral("اسم العلم")};
}
QString MatenNamesIndex::table() const
{
    return QStringLiteral("dtMatenNames");
}
QString MatenNamesIndex::idColumn() const
{
    return QStringLiteral("matenNameID");
}
QStringList MatenNamesIndex::valueColumns() const
{
    return {QStringLiteral("name")};
}

// DatesIndex
QString DatesIndex::indexName()
{
    return QStringLiteral("dates");
}
QString DatesIndex::pluralTitle()
{
    return QStringLiteral("الأيام التاريخية");
}
QString DatesIndex::itemLabel()
{
    return QStringLiteral("اليوم التاريخى: ");
}
QStringList DatesIndex::columnTitles()
{
    return {QStringLiteral("اليوم التاريخى")};
}
QString DatesIndex::table() const
{
    return QStringLiteral("dtDates2");
}
QString DatesIndex::idColumn() const
{
    return QStringLiteral("dateID");
}
QStringList DatesIndex::valueColumns() const
{
    return {QStringLiteral("name")};
}

// PlacesIndex
QString PlacesIndex::indexName()
{
    return QStringLiteral("places");
}
QString PlacesIndex::pluralTitle()
{
    return QStringLiteral("الأماكن");
}
QString PlacesIndex::itemLabel()
{
    return QStringLiteral("اسم المكان: ");
}
QStringList PlacesIndex::columnTitles()
{
    return {QStringLiteral("المكان")};
}
QString PlacesIndex::table() const
{
    return QStringLiteral("dtPlaces2");
}
QString PlacesIndex::idColumn() const
{
    return QStringLiteral("placeID");
}
QStringList PlacesIndex::valueColumns() const
{
    return {QStringLiteral("name")};
}

// CommunitiesIndex
QString CommunitiesIndex::indexName()
{
    return QStringLiteral("communities");
}
QString CommunitiesIndex::pluralTitle()
{
    return QStringLiteral("القبائل");
}
QString CommunitiesIndex::itemLabel()
{
    return QStringLiteral("اسم القبيلة/الجماعة: ");
}
QStringList CommunitiesIndex::columnTitles()
{
    return {QStringLiteral("القبيلة/الجماعة")};
}
QString CommunitiesIndex::table() const
{
    return QStringLiteral("dtCommunities2");
}
QString CommunitiesIndex::idColumn() const
{
    return QStringLiteral("commID");
}
QStringList CommunitiesIndex::valueColumns() const
{
    return {QStringLiteral("name")};
}

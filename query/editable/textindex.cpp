/*
 * Describes five indexes as rows of names and runs them through one shared implementation. A
 * constructor picks its row by kind and hands it, with the host, to TableTextIndex, whose methods
 * pass the row's names on to the statement functions and return their results unchanged. A further
 * index needs an enumerator, a row at the same position and a constructor.
 */
#include "query/editable/textindex.h"

ITextIndex::~ITextIndex() = default;

QList<IndexItem> TableTextIndex::items()
{
    return listIndexItems(host, row.indexName, row.table, row.idColumn, row.valueColumns);
}

QList<IndexOccurrence> TableTextIndex::occurrences(int itemId)
{
    return listIndexItemOccurrences(host, row.indexName, itemId);
}

bool TableTextIndex::applyChange(const IndexItem& item)
{
    // No index name is needed: the change goes to the item's row in its own table, found by id.
    return applyIndexItemChange(host, row.table, row.idColumn, row.valueColumns, item);
}

bool TableTextIndex::mergeItem(int& sourceId, int& targetId)
{
    // Source first, target second. Both are ints, so swapping them would compile and move the
    // relations the wrong way.
    return mergeIndexItems(host, row.indexName, sourceId, targetId);
}

bool TableTextIndex::mergeItems(int& targetId, QList<int>& sourceIds)
{
    return mergeIndexItems(host, row.indexName, targetId, sourceIds);
}

namespace {

// The values index the rows in textIndexRow, so both orders must match: Dates is 2 and picks the
// third row, "dates".
enum TextIndexKind { StrangeWords, MatenNames, Dates, Places, Communities };

// The rows are built on the first call and kept until the program ends, so the returned reference
// stays valid. Column titles and value columns pair up by position: three each for the strange
// words, one each for the others.
const TextIndexRow& textIndexRow(TextIndexKind kind)
{
    // indexName, pluralTitle, itemLabel, columnTitles, table, idColumn, valueColumns
    static const TextIndexRow rows[] = {
        {QStringLiteral("strange-words"),
         QStringLiteral("الألفاظ الغريبة"),
         QStringLiteral("المعنى: "),
         {QStringLiteral("الجذر"), QStringLiteral("الكلمة"), QStringLiteral("المعنى")},
         QStringLiteral("dtStrangeWords2"),
         QStringLiteral("WordID"),
         {QStringLiteral("Root"), QStringLiteral("WordText"), QStringLiteral("Meaning")}},
        {QStringLiteral("matenNames"),
         QStringLiteral("أعلام المتن"),
         QStringLiteral("علم المتن: "),
         {QStringLiteral("اسم العلم")},
         QStringLiteral("dtMatenNames"),
         QStringLiteral("matenNameID"),
         {QStringLiteral("name")}},
        {QStringLiteral("dates"),
         QStringLiteral("الأيام التاريخية"),
         QStringLiteral("اليوم التاريخى: "),
         {QStringLiteral("اليوم التاريخى")},
         QStringLiteral("dtDates2"),
         QStringLiteral("dateID"),
         {QStringLiteral("name")}},
        {QStringLiteral("places"),
         QStringLiteral("الأماكن"),
         QStringLiteral("اسم المكان: "),
         {QStringLiteral("المكان")},
         QStringLiteral("dtPlaces2"),
         QStringLiteral("placeID"),
         {QStringLiteral("name")}},
        {QStringLiteral("communities"),
         QStringLiteral("القبائل"),
         QStringLiteral("اسم القبيلة/الجماعة: "),
         {QStringLiteral("القبيلة/الجماعة")},
         QStringLiteral("dtCommunities2"),
         QStringLiteral("commID"),
         {QStringLiteral("name")}},
    };
    return rows[kind];
}

} // namespace

StrangeWordsIndex::StrangeWordsIndex(IEditableIndexHost* host) : TableTextIndex(host, textIndexRow(StrangeWords)) {}
MatenNamesIndex::MatenNamesIndex(IEditableIndexHost* host) : TableTextIndex(host, textIndexRow(MatenNames)) {}
DatesIndex::DatesIndex(IEditableIndexHost* host) : TableTextIndex(host, textIndexRow(Dates)) {}
PlacesIndex::PlacesIndex(IEditableIndexHost* host) : TableTextIndex(host, textIndexRow(Places)) {}
CommunitiesIndex::CommunitiesIndex(IEditableIndexHost* host) : TableTextIndex(host, textIndexRow(Communities)) {}

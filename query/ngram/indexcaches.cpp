#include "query/ngram/indexcaches.h"

#include "query/ngram/ngramindexcache.h"
#include "query/ngram/normalise.h"
#include "query/ngram/pcdindexcache.h"

namespace {

// Used as they stand; no value is ever pasted into them.
const char* const kS1 =
    "select WordID, WordText, Root from dtStrangeWords2 where WordID in (select EntityID from dtRelations where IndexID in (select IndexID from dtIndices where indexName = 'strange-words') ) order by Root, WordText";
const char* const kS2 =
    "select [PlaceID], [Name] from dtPlaces2 where PlaceID in (select EntityID from dtRelations where IndexID in (select IndexID from dtIndices where IndexName = 'places') ) order by [Name]";
const char* const kF2 =
    "select [PlaceID], [PlaceForm] from dtPlacesForms where PlaceID in (select EntityID from dtRelations where IndexID in (select IndexID from dtIndices where IndexName = 'places') ) order by [PlaceForm]";
const char* const kS3 =
    "select [DateID], [Name] from dtDates2 where DateID in (select EntityID from dtRelations where IndexID in (select IndexID from dtIndices where IndexName = 'dates') ) order by [Name]";
const char* const kF3 =
    "select [DateID], [DateForm] from dtDatesForms where DateID in (select EntityID from dtRelations where IndexID in (select IndexID from dtIndices where IndexName = 'dates') ) order by [DateForm]";
const char* const kS4 =
    "select CommID, [Name] from dtCommunities2 where CommID in (select EntityID from dtRelations where IndexID in (select IndexID from dtIndices where IndexName = 'communities') ) order by [Name]";
const char* const kF4 =
    "select CommID, [CommForm] from dtCommunitiesForms where CommID in (select EntityID from dtRelations where IndexID in (select IndexID from dtIndices where IndexName = 'communities') ) order by [CommForm]";
const char* const kS5 =
    "select [MatenNameID], [Name] from dtMatenNames where MatenNameID in (select EntityID from dtRelations where indexID = (select IndexID from dtIndices where IndexName = 'matenNames') ) order by [Name]";
const char* const kF5 =
    "select MatenNameID, [MatenNameForm] from dtMatenNamesForms where MatenNameID in (select EntityID from dtRelations where IndexID = (select IndexID from dtIndices where IndexName = 'matenNames') ) order by [MatenNameForm]";
const char* const kS6 =
    "select PersonID, [Name] from dtPersons where personID in (select PersonID from dtSanadChainEntries where ChainID in     (Select ChainID from dtSanadChainRel where TextNumber in         (Select TextNumber from dtText))) order by [Name]";
const char* const kS7 =
    "Select DISTINCT GradeID, GradeStatement from dtGarhGrade where GradeID in ( Select GradeID from dtGarh where GarhID in (Select EntityID from dtRelations where IndexID = ( Select IndexID from dtIndices where IndexName = 'garh') ) )  order by GradeID";
const char* const kS8 =
    "Select DISTINCT PersonID, Name from dtPersons where PersonID in ( Select JudgerID from dtGarh where GarhID in (Select EntityID from dtRelations where IndexID = ( Select IndexID from dtIndices where IndexName = 'garh') ) )  order by [name]";
const char* const kS9 =
    "Select DISTINCT PersonID, Name from dtPersons where PersonID in ( Select RawyID from dtGarh where GarhID in (Select EntityID from dtRelations where IndexID = ( Select IndexID from dtIndices where IndexName = 'garh') ) )  order by [name]";

QString s(const char* text)
{
    return QString::fromLatin1(text);
}

}  // namespace

QList<Ref<IndexCache>> createIndexCaches(const std::shared_ptr<IAppHost>& host)
{
    const Normaliser harakat = &zvn::removeDiacritics;
    const QList<FormsSource> none;
    auto forms = [](const char* id, const char* column, const char* sql) {
        return QList<FormsSource>{FormsSource{s(id), QStringList{s(column)}, s(sql)}};
    };
    auto pcd = [&host](const char* name, const char* id, const QStringList& fields, const char* sql,
                       const QList<FormsSource>& formSources, Normaliser normaliser) {
        return Ref<IndexCache>(new PCDIndexCache(host, s(name), s(id), fields, s(sql), formSources, normaliser));
    };
    const QStringList name{QStringLiteral("Name")};
    return QList<Ref<IndexCache>>{
        pcd("strange-words", "WordID", QStringList{QStringLiteral("WordText"), QStringLiteral("Root")}, kS1, none,
            harakat),
        pcd("places", "PlaceID", name, kS2, forms("PlaceID", "PlaceForm", kF2), harakat),
        pcd("dates", "DateID", name, kS3, forms("DateID", "DateForm", kF3), harakat),
        pcd("communities", "CommID", name, kS4, forms("CommID", "CommForm", kF4), harakat),
        pcd("matenNames", "MatenNameID", name, kS5, forms("MatenNameID", "MatenNameForm", kF5), harakat),
        pcd("persons", "personID", QStringList{QStringLiteral("name")}, kS6, none, nullptr),
        Ref<IndexCache>(new WordNGramIndexCache(host, s("garhGrades"), s("gradeID"),
                                                QStringList{QStringLiteral("GradeStatement")}, s(kS7), none,
                                                nullptr)),
        pcd("judgers", "personID", name, kS8, none, nullptr),
        pcd("rowah", "personID", name, kS9, none, nullptr),
    };
}

bool initIndexCaches(const std::shared_ptr<IAppHost>& host, QMap<QString, Ref<IndexCache>>& caches)
{
    for (const Ref<IndexCache>& cache : createIndexCaches(host))
        caches.insert(cache->getName(), cache);
    const int n = caches.size();
    host->progress(QStringLiteral("إعداد الفهارس"), 0, n);
    int i = 0;
    for (auto it = caches.constBegin(); it != caches.constEnd(); ++it) {
        if (!it.value()->init()) {
            host->writeLog(QStringLiteral("HadithApplication::initialize() failed to initialize %1 cache.")
                               .arg(it.key()));
            return false;
        }
        host->progress(++i, n);
    }
    return true;
}

/*
 * Holds the SQL behind the lookup caches, pairs each statement with the cache type, id column,
 * fields and normaliser it needs, and runs the start-up step over them. createIndexCaches() only
 * constructs; initIndexCaches() files the caches by name, runs init() on them, side by side where
 * the host allows, and takes the answers in key order. On a failure it deletes the files newly
 * built by later caches, so it records which files existed before any init() runs.
 */
#include "query/ngram/indexcaches.h"

#include "query/ngram/ngramindexcache.h"
#include "query/ngram/normalise.h"
#include "query/ngram/pcdindexcache.h"

#include "core/checksumfile.h"
#include "storage/db/textruns.h"

#include <QFile>
#include <QVector>

namespace {

// Used as they stand; no value is ever pasted into them.
const char* const kS1 =
    "select WordID, WordText, Root from dtStrangeWords2 where WordID in (select EntityID from dtRelations where "
    "IndexID in (select IndexID from dtIndices where indexName = 'strange-words') ) order by Root, WordText";
// The id column comes first, then one column for each field listed for the cache in
// createIndexCaches(). The nested selects keep only places with a relation under that index name;
// a row of dtPlaces2 without one is left out.
const char* const kS2 = "select [PlaceID], [Name] from dtPlaces2 where PlaceID in (select EntityID from dtRelations "
                        "where IndexID in (select IndexID from dtIndices where IndexName = 'places') ) order by [Name]";
// Uses the same id column and the same filter as the main statement, so forms and main rows cover
// the same set of places. A place with several forms gives one row for each.
const char* const kF2 =
    "select [PlaceID], [PlaceForm] from dtPlacesForms where PlaceID in (select EntityID from dtRelations where IndexID "
    "in (select IndexID from dtIndices where IndexName = 'places') ) order by [PlaceForm]";
const char* const kS3 = "select [DateID], [Name] from dtDates2 where DateID in (select EntityID from dtRelations where "
                        "IndexID in (select IndexID from dtIndices where IndexName = 'dates') ) order by [Name]";
const char* const kF3 =
    "select [DateID], [DateForm] from dtDatesForms where DateID in (select EntityID from dtRelations where IndexID in "
    "(select IndexID from dtIndices where IndexName = 'dates') ) order by [DateForm]";
const char* const kS4 =
    "select CommID, [Name] from dtCommunities2 where CommID in (select EntityID from dtRelations where IndexID in "
    "(select IndexID from dtIndices where IndexName = 'communities') ) order by [Name]";
const char* const kF4 =
    "select CommID, [CommForm] from dtCommunitiesForms where CommID in (select EntityID from dtRelations where IndexID "
    "in (select IndexID from dtIndices where IndexName = 'communities') ) order by [CommForm]";
// The index id is compared with = here, not with in, so the inner select is taken as a single
// value. That relies on the index name being unique in dtIndices.
const char* const kS5 =
    "select [MatenNameID], [Name] from dtMatenNames where MatenNameID in (select EntityID from dtRelations where "
    "indexID = (select IndexID from dtIndices where IndexName = 'matenNames') ) order by [Name]";
const char* const kF5 =
    "select MatenNameID, [MatenNameForm] from dtMatenNamesForms where MatenNameID in (select EntityID from dtRelations "
    "where IndexID = (select IndexID from dtIndices where IndexName = 'matenNames') ) order by [MatenNameForm]";
// Not tied to an index name: a person is kept when an entry puts them in a chain that belongs to a
// text number present in dtText. Testing with in rather than joining keeps a person found in many
// chains from being repeated.
const char* const kS6 = "select PersonID, [Name] from dtPersons where personID in (select PersonID from "
                        "dtSanadChainEntries where ChainID in     (Select ChainID from dtSanadChainRel where "
                        "TextNumber in         (Select TextNumber from dtText))) order by [Name]";
// The EntityID of the relation is a GarhID here, so the filter passes through dtGarh to reach the
// grade. DISTINCT drops only rows equal in both columns.
const char* const kS7 = "Select DISTINCT GradeID, GradeStatement from dtGarhGrade where GradeID in ( Select GradeID "
                        "from dtGarh where GarhID in (Select EntityID from dtRelations where IndexID = ( Select "
                        "IndexID from dtIndices where IndexName = 'garh') ) )  order by GradeID";
// Differs from kS9 only in the dtGarh column, JudgerID here and RawyID there. A person found in
// both columns therefore appears in both caches.
const char* const kS8 = "Select DISTINCT PersonID, Name from dtPersons where PersonID in ( Select JudgerID from dtGarh "
                        "where GarhID in (Select EntityID from dtRelations where IndexID = ( Select IndexID from "
                        "dtIndices where IndexName = 'garh') ) )  order by [name]";
const char* const kS9 = "Select DISTINCT PersonID, Name from dtPersons where PersonID in ( Select RawyID from dtGarh "
                        "where GarhID in (Select EntityID from dtRelations where IndexID = ( Select IndexID from "
                        "dtIndices where IndexName = 'garh') ) )  order by [name]";

QString s(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

QList<Ref<IndexCache>> createIndexCaches(const std::shared_ptr<IAppHost>& host)
{
    // Given to the first five caches. The others pass null, and normalised() then returns their
    // texts unchanged.
    const Normaliser harakat = &zvn::removeDiacritics;
    const QList<FormsSource> none;
    // Makes a source with one form column, so it suits only caches with a single field:
    // getValues() reads main rows and form rows with the same index.
    auto forms = [](const char* id, const char* column, const char* sql) {
        return QList<FormsSource>{FormsSource{s(id), QStringList{s(column)}, s(sql)}};
    };
    auto pcd = [&host](const char* name, const char* id, const QStringList& fields, const char* sql,
                       const QList<FormsSource>& formSources, Normaliser normaliser) {
        return Ref<IndexCache>(new PCDIndexCache(host, s(name), s(id), fields, s(sql), formSources, normaliser));
    };
    const QStringList name{QStringLiteral("Name")};
    // Each name is also the stem of the cache's file and its key in the map, so renaming one makes
    // the next start build a new file.
    return QList<Ref<IndexCache>>{
        pcd("strange-words", "WordID", QStringList{QStringLiteral("WordText"), QStringLiteral("Root")}, kS1, none,
            harakat),
        pcd("places", "PlaceID", name, kS2, forms("PlaceID", "PlaceForm", kF2), harakat),
        pcd("dates", "DateID", name, kS3, forms("DateID", "DateForm", kF3), harakat),
        pcd("communities", "CommID", name, kS4, forms("CommID", "CommForm", kF4), harakat),
        pcd("matenNames", "MatenNameID", name, kS5, forms("MatenNameID", "MatenNameForm", kF5), harakat),
        pcd("persons", "personID", QStringList{QStringLiteral("name")}, kS6, none, nullptr),
        Ref<IndexCache>(new WordNGramIndexCache(host, s("garhGrades"), s("gradeID"),
                                                QStringList{QStringLiteral("GradeStatement")}, s(kS7), none, nullptr)),
        pcd("judgers", "personID", name, kS8, none, nullptr),
        pcd("rowah", "personID", name, kS9, none, nullptr),
    };
}

bool initIndexCaches(const std::shared_ptr<IAppHost>& host, QMap<QString, Ref<IndexCache>>& caches)
{
    for (const Ref<IndexCache>& cache : createIndexCaches(host))
        caches.insert(cache->getName(), cache);
    // Sorted by name, the nine become communities, dates, garhGrades, judgers, matenNames,
    // persons, places, rowah, strange-words. Entries already in the map under other names are
    // initialised as well.
    const QList<Ref<IndexCache>> ordered = caches.values(); // key order
    const int n = ordered.size();
    // Each cache is its own statements and its own file, so the builds run
    // side by side on a host that gives every thread a connection; their
    // answers are taken in key order, so progress and the failure are those
    // of one cache after another.
    QVector<bool> existed(n);
    // Must be noted before the first init(), which creates missing files; afterwards an old file
    // and a new one could not be told apart.
    for (int i = 0; i < n; ++i)
        existed[i] = QFile::exists(host->dataFile(ordered.at(i)->getName() + QStringLiteral(".ng")));
    host->progress(QStringLiteral("إعداد الفهارس"), 0, n);
    int failed = -1;
    // The job answers true even when init() fails and hands the result over in ok, so the second
    // function decides where to stop. The failure recorded is the lowest in key order, not the
    // earliest in time.
    textruns::inOrder<bool>(
        n,
        [&ordered](int i, bool* ok) {
            *ok = ordered.at(i)->init();
            return true;
        },
        [&](int i, bool& ok) {
            if (!ok) {
                failed = i;
                return false;
            }
            host->progress(i + 1, n);
            return true;
        },
        textruns::parallel(host.get()));
    if (failed < 0)
        return true;
    host->writeLog(QStringLiteral("HadithApplication::initialize() failed to initialize %1 cache.")
                       .arg(ordered.at(failed)->getName()));
    // The caches after the failing one were built alongside it; their new
    // files go, as if the step had stopped there.
    for (int i = failed + 1; i < n; ++i) {
        // A file from an earlier run is kept. With only the nine in the map and failed = 2
        // (garhGrades), positions 3 to 8 are examined, while communities and dates keep their
        // files even if just built.
        if (existed.at(i))
            continue;
        const QString path = host->dataFile(ordered.at(i)->getName() + QStringLiteral(".ng"));
        // The sums go together with the file, so none are left for a file that is gone. The next
        // start finds it missing and builds it again.
        checksum::removeSums(path);
        QFile::remove(path);
    }
    return false;
}

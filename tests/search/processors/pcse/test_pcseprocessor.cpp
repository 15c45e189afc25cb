// The five generic index processors on the sample corpus: made through their
// creators from the set-up's own rows and statements, then queried, listed,
// drawn and described as the search, the result view and the reading pane do.
#include "samplefixture.h"

#include "search/processors/pcse/pcsecreators.h"
#include "search/processors/pcse/pcseprocessor.h"
#include "search/processors/processorsetup.h"
#include "search/result/searchresult.h"

#include <QLocale>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Keeps order and duplicates, so a test that compares through it also checks the sequence and how
// often an id occurs.
std::vector<int> vec(const Array<int>& a)
{
    return std::vector<int>(a.data(), a.data() + a.size());
}

// The same for the Qt vectors, which hold the mark values, offsets and ranges of a hit.
std::vector<int> vec(const QVector<int>& v)
{
    return std::vector<int>(v.begin(), v.end());
}

// A set drops order and repetition; use it where membership alone is the expectation, and vec
// where a repeated or misplaced id must fail the test.
std::set<int> members(const Ref<QueryResult>& r)
{
    const Array<int> a = r->toArray();
    return std::set<int>(a.data(), a.data() + a.size());
}

// The targets of one source id as a set. A text that marks the same entity twice appears once
// here, which is why the check on text 4 goes through vec instead.
std::set<int> targetSet(const Ref<Relation>& relation, int id)
{
    const Array<int> a = relation->getTargets(id);
    return std::set<int>(a.data(), a.data() + a.size());
}

// Builds a term from key and value pairs. Keys are read as UTF-8, and a value given as "" arrives
// as an empty string under its key, which is not the same as leaving the key out.
QueryTerm term(std::initializer_list<std::pair<const char*, QString>> entries)
{
    QueryTerm t;
    for (const auto& e : entries)
        t.insert(QString::fromUtf8(e.first), e.second);
    return t;
}

// GoogleTest makes a new fixture object for each test, so each one starts from its own application
// and index. Tests may therefore create entities, remove relations or break statements without
// disturbing one another.
class PcseTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    // Must return void, because FAIL and ASSERT leave the function with a plain return. A fatal
    // failure here still counts as one of SetUp, and GoogleTest then skips the test body, so the
    // bodies can use app and host without checking them.
    void open(const QString& changes = QString())
    {
        if (sampleDatabase().isEmpty())
            FAIL() << "no sample data";
        app.reset(new SampleApp());
        ASSERT_TRUE(app->open(changes));
        host = app->pcseHost();
        addPcseCreators(creators, host);
    }

    // Runs the creator of the set-up row of the class, as the viewer's set-up does.
    Ref<EntityProcessor> create(const char* className)
    {
        // The row is found by class name, its statements are filled in from the application's
        // templates, and the creator gets both. A processor that was made is entered in the
        // registry under its own name; a null one is returned without being registered. An unknown
        // class name ends in the null at the bottom.
        for (const ProcessorRow& row : processorRows(app->catalogueNames)) {
            if (QLatin1String(row.className) != QLatin1String(className))
                continue;
            ProcessorInputs inputs;
            inputs.app = app.get();
            inputs.sql = processorStatements(row, app->sql);
            const Ref<EntityProcessor> p = creators.value(QLatin1String(className))(row, inputs);
            if (!p.isNull())
                app->registry.insert(p->name, p);
            return p;
        }
        return Ref<EntityProcessor>();
    }

    // Made on the first call and kept in the fixture, so the raw pointer stays valid until the
    // test ends. If creation failed the pointer is null, hence the ASSERT_NE in the callers. The
    // cast relies on the places class deriving from PCSEProcessor.
    PCSEProcessor* places()
    {
        if (placesProcessor.isNull())
            placesProcessor = create("PlacesProcessor");
        return static_cast<PCSEProcessor*>(placesProcessor.get());
    }

    // A first-term search as the search runner makes it: the values are set afterwards.
    Ref<SearchResult> search(EntityProcessor* p, const QueryTerm& t, const Ref<QueryResult>& restriction)
    {
        Ref<SearchResult> result;
        QString title;
        // Index 0 picks the single term of the list, and the value handed back belongs to that
        // term.
        const QVariant value = p->getSearchResult(QueryTerms{t}, 0, restriction, result, title);
        // A term that names no entity leaves the result null, so there is nothing to store the
        // value in. Otherwise the value goes into slot 0, matching term index 0 above.
        if (!result.isNull())
            result->queryValues = QVector<QVariant>{value};
        return result;
    }

    // Members are destroyed in reverse order of declaration: the processor, the creators and the
    // host release their references before the application they were made over is destroyed. Keep
    // app first.
    std::unique_ptr<SampleApp> app;
    std::shared_ptr<IPcseHost> host;
    ProcessorCreators creators;
    Ref<EntityProcessor> placesProcessor;
};

// Goes through the five kinds one after another in the same application and checks that creating a
// processor also builds its entity and both relations in the index.
TEST_F(PcseTest, CreatorsBuildEachKindsEntityAndRelationsWithTheText)
{
    // The expected values per kind: registered name, the key under which a term carries the id,
    // the index id, and the number of columns. Strange words have four columns, the other kinds
    // one.
    const struct {
        const char* className;
        const char* name;
        const char* idKey;
        int indexId;
        int titles;
    } kinds[] = {
        {"StrangeWordsProcessor", "strange-words", "wordID", 4, 4},
        {"PlacesProcessor", "places", "placeID", 5, 1},
        {"DatesProcessor", "dates", "dateID", 6, 1},
        {"CommunitiesProcessor", "communities", "commID", 7, 1},
        {"MatenNamesProcessor", "matenNames", "matenNameID", 8, 1},
    };
    const Ref<Indexer> indexer = app->getIndexer();
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.className);
        const QString name = QString::fromUtf8(k.name);
        // Without this check the later ones would prove little: the entity has to be absent first
        // for its presence afterwards to come from the creator.
        ASSERT_TRUE(indexer->getEntity(name).isNull());
        const Ref<EntityProcessor> made = create(k.className);
        ASSERT_FALSE(made.isNull());
        auto* p = static_cast<PCSEProcessor*>(made.get());
        EXPECT_EQ(p->name, name);
        EXPECT_EQ(p->idKey, QLatin1String(k.idKey));
        EXPECT_EQ(p->indexID, k.indexId);
        // Titles and field names run in parallel, one field for each title, so both lists must
        // have the same length.
        EXPECT_EQ(p->columnTitles.size(), k.titles);
        EXPECT_EQ(p->fieldNames.size(), k.titles);
        // Relation names follow from the entity name in both directions: "places" gives
        // "places-text" and "text-places".
        EXPECT_EQ(p->entityTextRelation, name + QStringLiteral("-text"));
        EXPECT_EQ(p->textEntityRelation, QStringLiteral("text-") + name);
        const Ref<Entity> entity = indexer->getEntity(name);
        ASSERT_FALSE(entity.isNull());
        // The number cannot be a constant in the table above, since it belongs to the entity that
        // was just built in the index.
        EXPECT_EQ(p->entityNumber, entity->number);
        EXPECT_FALSE(indexer->getRelation(p->entityTextRelation).isNull());
        EXPECT_FALSE(indexer->getRelation(p->textEntityRelation).isNull());
        EXPECT_EQ(p->getResultEntityType(), QStringLiteral("text"));
        EXPECT_TRUE(p->backgroundLoad());
    }
    // Building entities and relations has to leave the index flagged as changed.
    EXPECT_TRUE(indexer->isModified());

    // Places marked on the sample's texts; place 6 twice in text 4, so text 4 lists it twice.
    EXPECT_EQ(vec(indexer->getEntity(QStringLiteral("places"))->ids), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(vec(indexer->getRelation(QStringLiteral("text-places"))->getTargets(4)), (std::vector<int>{6, 6}));
    // The opposite direction, from the place to its texts: place 2 is marked in texts 16, 17 and
    // 18.
    EXPECT_EQ(targetSet(indexer->getRelation(QStringLiteral("places-text")), 2), (std::set<int>{16, 17, 18}));
}

// Covers what a creator depends on besides its row: the host given to addPcseCreators and the
// services given in the inputs.
TEST_F(PcseTest, CreatorsMakeTheirClassesOverTheHostAndNothingWithout)
{
    ProcessorCreators table;
    addPcseCreators(table, app->pcseHost());
    for (const char* className : {"StrangeWordsProcessor", "PlacesProcessor", "DatesProcessor", "CommunitiesProcessor",
                                  "MatenNamesProcessor", "PoetProcessor"})
        EXPECT_TRUE(table.contains(QLatin1String(className))) << className;

    // The fixture is the processor host and the application's services at once; the creators are handed the latter.
    SampleApp& services = *app;
    // A row written by hand instead of one taken from processorRows, so the creator is called
    // directly and nothing is entered in the registry.
    ProcessorRow row{"PlacesProcessor", QStringLiteral("places"), QStringLiteral("places"),
                     ProcessorMaker::PCSEFactory};
    ProcessorInputs inputs;
    inputs.sql = processorStatements(row, app->sql);
    inputs.app = &services;
    const Ref<EntityProcessor> made = table.value(QStringLiteral("PlacesProcessor"))(row, inputs);
    ASSERT_FALSE(made.isNull());
    // The processor must keep the very object passed as inputs.app, hence the comparison of
    // addresses.
    EXPECT_EQ(made->app, &services);
    EXPECT_EQ(static_cast<PCSEProcessor*>(made.get())->indexID, 5);

    // Without the services nothing is made.
    ProcessorCreators none;
    // With a null host the table still holds callable creators; the refusal comes when they are
    // called, as a null processor.
    addPcseCreators(none, nullptr);
    // The smallest host that satisfies the interface. It shares the real index, so a null
    // processor below cannot be put down to a missing index.
    struct EngineOnly : IProcessorHost {
        Ref<EntityProcessor> entityProcessor(const QString&) const override { return {}; }
        Ref<Indexer> getIndexer() const override { return indexer; }
        // Neither a connection nor a data folder.
        QSqlDatabase database() override { return {}; }
        QString dataFile(const QString& name) const override { return name; }
        Ref<Indexer> indexer;
    } engineOnly;
    engineOnly.indexer = app->getIndexer();
    inputs.app = &engineOnly;
    // The row and the statements are the ones that worked above; just the host and the services
    // differ.
    EXPECT_TRUE(none.value(QStringLiteral("PlacesProcessor"))(row, inputs).isNull());
    ProcessorRow poetRow{"PoetProcessor", QStringLiteral("poet"), QStringLiteral("poet"), ProcessorMaker::Constructor};
    EXPECT_TRUE(none.value(QStringLiteral("PoetProcessor"))(poetRow, inputs).isNull());
}

// Creating the same kind twice must reuse the entity and the relations that the first creation put
// into the index.
TEST_F(PcseTest, ExistingRelationsAreUsedAsTheyAre)
{
    ASSERT_NE(places(), nullptr);
    const Ref<Indexer> indexer = app->getIndexer();
    // Holding a reference keeps the relation object alive after its removal further down, and lets
    // the next check compare identity and not just content.
    const Ref<Relation> before = indexer->getRelation(QStringLiteral("places-text"));
    const int relations = indexer->relations.size();
    // The second processor replaces the first in the registry, while the fixture still holds the
    // first one.
    const Ref<EntityProcessor> again = create("PlacesProcessor");
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(indexer->relations.size(), relations);
    EXPECT_EQ(indexer->getRelation(QStringLiteral("places-text")), before);

    // An inverse lost since is made again from the relation that is left.
    indexer->removeRelation(before);
    ASSERT_TRUE(indexer->getRelation(QStringLiteral("places-text")).isNull());
    QString entityText, textEntity;
    // Neither statement could run, so success means that no statement was needed: the entity and
    // "text-places" are still there, and "places-text" is derived by inverting the latter.
    ASSERT_TRUE(prepareIndexRelations(app.get(), host.get(), QStringLiteral("places"), QStringLiteral("bad sql"),
                                      QStringLiteral("bad sql"), entityText, textEntity));
    EXPECT_EQ(entityText, QStringLiteral("places-text"));
    EXPECT_EQ(targetSet(indexer->getRelation(entityText), 2), (std::set<int>{16, 17, 18}));
}

// Shows the order inside prepareIndexRelations through its failures: the entity is built first,
// then the relation, and the two names are handed out last.
TEST_F(PcseTest, FailedStatementsMakeNoProcessorButKeepWhatWasBuilt)
{
    const Ref<Indexer> indexer = app->getIndexer();
    const QString ids = app->sql.entityIds.arg(QStringLiteral("dates"));
    // Marker values. Had the strings started empty, a failed call that cleared them would go
    // unnoticed.
    QString entityText = QStringLiteral("untouched"), textEntity = QStringLiteral("untouched");

    // The id statement fails at once, so not even the entity is made.
    EXPECT_FALSE(prepareIndexRelations(app.get(), host.get(), QStringLiteral("dates"), QStringLiteral("select nothing"),
                                       QString(), entityText, textEntity));
    EXPECT_TRUE(indexer->getEntity(QStringLiteral("dates")).isNull());

    // Now the ids can be read and the relation statement is the one that fails. The entity remains
    // in the index, but no relation is added and both names keep their marker values.
    EXPECT_FALSE(prepareIndexRelations(app.get(), host.get(), QStringLiteral("dates"), ids,
                                       QStringLiteral("select * from noSuchTable"), entityText, textEntity));
    EXPECT_EQ(entityText, QStringLiteral("untouched"));
    EXPECT_EQ(textEntity, QStringLiteral("untouched"));
    EXPECT_FALSE(indexer->getEntity(QStringLiteral("dates")).isNull()); // the entity stays
    EXPECT_TRUE(indexer->getRelation(QStringLiteral("text-dates")).isNull());

    // The same failure seen from the factory: when the relations cannot be prepared it answers
    // null, although the entity from the previous step exists.
    EXPECT_TRUE(createPCSEProcessor<DatesProcessor>(app.get(), host, QStringLiteral("dates"), ids,
                                                    QStringLiteral("select * from noSuchTable"))
                    .isNull());
}

// Checks the three outputs of query together: the returned id, the texts found and the title.
TEST_F(PcseTest, QueryAnswersTheTextsThatMarkTheEntity)
{
    PCSEProcessor* p = places();
    ASSERT_NE(p, nullptr);
    Ref<QueryResult> result;
    QString title;

    // The id is returned as an integer although the term carries it as a string, and the title is
    // taken from "queryTitle".
    EXPECT_EQ(p->query(term({{"placeID", "2"}, {"queryTitle", "مكان"}}), result, title), QVariant(2));
    EXPECT_EQ(title, QStringLiteral("مكان"));
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result->entity->name, QStringLiteral("text"));
    EXPECT_EQ(members(result), (std::set<int>{16, 17, 18}));

    // Arabic-Indic digits are a number too; an empty title is still the term's.
    EXPECT_EQ(p->query(term({{"placeID", "٦"}, {"queryTitle", ""}}), result, title), QVariant(6));
    // QString's comparison treats null and empty as equal, so this accepts either form of an empty
    // title.
    EXPECT_EQ(title, QString());
    EXPECT_EQ(members(result), (std::set<int>{4}));

    // No number: 0, the result as it was, the default title with an empty pair of parentheses.
    const Ref<QueryResult> before = result;
    // Two ways of having no number: a value that is not one, and a term without the id key. Both
    // end alike.
    for (const QueryTerm& t : {term({{"placeID", "abc"}}), term({{"_entityType", "places"}})}) {
        const QVariant v = p->query(t, result, title);
        // The type is checked separately because comparing QVariants may convert between types, so
        // a string "0" could pass the next line.
        EXPECT_EQ(v.type(), QVariant::Int);
        EXPECT_EQ(v, QVariant(0));
        EXPECT_EQ(result, before);
        // The unreadable "abc" is not repeated in the title; the parentheses stay empty.
        EXPECT_EQ(title, QStringLiteral("فهرس الأماكن والبلدان عن ()"));
    }
}

TEST_F(PcseTest, WithoutItsRelationTheProcessorAnswersNothing)
{
    // Constructed directly, past the factory, because the factory would not hand out a processor
    // whose relations are missing.
    PlacesProcessor p(app.get(), host, QStringLiteral("places"), 0, 5, QStringLiteral("no-such"),
                      QStringLiteral("no-such-either"));
    Ref<QueryResult> result;
    QString title = QStringLiteral("as before");
    // An invalid value means the query could not be answered at all. That differs from the valid 0
    // given for an unreadable id, and here the title is left alone too.
    EXPECT_FALSE(p.query(term({{"placeID", "2"}}), result, title).isValid());
    EXPECT_TRUE(result.isNull());
    EXPECT_EQ(title, QStringLiteral("as before"));

    Ref<SearchResult> sr;
    EXPECT_FALSE(p.getSearchResult(QueryTerms{term({{"placeID", "2"}})}, 0, Ref<QueryResult>(), sr, title).isValid());
    EXPECT_TRUE(sr.isNull());
}

TEST_F(PcseTest, SearchResultListsTheHitTextsInTwoColumnsOfOneArray)
{
    PCSEProcessor* p = places();
    ASSERT_NE(p, nullptr);
    const Ref<Indexer> indexer = app->getIndexer();
    const QueryTerm t = term({{"_entityType", "places"}, {"placeID", "2"}});

    // A full result as restriction lets every text through, so the rows are the plain answer of
    // the query.
    Ref<SearchResult> r = search(p, t, indexer->createFullResult(QStringLiteral("text")));
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(r->entityType, QStringLiteral("places"));
    EXPECT_EQ(r->queryValues.value(0), QVariant(2));
    ASSERT_EQ(r->columns.size(), 2);
    const struct {
        const char* title;
        const char* type;
    } columns[] = {{"النص", "places"}, {"الموطن", "text"}};
    // Both columns have kind 1 and differ in entity type: the first belongs to the processor's own
    // entity, the second to the text.
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(r->columns[c]->title, QString::fromUtf8(columns[c].title));
        EXPECT_EQ(r->columns[c]->entityType, QString::fromUtf8(columns[c].type));
        EXPECT_EQ(r->columns[c]->kind, 1);
    }
    ASSERT_EQ(r->data.size(), 2);
    // Equal data pointers mean one shared buffer: row i holds the same text number in both
    // columns.
    EXPECT_EQ(r->data[0].data(), r->data[1].data());
    const std::vector<int> rows = vec(r->data[0]);
    // Membership first, as a set; the loop below then checks the sequence by each text's position
    // in the text entity, not by its number.
    EXPECT_EQ(std::set<int>(rows.begin(), rows.end()), (std::set<int>{16, 17, 18}));
    const Ref<Entity> text = indexer->getEntity(QStringLiteral("text"));
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(text->indexOf(rows[i - 1]), text->indexOf(rows[i])); // the text entity's order
    EXPECT_EQ(r->terms, QueryTerms{t});
    EXPECT_EQ(r->termIndex, 0);

    // The restriction keeps only its texts.
    Ref<QueryResult> only17 = indexer->createEmptyResult(QStringLiteral("text"));
    only17->add(17);
    // Place 2 is in 16, 17 and 18; the restriction holds 17 alone, so one row is left.
    EXPECT_EQ(vec(search(p, t, only17)->data[0]), std::vector<int>{17});

    Ref<SearchResult> none = search(p, t, indexer->createEmptyResult(QStringLiteral("text")));
    // No hits is still a result, with both columns and zero rows, unlike the null result for an
    // unusable term below.
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(none->columnCount(), 2);
    EXPECT_EQ(none->rowCount(), 0);

    // A term that names no entity makes no search result.
    Ref<SearchResult> missing;
    QString title;
    // For a term without a number query answers a valid 0, but getSearchResult answers an invalid
    // value and creates no result.
    EXPECT_FALSE(
        p->getSearchResult(QueryTerms{term({{"placeID", "x"}})}, 0, Ref<QueryResult>(), missing, title).isValid());
    EXPECT_TRUE(missing.isNull());
}

TEST_F(PcseTest, CellTextMarksTheEntitysWordsInTheText)
{
    PCSEProcessor* p = places();
    ASSERT_NE(p, nullptr);
    // Place 6 (the cave of Hira) in text 4 at words 51 and 77-78; an empty
    // word at 28 comes before them, so a lost position would mark the wrong words.
    Ref<SearchResult> r = search(p, term({{"placeID", "6"}}), Ref<QueryResult>());
    ASSERT_EQ(r->rowCount(), 1);

    const HighlightedString cell = r->getViewText(0, 0);
    // One part comes with one array of marks. That array holds pairs of start and length in
    // characters, so four numbers describe two marks.
    ASSERT_EQ(cell.parts.size(), 1);
    const QString part = cell.parts[0];
    const std::vector<int> marks = vec(cell.marks[0]);
    ASSERT_EQ(marks.size(), 4u);
    // The marked stretch includes the space after its last word.
    EXPECT_EQ(part.mid(marks[0], marks[1]), QStringLiteral("حراء "));
    EXPECT_EQ(part.mid(marks[2], marks[3]), QStringLiteral("غار حراء "));
    EXPECT_TRUE(part.startsWith(QStringLiteral("... وكان يخلو بغار حراء")));
    // The cell is an excerpt: it opens with dots, and the longer row of dots separates stretches
    // inside the same part.
    EXPECT_TRUE(part.contains(QStringLiteral(" ...... ")));

    // The same through the processor with the location column's kind, and another kind.
    EXPECT_EQ(p->getViewText(r, 1, 0, 1).parts, cell.parts);
    const HighlightedString other = p->getViewText(r, 0, 0, 2);
    EXPECT_TRUE(other.parts.isEmpty());
    // An unknown kind gives null marks and no parts, which differs from the single empty part with
    // an empty mark array further down.
    EXPECT_TRUE(other.marks.isNull());

    // Without a dtIndices row the ranges cannot be found.
    PlacesProcessor noIndex(app.get(), host, QStringLiteral("places"), p->entityNumber, -1, p->entityTextRelation,
                            p->textEntityRelation);
    // Text 4 and place 6 have marks, as shown above, so the empty outcome comes from the index id
    // of -1 alone.
    const HighlightedString empty = noIndex.highlightText(4, 6);
    EXPECT_EQ(empty.parts, QStringList{QString()});
    ASSERT_EQ(empty.marks.size(), 1);
    EXPECT_EQ(empty.marks[0].size(), 0);
}

TEST_F(PcseTest, HitMarksAreTheEntitysRangesInTheRowsText)
{
    PCSEProcessor* p = places();
    ASSERT_NE(p, nullptr);
    Ref<SearchResult> r = search(p, term({{"placeID", "6"}}), Ref<QueryResult>());
    const Ref<HitMarks> hits = r->getHitText(0);
    ASSERT_FALSE(hits.isNull());
    EXPECT_EQ(hits->textNumber, 4);
    EXPECT_EQ(hits->entityType, QStringLiteral("places"));
    // One value per mark, not per entity: place 6 is marked twice in this text and is listed
    // twice.
    EXPECT_EQ(vec(hits->markValues), (std::vector<int>{6, 6}));
    // Offsets cut the flat range list into marks and have one entry more than there are marks.
    // Mark 0 owns entries 0 and 1 (51, 51), mark 1 owns entries 2 and 3 (77, 78).
    EXPECT_EQ(vec(hits->markOffsets), (std::vector<int>{0, 2, 4}));
    // Pairs of first and last word, both included; a one-word mark repeats its number.
    EXPECT_EQ(vec(hits->markRanges), (std::vector<int>{51, 51, 77, 78}));

    // The result has one row, so 1 is just past the end; that and a negative row give null and do
    // not fail.
    EXPECT_TRUE(p->getHitText(r, 1).isNull());
    EXPECT_TRUE(p->getHitText(r, -1).isNull());
}

TEST_F(PcseTest, EntitiesInfoDescribesEveryMarkFromTheKindsTable)
{
    const Ref<EntityProcessor> words = create("StrangeWordsProcessor");
    ASSERT_FALSE(words.isNull());
    Ref<MarksListInfo> info(new MarksListInfo());
    // The same id twice must give two equal rows, since the list describes marks and not distinct
    // entities.
    info->entityIds = {3, 3};
    // A label that is already there shows whether the call appends or replaces: 9 has to survive
    // in front of 0 to 3.
    info->labelColumns = {9};
    ASSERT_TRUE(words->getEntitiesInfo(3, Ref<TextData>(), info));
    EXPECT_EQ(info->columnTitles, (QStringList{QStringLiteral("الكلمة"), QStringLiteral("الجذر"),
                                               QStringLiteral("المعنى"), QStringLiteral("المصدر")}));
    const QStringList row{QStringLiteral("ليتفصد"), QStringLiteral("فصد"),
                          QStringLiteral("يسيل عرقا كما يسيل الدم من العرق المفصود"),
                          QStringLiteral("النهاية فى غريب الحديث والأثر")};
    EXPECT_EQ(info->columnValues, (QList<QStringList>{row, row}));
    EXPECT_EQ(info->labelColumns, (QList<int>{9, 0, 1, 2, 3}));

    // An id without a row: false, titles set, values and labels left alone.
    const Ref<EntityProcessor> placesMade = create("PlacesProcessor");
    Ref<MarksListInfo> missing(new MarksListInfo());
    // Id 1 exists and 999 does not. One missing row fails the whole call, and the description of
    // id 1 is not handed out either.
    missing->entityIds = {1, 999};
    missing->columnValues = {QStringList{QStringLiteral("old")}};
    EXPECT_FALSE(placesMade->getEntitiesInfo(18, Ref<TextData>(), missing));
    EXPECT_EQ(missing->columnTitles, QStringList{QStringLiteral("المكان")});
    EXPECT_EQ(missing->columnValues, (QList<QStringList>{QStringList{QStringLiteral("old")}}));
    EXPECT_TRUE(missing->labelColumns.isEmpty());
}

// Stands outside the fixture because it needs an additional row in the database from the start.
TEST(PcseDescription, DigitsInTheLocalesFormOnALoadingThread)
{
    if (sampleDatabase().isEmpty())
        FAIL() << "no sample data";
    SampleApp app;
    ASSERT_TRUE(app.open(QStringLiteral("insert into dtDates2 (DateID, Name) values (77, 'سنة 12 للهجرة')")));
    auto host = app.pcseHost();
    const Ref<EntityProcessor> dates = createPCSEProcessor<DatesProcessor>(
        &app, host, QStringLiteral("dates"), app.sql.entityIds.arg(QStringLiteral("dates")),
        app.sql.textEntityRanges.arg(QStringLiteral("dates")));
    ASSERT_FALSE(dates.isNull());

    // A default-constructed QLocale copies the current default, so it has to be taken before the
    // default is changed.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    Ref<MarksListInfo> info(new MarksListInfo());
    // The added row comes first, so the expected values also show that the answer follows the
    // order of the ids.
    info->entityIds = {77, 1};
    // The reading pane asks from a pool thread, which gets a connection of its own.
    const bool ok = QtConcurrent::run([&] { return dates->getEntitiesInfo(0, Ref<TextData>(), info); }).result();
    // Restored before the ASSERT, which returns on failure and would otherwise leave the Arabic
    // default to the tests that follow.
    QLocale::setDefault(previous);
    ASSERT_TRUE(ok);
    // Digits inside the text are rewritten, 12 becoming ١٢; the second name has none and is
    // unchanged.
    EXPECT_EQ(info->columnValues, (QList<QStringList>{QStringList{QStringLiteral("سنة ١٢ للهجرة")},
                                                      QStringList{QStringLiteral("يوم عاشوراء")}}));
    EXPECT_EQ(info->labelColumns, QList<int>{0});
}

} // namespace

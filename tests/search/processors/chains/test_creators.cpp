/*
 * Checks that the creators table turns the catalogue's rows for chains, duals and criticism into
 * processors of the right class, tied to the host they were given. A fixture host supplies nearly
 * empty tables and a hand-made indexer. Each matching row then passes through two factories, one
 * whose creators got that host and one whose creators got null, which shows which processor can do
 * without it.
 */
#include "chainsfixture.h"

#include "search/processors/chains/chainscreators.h"
#include "search/processors/chains/chainsprocessor.h"
#include "search/processors/chains/dualsprocessor.h"
#include "search/processors/chains/garhprocessor.h"

#include <gtest/gtest.h>

namespace {

// A processor host that offers nothing more.
class PlainHost : public IProcessorHost {
public:
    Ref<EntityProcessor> entityProcessor(const QString&) const override { return {}; }
    Ref<Indexer> getIndexer() const override { return indexer; }
    // Neither a connection nor a data folder.
    QSqlDatabase database() override { return {}; }
    QString dataFile(const QString& name) const override { return name; }
    Ref<Indexer> indexer;
};

TEST(ChainsCreators, MakeTheThreeProcessorsFromTheirRows)
{
    // Empty tables: the criticism index has no statements yet.
    ChainsFixtureHost host(QStringLiteral(
        "create table dtIndices (IndexID integer, IndexName text); insert into dtIndices values (3, 'garh');"
        "create table dtText (TextNumber integer); create table dtPersons (PersonID integer, Name text);"
        "create table dtGarh (GarhID integer, GradeID integer, JudgerID integer, RawyID integer);"
        "create table dtGarhGrade (GradeID integer, GradeStatement text);"
        "create table dtRelations (TextNumber integer, IndexID integer, EntityID integer, RangeStart integer, "
        "RangeEnd integer)"));
    host.indexer = Ref<Indexer>(new Indexer());
    host.indexer->addEntity("text", Array<int>(QList<int>{1}));
    ProcessorCreators table;
    addChainsCreators(table, &host);
    TableProcessorFactory factory(table);
    ProcessorCreators bare;
    addChainsCreators(bare, nullptr);
    TableProcessorFactory without(bare);
    PlainHost plain;
    // Both hosts share one indexer, so the second round differs in the services on offer and not
    // in the data.
    plain.indexer = host.indexer;

    const CatalogueNames names = catalogueNames();
    int made = 0;
    for (const ProcessorRow& row : processorRows(names)) {
        // The catalogue also has to be filtered here: rows whose class has no creator in this
        // table are passed over.
        if (!table.contains(QLatin1String(row.className)))
            continue;
        ProcessorInputs in;
        in.app = &host;
        // An arbitrary number; the duals check below expects it to arrive unchanged.
        in.entityNumber = 4;
        in.sql = processorStatements(row, catalogueSql());
        const Ref<EntityProcessor> p = factory.create(row, in);
        ASSERT_FALSE(p.isNull()) << row.className;
        EXPECT_EQ(p->name, row.name);
        EXPECT_EQ(p->app, &host);
        EXPECT_EQ(p->getResultEntityType(), QString("text"));
        if (row.name == names.chains) {
            EXPECT_NE(dynamic_cast<ChainsProcessor*>(p.get()), nullptr);
        }
        if (row.name == names.duals) {
            EXPECT_NE(dynamic_cast<DualsProcessor*>(p.get()), nullptr);
            EXPECT_EQ(p->entityNumber, 4);
        }
        if (row.name == names.garh) {
            EXPECT_NE(dynamic_cast<GarhProcessor*>(p.get()), nullptr);
        }
        ++made;

        // Chains and criticism need the application's extra services.
        in.app = &plain;
        // These creators hold a null chains host and the app is now a PlainHost, so chains and
        // garh must give a null Ref, while duals is still made.
        EXPECT_EQ(without.create(row, in).isNull(), row.name != names.duals) << row.className;
    }
    // Guards the skip above: a class name that no longer matched would drop its row and the loop
    // would still pass.
    EXPECT_EQ(made, 3);
}

} // namespace

// The creators find their services on the processor host, or through the
// resolvers they are given, and make nothing without them.
#include "versesfixture.h"

#include "search/processors/verses/connectionsprocessor.h"
#include "search/processors/verses/versescreators.h"
#include "search/processors/verses/versesprocessor.h"

#include <gtest/gtest.h>

namespace {

// Implements the processor host interface alone, so a creator cannot reach a verses or connections
// service by casting it.
class BareHost : public IProcessorHost {
public:
    Ref<EntityProcessor> entityProcessor(const QString&) const override { return Ref<EntityProcessor>(); }
    Ref<Indexer> getIndexer() const override { return Ref<Indexer>(); }
    // Neither a connection nor a data folder.
    QSqlDatabase database() override { return {}; }
    QString dataFile(const QString& name) const override { return name; }
};

// Fetches the creator by class name and runs it at once. The name has to be in the table, because
// the default entry that value() gives for a missing one cannot be called.
Ref<EntityProcessor> create(const ProcessorCreators& table, const char* className, const QString& name,
                            IProcessorHost* app)
{
    ProcessorInputs in;
    in.app = app;
    // An arbitrary number that the test looks for on the finished processor, to show that the
    // inputs are passed on.
    in.entityNumber = 7;
    return table.value(QLatin1String(className))({className, name, name, ProcessorMaker::Constructor}, in);
}

} // namespace

TEST(VersesCreators, HostsAreTheOnesHandedOver)
{
    FixtureHost host(QStringLiteral("create table t (a integer)"));
    BareHost bare;

    ProcessorCreators table;
    // One fixture object fills both host roles.
    addVersesCreators(table, &host, &host);
    ASSERT_EQ(table.size(), 2);
    const Ref<EntityProcessor> verses = create(table, "VersesProcessor", QStringLiteral("verses"), &host);
    const Ref<EntityProcessor> connections =
        create(table, "ConnectionsProcessor", QStringLiteral("connections"), &host);
    ASSERT_NE(dynamic_cast<VersesProcessor*>(verses.get()), nullptr);
    ASSERT_NE(dynamic_cast<ConnectionsProcessor*>(connections.get()), nullptr);
    EXPECT_EQ(verses->name, QStringLiteral("verses"));
    EXPECT_EQ(verses->entityNumber, 7);
    EXPECT_EQ(connections->name, QStringLiteral("connections"));
    EXPECT_EQ(connections->app, &host);
    // Null hosts are accepted when the creators are added; the entries exist and can be called,
    // but return a null processor.
    ProcessorCreators none;
    addVersesCreators(none, nullptr, nullptr);
    EXPECT_TRUE(create(none, "VersesProcessor", QStringLiteral("verses"), &bare).isNull());
    EXPECT_TRUE(create(none, "ConnectionsProcessor", QStringLiteral("connections"), &bare).isNull());
    // A missing processor host also gives null, even though this table has both service hosts.
    EXPECT_TRUE(create(table, "VersesProcessor", QStringLiteral("verses"), nullptr).isNull());

    // The hosts are the ones handed over, whatever the processor host is.
    EXPECT_FALSE(create(table, "VersesProcessor", QStringLiteral("verses"), &bare).isNull());
    EXPECT_FALSE(create(table, "ConnectionsProcessor", QStringLiteral("connections"), &bare).isNull());
}

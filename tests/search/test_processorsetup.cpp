/*
 * Runs initializeEntityProcessors against a fake host and a recording factory, and checks which
 * processors are made, in what order they load and what is reported on the way. The factory notes
 * the class name and inputs of each row and hands back fake processors that write their loads to
 * the host's log. The setup host supplies names, statements and an indexer, and collects progress
 * values, timing labels and messages. The tests then compare these records with the registry, for
 * the full run as well as for a declined row, a failing load and missing prerequisites.
 */
#include "fakeprocessor.h"
#include "search/processors/processorsetup.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the real factory. A test fills declines or failsLoad with row names before the
// run, then reads made and inputs after it.
class Factory : public IEntityProcessorFactory {
public:
    explicit Factory(FakeHost* host) : host(host) {}
    Ref<EntityProcessor> create(const ProcessorRow& row, const ProcessorInputs& in) override
    {
        // The row is recorded before the decline check, so made and inputs also hold rows for
        // which no processor came back.
        made << QLatin1String(row.className);
        inputs.insert(row.name, in);
        if (declines.contains(row.name))
            return Ref<EntityProcessor>();
        // The processors share the log of the host, which puts the loads of all of them into one
        // sequence that can be compared as a whole.
        auto* p = new FakeProcessor(in.app, row.name, &host->log);
        p->entityNumber = in.entityNumber;
        p->loadResult = !failsLoad.contains(row.name);
        return Ref<EntityProcessor>(p);
    }
    FakeHost* host;
    QStringList made;
    QStringList declines, failsLoad;
    QMap<QString, ProcessorInputs> inputs;
};

class SetupHost : public IProcessorSetupHost {
public:
    SetupHost()
    {
        // Names and statements must be filled first, because the entity names in the loop below
        // are read from n.
        initQueries(n, s);
        // FakeHost already holds "text".
        for (const QString& name : {n.verses, n.chains, n.sacred, n.content, n.connections, n.poet, n.famous})
            fake.indexer->addEntity(name, Array<int>(0));
        // Kept as a member so that a test can check that the processors get this very object and
        // not an equal copy.
        qudsi = fake.indexer->createEmptyResult(n.text);
    }
    IProcessorHost* processorHost() override { return &fake; }
    Ref<Indexer> getIndexer() const override { return fake.indexer; }
    const CatalogueNames& names() const override { return n; }
    // Neither a connection nor a data folder.
    QSqlDatabase database() override { return {}; }
    QString dataFile(const QString& name) const override { return name; }

    const CatalogueSql& statements() override { return s; }
    Ref<QueryResult> qudsiTexts() override { return qudsi; }
    // The checks sit inside the callback, so they apply to each progress call of every test that
    // uses this host; only the value is kept.
    void progress(const QString& text, qint32 value, qint32 maximum) override
    {
        EXPECT_EQ(text, QStringLiteral("تهيئة أدوات البحث"));
        EXPECT_EQ(maximum, 100);
        values << value;
    }
    // Labels and times are appended together, so the same index in both lists belongs to the same
    // step.
    void logElapsedMsecs(int msecs, const QString& place, const QString& label) override
    {
        EXPECT_EQ(place, QStringLiteral("bool HadithApplication::initializeEntityProcessors()"));
        labels << label;
        times << msecs;
    }
    void logMessage(const QString&, const QString& message) override { messages << message; }

    FakeHost fake;
    CatalogueNames n;
    CatalogueSql s;
    Ref<QueryResult> qudsi;
    QList<int> values, times;
    QStringList labels, messages;
};

// Both ends are included: range(4, 60, 4) gives 15 values from 4 to 60.
QList<int> range(int from, int to, int step)
{
    QList<int> out;
    for (int v = from; v <= to; v += step)
        out << v;
    return out;
}

} // namespace

TEST(ProcessorSetup, ConstructsInOrderAndLoadsInKeyOrder)
{
    SetupHost host;
    Factory factory(&host.fake);
    EntityProcessorMap registry;
    ASSERT_TRUE(initializeEntityProcessors(host, &factory, registry));

    // Construction follows the order of the rows, with the text processor first. Loading below
    // follows the registry's sorted keys instead, so the two orders must not be mixed up.
    EXPECT_EQ(factory.made,
              (QStringList{"TextProcessor", "VersesProcessor", "ChainsProcessor", "DualsProcessor",
                           "StrangeWordsProcessor", "PlacesProcessor", "DatesProcessor", "CommunitiesProcessor",
                           "MatenNamesProcessor", "GarhProcessor", "SacredTextProcessor", "ContentIndexProcessor",
                           "ConnectionsProcessor", "PoetProcessor", "FamousProcessor"}));
    EXPECT_EQ(registry.size(), 15);
    const QStringList keyOrder{"chains", "communities", "connections",   "content",    "dates",
                               "duals",  "famous",      "garh",          "matenNames", "places",
                               "poet",   "sacred",      "strange-words", "text",       "verses"};
    QStringList loads;
    for (const QString& k : keyOrder)
        loads << QStringLiteral("load %1").arg(k);
    EXPECT_EQ(host.fake.log.calls, loads);

    // Zero at the start, then 4 for each of the 15 constructions up to 60, then 2 for each of the
    // 15 loads from 64 to 92, and 100 at the end.
    EXPECT_EQ(host.values, QList<int>{0} + range(4, 60, 4) + range(64, 92, 2) + QList<int>{100});
    // One label per construction, one for all constructions, one per load and one for the whole
    // run: 32 in all. The size is asserted because the lines below index into the list.
    ASSERT_EQ(host.labels.size(), 15 + 1 + 15 + 1);
    EXPECT_EQ(host.labels.at(0), QStringLiteral("TextProcessor construction"));
    EXPECT_EQ(host.labels.at(14), QStringLiteral("FamousProcessor construction"));
    EXPECT_EQ(host.labels.at(15), QStringLiteral("entity processors construction"));
    EXPECT_EQ(host.labels.at(16), QStringLiteral("initialization of chains"));
    EXPECT_EQ(host.labels.at(30), QStringLiteral("initialization of verses"));
    EXPECT_EQ(host.labels.last(), QStringLiteral("Overall entity processors initialization"));
    for (int i = 1; i < 15; ++i)
        EXPECT_LE(host.times.at(i - 1), host.times.at(i)); // one clock across the constructions
}

TEST(ProcessorSetup, RowsGetTheirEntityNumbersAndInputs)
{
    SetupHost host;
    Factory factory(&host.fake);
    EntityProcessorMap registry;
    ASSERT_TRUE(initializeEntityProcessors(host, &factory, registry));
    const int chains = host.fake.indexer->getEntity("chains")->number;
    EXPECT_EQ(factory.inputs.value("duals").entityNumber, chains); // duals has no entity of its own
    EXPECT_EQ(factory.inputs.value("chains").entityNumber, chains);
    EXPECT_EQ(factory.inputs.value("sacred").entityNumber, host.fake.indexer->getEntity("sacred")->number);
    // The sacred row needs the text processor as an input, which works only because text is
    // constructed earlier. The comparison is by identity with the one in the registry.
    EXPECT_TRUE(factory.inputs.value("sacred").textProcessor == registry.value("text"));
    EXPECT_TRUE(factory.inputs.value("sacred").qudsiTexts == host.qudsi);

    // An ordinary row such as places gets two statements, each with the row's entity name filled
    // in, while garh gets eight, whose order matters because they are read by position.
    EXPECT_EQ(factory.inputs.value("places").sql,
              (QStringList{host.s.entityIds.arg("places"), host.s.textEntityRanges.arg("places")}));
    const QStringList garh = factory.inputs.value("garh").sql;
    ASSERT_EQ(garh.size(), 8);
    EXPECT_EQ(garh.at(2), host.s.garhGradeIds);
    EXPECT_EQ(garh.at(3), host.s.garhCritics);
    EXPECT_EQ(garh.at(4), host.s.garhNarrators);
    EXPECT_TRUE(garh.at(5).startsWith(QStringLiteral("Select DISTINCT GarhID, GradeID from")));
    EXPECT_TRUE(garh.at(6).startsWith(QStringLiteral("Select DISTINCT GarhID, JudgerID from")));
    EXPECT_TRUE(garh.at(7).startsWith(QStringLiteral("Select DISTINCT GarhID, RawyID from")));
}

TEST(ProcessorSetup, DeclinedFactoryRowIsSkipped)
{
    SetupHost host;
    Factory factory(&host.fake);
    factory.declines << "dates";
    EntityProcessorMap registry;
    ASSERT_TRUE(initializeEntityProcessors(host, &factory, registry));
    EXPECT_EQ(registry.size(), 14);
    EXPECT_FALSE(registry.contains("dates"));
    EXPECT_TRUE(host.labels.contains(QStringLiteral("DatesProcessor construction")));
    // With 14 processors left, the load steps run from 64 to 64 + 13 * 2 = 90, and 100 still
    // follows as the last value. The construction label is written even for the declined row.
    EXPECT_EQ(host.values.at(host.values.size() - 2), 90);
    EXPECT_EQ(host.labels.filter(QStringLiteral("initialization of ")).size(), 14);
}

TEST(ProcessorSetup, FailingLoadStopsAtOnce)
{
    SetupHost host;
    Factory factory(&host.fake);
    factory.failsLoad << "content"; // the fourth in key order
    EntityProcessorMap registry;
    EXPECT_FALSE(initializeEntityProcessors(host, &factory, registry));
    // The log counts the failing load as well, so it holds four calls, but only the three
    // successful loads get a label. Progress also moves after success only: 64, 66, 68.
    EXPECT_EQ(host.fake.log.calls.size(), 4);
    EXPECT_EQ(host.labels.filter(QStringLiteral("initialization of ")).size(), 3);
    EXPECT_EQ(host.values.last(), 68);
    // A failure while loading does not undo the constructions; the registry still holds all 15
    // processors although the call returned false.
    EXPECT_EQ(registry.size(), 15);
}

TEST(ProcessorSetup, WithoutFactoryOrEntityTheStepFails)
{
    SetupHost host;
    EntityProcessorMap registry;
    EXPECT_FALSE(initializeEntityProcessors(host, nullptr, registry));
    EXPECT_EQ(host.messages.size(), 1);

    SetupHost noText;
    // An empty indexer has no entity for the very first row, so the step fails before the factory
    // is asked for anything, and the message names the missing entity.
    noText.fake.indexer = Ref<Indexer>(new Indexer());
    Factory factory(&noText.fake);
    EXPECT_FALSE(initializeEntityProcessors(noText, &factory, registry));
    EXPECT_TRUE(factory.made.isEmpty());
    ASSERT_EQ(noText.messages.size(), 1);
    EXPECT_TRUE(noText.messages.at(0).contains(QStringLiteral("\"text\"")));
}

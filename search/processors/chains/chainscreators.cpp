/*
 * Registers the functions that build the chains, duals and garh processors from a table row and
 * its inputs. The host pointer is copied into the creators that need it and used when they run, so
 * the host must outlive their use. A creator that lacks what it needs answers an empty Ref, which
 * the caller has to expect.
 */
#include "search/processors/chains/chainscreators.h"

#include "search/processors/chains/chainshost.h"
#include "search/processors/chains/chainsprocessor.h"
#include "search/processors/chains/dualsprocessor.h"
#include "search/processors/chains/garhprocessor.h"
#include "search/processors/processorhost.h"
#include "search/tables/cataloguenames.h"

namespace {

IChainsHost* chainsHost(IChainsHost* host, const ProcessorRow& row, const ProcessorInputs& in)
{
    if (!host && in.app)
        in.app->logMessage(QLatin1String(row.className), QStringLiteral("the application offers no IChainsHost"));
    return host;
}

} // namespace

void addChainsCreators(ProcessorCreators& table, IChainsHost* chains)
{
    table.insert(QStringLiteral("ChainsProcessor"), [chains](const ProcessorRow& row, const ProcessorInputs& in) {
        IChainsHost* host = chainsHost(chains, row, in);
        if (!host)
            return Ref<EntityProcessor>();
        // The row's name replaces just this one catalogue name; the others keep their fixed
        // values.
        CatalogueNames names = fixedCatalogueNames();
        names.chains = row.name;
        return Ref<EntityProcessor>(new ChainsProcessor(in.app, host, names, in.entityNumber));
    });
    table.insert(QStringLiteral("DualsProcessor"), [](const ProcessorRow& row, const ProcessorInputs& in) {
        CatalogueNames names = fixedCatalogueNames();
        names.duals = row.name;
        return Ref<EntityProcessor>(new DualsProcessor(in.app, names, in.entityNumber));
    });
    table.insert(QStringLiteral("GarhProcessor"), [chains](const ProcessorRow& row, const ProcessorInputs& in) {
        IChainsHost* host = chainsHost(chains, row, in);
        // The statements are taken by position, 0 to 7, and at() must not be asked for an index
        // beyond the list.
        if (!host || in.sql.size() < 8)
            return Ref<EntityProcessor>();
        const QStringList& s = in.sql;
        return createGarhProcessor(in.app, host, fixedCatalogueNames(), row.name, s.at(0), s.at(1), s.at(2), s.at(3),
                                   s.at(4), s.at(5), s.at(6), s.at(7));
    });
}

/*
 * Fills the creator table with one function per full-text processor class, keyed by class name.
 * Each function first checks through textHost() that the full-text services exist, then builds its
 * processor from the table row and the shared inputs. A null handle is the answer when something
 * needed is absent, with the reason logged if there is an application to log to.
 */
#include "search/processors/text/textcreators.h"

#include "search/processors/processorhost.h"
#include "search/processors/text/contentindexprocessor.h"
#include "search/processors/text/sacredtextprocessor.h"
#include "search/processors/text/textprocessor.h"
#include "search/processors/text/textprocessorhost.h"
#include "search/tables/cataloguenames.h"

namespace {

void logTo(const ProcessorInputs& in, const QString& message)
{
    if (in.app)
        in.app->logMessage(QStringLiteral("addTextCreators"), message);
}

ITextProcessorHost* textHost(ITextProcessorHost* host, const ProcessorRow& row, const ProcessorInputs& in)
{
    if (!host)
        logTo(in, QStringLiteral("%1: the application offers no full-text services").arg(QLatin1String(row.className)));
    return host;
}

} // namespace

void addTextCreators(ProcessorCreators& table, ITextProcessorHost* services)
{
    // The lambda keeps a copy of the raw services pointer, and the processors it makes keep it
    // too, so the services must outlive both the table and the processors.
    table.insert(QStringLiteral("TextProcessor"), [services](const ProcessorRow& row, const ProcessorInputs& in) {
        ITextProcessorHost* host = textHost(services, row, in);
        return host ? Ref<EntityProcessor>(new TextProcessor(in.app, host, row.name, in.entityNumber))
                    : Ref<EntityProcessor>();
    });
    table.insert(QStringLiteral("ContentIndexProcessor"),
                 [services](const ProcessorRow& row, const ProcessorInputs& in) {
                     ITextProcessorHost* host = textHost(services, row, in);
                     return host ? Ref<EntityProcessor>(new ContentIndexProcessor(
                                in.app, host, row.name, in.entityNumber, fixedCatalogueNames().contentText))
                                 : Ref<EntityProcessor>();
                 });
    table.insert(QStringLiteral("SacredTextProcessor"), [services](const ProcessorRow& row, const ProcessorInputs& in) {
        ITextProcessorHost* host = textHost(services, row, in);
        if (!host)
            return Ref<EntityProcessor>();
        // The text processor has to be made and put in the inputs before this creator runs, since
        // SacredTextProcessor calls through the handle without testing it.
        if (in.qudsiTexts.isNull() || in.textProcessor.isNull()) {
            logTo(in, QStringLiteral("SacredTextProcessor needs the sacred-text set and the text processor"));
            return Ref<EntityProcessor>();
        }
        return Ref<EntityProcessor>(
            new SacredTextProcessor(in.app, host, row.name, in.entityNumber, in.qudsiTexts, in.textProcessor));
    });
}

#include "search/processors/text/textprocessorhost.h"

#include "core/log.h"

ITextProcessorHost::~ITextProcessorHost() = default;

void stopWithFatalMessage(const QString& message)
{
    writeLog(message);
    qFatal("%s", qPrintable(message));
}

#include "search/processors/text/textprocessorhost.h"

ITextProcessorHost::~ITextProcessorHost() = default;

void stopWithFatalMessage(IAppHost& host, const QString& message)
{
    host.writeLog(message);
    qFatal("%s", qPrintable(message));
}

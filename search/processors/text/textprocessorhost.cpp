#include "search/processors/text/textprocessorhost.h"

ITextProcessorHost::~ITextProcessorHost() = default;

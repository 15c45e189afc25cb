#pragma once
// Creators of the full-text, content and sacred-text processors. The
// IProcessorHost handed to them must also be an ITextProcessorHost.
#include "search/processors/processormakers.h"

void addTextCreators(ProcessorCreators& table);

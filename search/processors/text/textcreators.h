#pragma once
// Creators of the full-text, content and sacred-text processors.
#include "search/processors/processormakers.h"

#include <functional>

class ITextProcessorHost;

// The processors reach the full-text services through `host`; without one the
// creators answer null.
void addTextCreators(ProcessorCreators& table, ITextProcessorHost* host);

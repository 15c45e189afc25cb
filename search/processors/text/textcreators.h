#pragma once
// Creators of the full-text, content and sacred-text processors.
#include "search/processors/processormakers.h"

#include <functional>

class IProcessorHost;
class ITextProcessorHost;

using TextHostResolver = std::function<ITextProcessorHost*(IProcessorHost*)>;

// The processor host itself must implement ITextProcessorHost; a host that
// does not makes the creators answer null.
void addTextCreators(ProcessorCreators& table);
// The same with the full-text services found by the resolver.
void addTextCreators(ProcessorCreators& table, TextHostResolver resolve);

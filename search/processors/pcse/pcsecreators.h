#pragma once
// Creators of the five generic index processors and the poetry processor.
#include "search/processors/pcse/pcsehost.h"
#include "search/processors/processormakers.h"

#include <memory>

// The processors reach the application through `host`; without one nothing is made.
void addPcseCreators(ProcessorCreators& table, std::shared_ptr<IPcseHost> host);

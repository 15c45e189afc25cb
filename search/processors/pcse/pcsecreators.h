#pragma once
// Creators of the five generic index processors and the poetry processor.
#include "search/processors/pcse/pcsehost.h"
#include "search/processors/processormakers.h"

#include <memory>

// The processors reach the application through `host`.
void addPcseCreators(ProcessorCreators& table, std::shared_ptr<IPcseHost> host);

// The processors reach the application through the processor host handed to
// each creator, which must then also implement IPcseHost (else nothing is made).
void addPcseCreators(ProcessorCreators& table);

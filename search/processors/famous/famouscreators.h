#pragma once
#include "search/processors/processormakers.h"

class IFamousHost;

// "FamousProcessor", reaching the application through `host`; without one the
// creator answers null, so the set-up reports the failure.
void addFamousCreators(ProcessorCreators& table, IFamousHost* host);

#pragma once
#include "search/processors/processormakers.h"

// "FamousProcessor": needs an application that is also an IFamousHost; the
// creator answers null otherwise, so the set-up reports the failure.
void addFamousCreators(ProcessorCreators& table);

#pragma once
// Creators of the chains, duals and narrator-criticism processors. Chains and
// criticism reach the application through `host`
// (search/processors/chains/chainshost.h); without one they make nothing.
#include "search/processors/processormakers.h"

class IChainsHost;

void addChainsCreators(ProcessorCreators& table, IChainsHost* host);

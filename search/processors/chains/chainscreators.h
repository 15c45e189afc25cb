#pragma once
// Creators of the chains, duals and narrator-criticism processors. They need
// the application's processor host to implement IChainsHost as well
// (search/processors/chains/chainshost.h); without it they make nothing.
#include "search/processors/processormakers.h"

void addChainsCreators(ProcessorCreators& table);

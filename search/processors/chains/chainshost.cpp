/*
 * Gives the chains host interface its one out-of-line virtual destructor.
 */
#include "search/processors/chains/chainshost.h"

IChainsHost::~IChainsHost() = default;

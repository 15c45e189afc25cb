/*
 * Holds the out-of-line destructor of the abstract host interface.
 */
#include "search/processors/processorhost.h"

IProcessorHost::~IProcessorHost() = default;

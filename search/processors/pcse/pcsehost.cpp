/*
 * Defines the host interface's destructor, which its implementations' destructors call.
 */
#include "search/processors/pcse/pcsehost.h"

IPcseHost::~IPcseHost() = default;

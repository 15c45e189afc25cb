#pragma once
// Creators of the verses and connections processors for the viewer's factory.
#include "search/processors/processormakers.h"

#include <functional>

class IConnectionsHost;
class IVersesHost;

// The processors reach the application through the two hosts; a creator
// without its host answers null.
void addVersesCreators(ProcessorCreators& table, IVersesHost* verses, IConnectionsHost* connections);

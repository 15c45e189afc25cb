#pragma once
// Creators of the verses and connections processors for the viewer's factory.
#include "search/processors/processormakers.h"

#include <functional>

class IConnectionsHost;
class IProcessorHost;
class IVersesHost;

using VersesHostResolver = std::function<IVersesHost*(IProcessorHost*)>;
using ConnectionsHostResolver = std::function<IConnectionsHost*(IProcessorHost*)>;

// The processor host itself must implement IVersesHost and IConnectionsHost;
// a host that does not makes the creator answer null.
void addVersesCreators(ProcessorCreators& table);
// The same with the two services found by the resolvers.
void addVersesCreators(ProcessorCreators& table, VersesHostResolver verses, ConnectionsHostResolver connections);

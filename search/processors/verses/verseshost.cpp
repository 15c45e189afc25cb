#include "search/processors/verses/verseshost.h"

IVersesHost::~IVersesHost() = default;
IConnectionsHost::~IConnectionsHost() = default;

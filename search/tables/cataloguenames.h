#pragma once
// The catalogue's entity and relation names for code that has no application
// at hand (processors, their creators). Fixed, so one copy serves the process.
#include "query/engine/catalogue.h"

// Built once on first use, from any thread.
const CatalogueNames& fixedCatalogueNames();

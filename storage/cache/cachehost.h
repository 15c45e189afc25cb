#pragma once
// What the caches need of the application: the calling thread's database
// connection and the background-job list, nothing of their own.
#include "storage/db/apphost.h"

using ICacheHost = IAppHost;

#pragma once
// The twelve timed loading steps of the start-up; in-process tests replace
// steps here (an empty member is the real step).
#include <functional>

class HadithApplication;

struct LoadingStepHooks {
    using Step = std::function<bool(HadithApplication&)>;
    Step initZomelProcessor;
    Step initHadithDataCache;
    Step initRelationsCache;
    Step initContentIndexCache;
    Step initConnectionsCache;
    Step initIndexCaches;
    Step loadIndexer;
    Step loadReferences;
    Step initializeEntityProcessors;
    Step loadManuscriptsInfo;
    Step initFullTextSearchHelper;

    // Every step answers true without doing anything (tests of the frame only).
    void setAllSucceeding();
};

// Process-wide; reset by assigning LoadingStepHooks().
LoadingStepHooks& loadingStepHooks();

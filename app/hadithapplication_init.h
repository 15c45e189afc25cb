#pragma once
// The twelve timed loading steps of the start-up; a caller (the in-process
// tests, the start-up benchmark) hands the application replacements before
// initialize() (an empty member is the real step).
#include <functional>

class HadithApplication;
class IEntityProcessorFactory;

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

    // Builds the processors in place of the viewer's own when set.
    IEntityProcessorFactory* processorFactory = nullptr;
    // How the builds cut their work (IAppHost::runLength, IAppHost::singlePass).
    int runLength = 0;
    bool singlePass = false;

    // Every step answers true without doing anything (tests of the frame only).
    void setAllSucceeding();
};

#pragma once
// The first search of a later start, in a process of its own: the viewer's
// start-up sequence (viewerMain) with the real windows, the controller's
// segment held by this process, on the data folder linked as "data" beside
// this program. As soon as the main window's event loop runs, a search is
// typed into the first query panel and Return pressed, as a reader does; a
// 5 ms timer on the window's thread records every gap between its ticks until
// the results show. Once every loading job has ended the same search runs
// again and its rows are compared. One "name<TAB>value" line per measure goes
// to `resultFile`.
#include <QString>

// kind "text" (a full-text search of `query`), "chains" (the narrator `query`)
// or "none" (no search: the start waits for its jobs and ends, as a first
// start that builds the derived files). `screens`: where the picture of the
// waiting window goes (empty: none).
int runFirstSearchOnce(int argc, char** argv, const QString& home, const QString& resultFile, const QString& kind,
                       const QString& query, const QString& screens);

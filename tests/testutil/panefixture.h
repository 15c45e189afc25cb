#pragma once
// One started application for the whole program, on a private copy of the
// sample data (with its shaper archive and full-text files), an Arabic locale,
// right-to-left layout and an Arabic interface font.
#include <QList>
#include <QString>

#include <gtest/gtest.h>

class HadithApplication;
class HadithView;

namespace panetest {

// The application, or null when the sample data is missing or the start failed.
HadithApplication* app();
// Fails the test without an application (the build always writes the sample data).
#define PANE_APP_OR_FAIL()                                                                                             \
    if (!panetest::app())                                                                                              \
        FAIL() << "no sample data or the start failed";

// Starts the load and waits (bounded) for its end; false when it did not end.
bool load(HadithView* pane, int timeoutMs = 60000);

// One integer from SQL over the application's database (-1 on failure).
int sqlCount(const QString& sql);
QList<int> sqlInts(const QString& sql);

// Arms the box closer for the boxes a test expects; returns what it closed.
void expectBoxes();
QStringList closedBoxTexts();

QString programFile(const QString& name);

} // namespace panetest

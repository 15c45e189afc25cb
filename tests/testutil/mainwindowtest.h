#pragma once
// A fresh main window per test over the program's one started application;
// message boxes answered by a script and recorded; bounded waits.
#include "mainwindow/dialogs/messagebox.h"
#include "tests/testutil/uicloser.h"
#include "tests/testutil/panefixture.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MainView;
class HadithView;
class QWidget;

namespace mwtest {

struct AskedBox {
    QString title;
    QString text;
    QStringList buttons;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Answers the next boxes in order (then 0) and records every box.
    void answerBoxes(const QList<int>& answers);
    // A new main window whose boxes go to `asked` and `answers`.
    std::unique_ptr<MainView> newMainView();
    // Processes events until pred holds; false after timeoutMs.
    static bool waitFor(const std::function<bool()>& pred, int timeoutMs = 30000);
    // Waits until every text tab (and comparison pane) has loaded.
    bool waitLoaded(int timeoutMs = 60000);
    QString screensFolder() const;

    std::unique_ptr<MainView> window;
    bool expectClosedBoxes = false; // set by tests that let the closer close boxes
    QList<AskedBox> asked;
    QList<int> answers;
};

// Runs act on the first visible top-level widget of type T (polled every 10 ms).
void onNextDialog(const char* className, std::function<void(QWidget*)> act);

} // namespace mwtest

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << l.join(QLatin1Char('|')).toStdString();
}

#include "firstsearch.h"
#include "startuprun.h"
#include "windowpinger.h"

#include "app/hadithapplication.h"
#include "app/viewerentry.h"
#include "core/filemodes.h"
#include "mainwindow/dialogs/gototemvodlg.h"
#include "mainwindow/main/mainview.h"
#include "mainwindow/main/splashscreen.h"
#include "mainwindow/results/searchresultview.h"
#include "platform/sharedsegment.h"
#include "search/tables/indexkindstable.h"
#include "searchui/querydialogscontainer.h"
#include "searchui/querywidgets/chainsqw.h"
#include "searchui/querywidgets/fulltextqw.h"
#include "searchui/qwcontainer.h"

#include "ui_chainsqw.h"
#include "ui_fulltextqw.h"
#include "ui_mainview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QSharedMemory>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cxxabi.h>
#include <execinfo.h>
#include <map>
#include <pthread.h>
#include <signal.h>
#include <thread>
#include <time.h>

namespace {

// With ZVN_BENCH_STARTUP_STALL_STACKS set, a watcher thread samples the
// window thread's stack every 20 ms while it has not ticked for 60 ms, and
// the stacks are printed when the viewer ends: what the stalls were.
struct StallSampler {
    static constexpr int kSlots = 512, kDepth = 48;
    std::atomic<qint64> lastTick{0};
    std::atomic<bool> stop{false}, on{false};
    std::atomic<int> taken{0};
    void* frames[kSlots][kDepth];
    int depth[kSlots];
    qint64 at[kSlots];
    pthread_t window{};
    std::thread watcher;
};
StallSampler sampler;

qint64 monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void sampleHere(int)
{
    const int slot = sampler.taken.fetch_add(1);
    if (slot >= StallSampler::kSlots)
        return;
    sampler.depth[slot] = backtrace(sampler.frames[slot], StallSampler::kDepth);
    sampler.at[slot] = monotonicMs() - sampler.lastTick.load();
}

void startSampler()
{
    if (qEnvironmentVariableIsEmpty("ZVN_BENCH_STARTUP_STALL_STACKS"))
        return;
    void* prime[4];
    backtrace(prime, 4); // loads the unwinder outside the handler
    sampler.window = pthread_self();
    struct sigaction sa {};
    sa.sa_handler = sampleHere;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &sa, nullptr);
    sampler.watcher = std::thread([]() {
        while (!sampler.stop.load()) {
            const qint64 last = sampler.lastTick.load();
            if (sampler.on.load() && last > 0 && monotonicMs() - last > 60)
                pthread_kill(sampler.window, SIGPROF);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

void printSamples()
{
    if (!sampler.watcher.joinable())
        return;
    sampler.stop = true;
    sampler.watcher.join();
    const int n = qMin(sampler.taken.load(), int(StallSampler::kSlots));
    std::fprintf(stderr, "  search child: %d stack samples of the window thread's stalls\n", n);
    for (int i = 0; i < n; ++i) {
        std::fprintf(stderr, "  -- sample %d, %lld ms into a stall\n", i, static_cast<long long>(sampler.at[i]));
        char** names = backtrace_symbols(sampler.frames[i], sampler.depth[i]);
        for (int f = 2; f < sampler.depth[i] && names; ++f) {
            QByteArray line(names[f]);
            const int open = line.indexOf('('), plus = line.indexOf('+', open);
            if (open >= 0 && plus > open + 1) {
                int status = 0;
                char* plain =
                    abi::__cxa_demangle(line.mid(open + 1, plus - open - 1).constData(), nullptr, nullptr, &status);
                if (status == 0 && plain)
                    line = QByteArray(plain).left(160);
                std::free(plain);
            }
            std::fprintf(stderr, "     %s\n", line.constData());
        }
        std::free(names);
    }
}

std::map<QString, double>& measures()
{
    static std::map<QString, double> m;
    return m;
}

// The monotonic clock from the moment the bench started this child (its
// ZVN_BENCH_CLOCK_ZERO_MS), so the bench's pings and these times compare and
// stay small enough for the measure lines.
double clockMs()
{
    return WindowPinger::monotonicMs() - qEnvironmentVariable("ZVN_BENCH_CLOCK_ZERO_MS").toDouble();
}

QVector<QVector<int>> rowsOf(const Ref<SearchResult>& result)
{
    QVector<QVector<int>> out;
    if (result.isNull())
        return out;
    for (int c = 0; c < result->data.size(); ++c) {
        QVector<int> column;
        const Array<int>& values = result->data[c];
        for (int r = 0; r < values.size(); ++r)
            column << values[r];
        out << column;
    }
    return out;
}

// Drives the window from its own thread: every tick of `ticker` is a moment the
// event loop was free, so the gaps between ticks are the window's stalls.
class Probe : public QObject {
public:
    Probe(MainView* window, const QString& kind, const QString& query, const QString& screens)
        : QObject(window), window(window), kind(kind), query(query), screens(screens)
    {
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, this, &Probe::tick);
        // The first turn of the window's event loop: the moment it answers.
        QTimer::singleShot(0, this, &Probe::answered);
    }

private:
    enum Phase { Activating, FirstSearch, AfterResults, Jobs, Repeat };

    Ui::MainViewClass* form() const { return window->form(); }
    double now() const { return double(clock.nsecsElapsed()) / 1e6; }

    void answered()
    {
        clock.start();
        last = 0;
        ticker.start();
        if (kind == QLatin1String("none")) {
            phase = Jobs;
            return;
        }
        window->activateWindow();
        phase = Activating;
    }

    // The query typed into the first panel; the field, or null when the panel has none.
    QLineEdit* type()
    {
        form()->twTabs->setCurrentIndex(0);    // back on the search page, as after any result
        form()->tabWidget->setCurrentIndex(0); // the whole contents tree is the scope
        QWContainer* panel = form()->qdContainer->panels().value(0);
        if (!panel)
            return nullptr;
        QLineEdit* field = nullptr;
        if (kind == QLatin1String("text")) {
            panel->indexCombo()->setCurrentIndex(panel->comboKinds().indexOf(IndexKindsTable::Text));
            if (auto* w = qobject_cast<FullTextQW*>(panel->queryWidget()))
                field = w->form()->leInput;
        } else {
            panel->indexCombo()->setCurrentIndex(panel->comboKinds().indexOf(IndexKindsTable::Chains));
            if (auto* w = qobject_cast<ChainsQW*>(panel->queryWidget())) {
                while (w->form()->lwPersons->count() > 0)
                    delete w->form()->lwPersons->takeItem(0);
                field = w->form()->lePersonName;
            }
        }
        if (field) {
            field->setText(query);
            field->setFocus(Qt::OtherFocusReason);
        }
        return field;
    }

    // Return pressed in the field (shown: a panel's new form shows a turn of
    // the loop after it is made), its handler's time taken.
    void press(QLineEdit* field, int tries)
    {
        if (!field->isVisible() && tries < 200) {
            QTimer::singleShot(1, this, [this, field, tries]() { press(field, tries + 1); });
            return;
        }
        tabsBefore = form()->twTabs->count();
        pressedAt = now();
        measures()[phase == Repeat ? "repeat_pressed_clock_ms" : "pressed_clock_ms"] = clockMs();
        QElapsedTimer t;
        t.start();
        if (window->isActiveWindow())
            QTest::keyClick(field, Qt::Key_Return);
        else
            form()->qdContainer->searchButton()->click(); // no active window to take the key
        pressing = false;
        handlerMs = double(t.nsecsElapsed()) / 1e6;
        measures()[handlerKey] = handlerMs;
    }

    // Out of the tick, so the ticks go on in any loop the handler runs.
    void pressLater(const QString& failure, const char* key = "handler_ms")
    {
        pressing = true;
        handlerKey = QLatin1String(key);
        QTimer::singleShot(0, this, [this, failure]() {
            QLineEdit* field = type();
            if (!field)
                return fail(failure);
            press(field, 0);
        });
    }

    SearchResultView* newResult() const
    {
        if (form()->twTabs->count() <= tabsBefore)
            return nullptr;
        return qobject_cast<SearchResultView*>(form()->twTabs->currentWidget());
    }

    void fail(const QString& why)
    {
        measures()["failed"] = 1;
        std::fprintf(stderr, "  search child: %s\n", qPrintable(why));
        finish();
    }

    void finish()
    {
        // Out of this tick, so the ticks go on (a timer does not fire inside
        // its own slot) and answer the window's question on closing.
        closing = true;
        QTimer::singleShot(0, window, &QWidget::close);
    }

    void tick()
    {
        const double t = now();
        const double gap = t - last;
        last = t;
        sampler.lastTick = monotonicMs();
        sampler.on = phase == Activating || phase == FirstSearch || phase == Jobs;
        // A box or a pick list on the way: this query is not one the measure
        // can take (or the start failed); said, closed, and the run fails.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (closing && box) {
                // "Leave without saving the results?": yes, as the reader who closes the window.
                for (QAbstractButton* b : box->buttons())
                    if (b->text().startsWith(QStringLiteral("نعم")))
                        return b->click();
            }
            std::fprintf(stderr, "  search child: \"%s\" asked \"%s\"; closed\n", qPrintable(dialog->windowTitle()),
                         box ? qPrintable(box->text()) : "");
            measures()["failed"] = 1;
            dialog->reject();
            if (!pressing)
                finish();
            return;
        }
        if (pressing || closing)
            return;
        switch (phase) {
        case Activating:
            if (gap > stallMs)
                stallMs = gap, stallAt = t;
            if (window->isActiveWindow() || t > 5000) {
                measures()["active_ms"] = t;
                std::fprintf(stderr, "  search child: window %s at %.0f ms\n",
                             window->isActiveWindow() ? "active" : "still inactive", t);
                measures()["return_key"] = window->isActiveWindow() ? 1 : 0;
                phase = FirstSearch;
                pressLater(QStringLiteral("no query field in the first panel"));
            }
            return;
        case FirstSearch: {
            SearchResultView* view = newResult();
            if (!view) {
                if (gap > stallMs)
                    stallMs = gap, stallAt = t;
                if (!window->statusBar()->currentMessage().isEmpty())
                    waited = true;
                auto* bar = window->findChild<QProgressBar*>(QStringLiteral("fullTextProgress"));
                if (bar && bar->isVisible()) {
                    progressShown = true;
                    if (!grabbed && !screens.isEmpty() && t - pressedAt > 700) {
                        grabbed = true;
                        QDir().mkpath(screens);
                        // The picture takes the window's thread itself: its time is left out of the stalls.
                        measures()["grab_from_clock_ms"] = clockMs();
                        window->grab().save(screens + QStringLiteral("/bench-first-search-waits-%1.png").arg(kind));
                        measures()["grab_to_clock_ms"] = clockMs();
                    }
                }
                if (t - pressedAt > 10 * 60 * 1000)
                    return fail(QStringLiteral("no results within 10 minutes"));
                return;
            }
            // The gap that ended here ran the query and made the result tab.
            queryGapMs = gap;
            resultsAt = t;
            firstRows = rowsOf(view->result);
            phase = AfterResults;
            return;
        }
        case AfterResults:
            // One more turn: the result tab has painted.
            measures()["shown_clock_ms"] = clockMs();
            measures()["results_ms"] = t - pressedAt;
            measures()["query_gap_ms"] = qMax(queryGapMs, gap);
            measures()["stall_ms"] = stallMs; // besides the query's own gap
            measures()["stall_at_ms"] = stallAt;
            measures()["waited"] = waited ? 1 : 0;
            measures()["progress_shown"] = progressShown ? 1 : 0;
            measures()["rows"] = firstRows.isEmpty() ? 0 : firstRows.first().size();
            phase = Jobs;
            return;
        case Jobs: {
            if (gap > jobsStallMs)
                jobsStallMs = gap, jobsStallAt = t;
            auto* app = qobject_cast<HadithApplication*>(QCoreApplication::instance());
            if (!app || app->backgroundJobCount() > 0)
                return;
            const Ref<EntityProcessor> text = app->getEntityProcessor(QStringLiteral("text"));
            if (!text.isNull() && !text->readyToSearch()) {
                // A run without a search still loads what a first search would.
                app->preloadFullText();
                return;
            }
            measures()["jobs_done_ms"] = t;
            measures()["jobs_stall_ms"] = jobsStallMs;
            measures()["jobs_stall_at_ms"] = jobsStallAt;
            if (kind == QLatin1String("none"))
                return finish();
            phase = Repeat;
            pressLater(QStringLiteral("no query field for the repeat"), "repeat_handler_ms");
            return;
        }
        case Repeat: {
            SearchResultView* view = newResult();
            if (!view) {
                if (t - pressedAt > 10 * 60 * 1000)
                    return fail(QStringLiteral("no results for the repeat"));
                return;
            }
            if (!repeatShown) {
                // One more turn, as for the first: the tab has painted.
                repeatShown = true;
                measures()["repeat_results_ms"] = t - pressedAt;
                measures()["same_rows"] = rowsOf(view->result) == firstRows ? 1 : 0;
                return;
            }
            measures()["repeat_shown_clock_ms"] = clockMs();
            return finish();
        }
        }
    }

    MainView* window;
    QString kind, query, screens, handlerKey;
    QTimer ticker;
    QElapsedTimer clock;
    Phase phase = Activating;
    double last = 0, pressedAt = 0, handlerMs = 0, resultsAt = 0, queryGapMs = 0;
    double stallMs = 0, stallAt = 0, jobsStallMs = 0, jobsStallAt = 0;
    int tabsBefore = 0;
    bool waited = false, progressShown = false, grabbed = false, pressing = false, closing = false, repeatShown = false;
    QVector<QVector<int>> firstRows;
};

class Windows : public ViewerWindows {
public:
    Windows(const QString& kind, const QString& query, const QString& screens)
        : kind(kind), query(query), screens(screens)
    {
    }
    QWidget* createSplashScreen() override { return new SplashScreen(nullptr, false); }
    QDialog* createInvitationDialog() override { return new GotoTEMVODlg(false, nullptr); }
    bool dontShowAgain(QDialog*) override { return true; }
    QWidget* createMainWindow() override
    {
        auto* window = new MainView(nullptr, Qt::WindowFlags());
        new Probe(window, kind, query, screens);
        return window;
    }

private:
    QString kind, query, screens;
};

} // namespace

int runFirstSearchOnce(int argc, char** argv, const QString& home, const QString& resultFile, const QString& kind,
                       const QString& query, const QString& screens)
{
    filemodes::useOrdinaryModes();
    qputenv("HOME", home.toLocal8Bit());
    QDir().mkpath(home);
    {
        QFile prefs(home + QStringLiteral("/.KVO-ZVN-2"));
        if (!prefs.exists() && prefs.open(QIODevice::WriteOnly))
            prefs.write("SiteNotifyState=1\n"); // no invitation between the start and the window
    }
    // This process stands in for the controller: its key beside the program,
    // its segment held while the viewer runs.
    const QString key = QStringLiteral("ZVN-MSG-bench-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    const QString folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    QFile keyFile(folder + QStringLiteral("/zvnc-k"));
    if (!keyFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || keyFile.write(key.toLatin1() + "\n") <= 0)
        return 4;
    keyFile.close();
    QSharedMemory controller(segmentKey(key));
    if (!createSegment(controller, 1, QSharedMemory::ReadWrite))
        return 4;

    Windows windows(kind, query, screens);
    startSampler();
    const int code = viewerMain(argc, argv, windows);
    printSamples();

    return writeMeasureLines(resultFile, measures(), code == 0 && !measures().count("failed"));
}

/*
 * Sets up one initialized application and a query widget host over it before the first test, and
 * offers helpers that drive pick lists and run searches against them. The global environment owns
 * both objects, and app() and appHost() hand out plain pointers that are valid from the end of
 * SetUp until TearDown. A typical test fills a QueryWidget, turns it into a term map with termOf()
 * and passes that to textsOf() or hitsOf(). Pick list choices must be arranged with
 * pickOnNextList() before the call that opens the list.
 */
#include "tests/testutil/controllersegment.h"
#include "tests/testutil/panelsapp.h"
#include "platform/sharedsegment.h"
#include "tests/testutil/testdata.h"

#include "app/hadithapplication_init.h"
#include "core/log.h"
#include "search/processors/entityprocessor.h"
#include "search/result/searchresult.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "storage/sql/sqlitedriver.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QLocale>
#include <QSharedMemory>
#include <QSqlDatabase>
#include <QSqlDriverCreator>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace panels {
namespace {

using testutil::programFile;

// Stops at the first file that cannot be copied. An existing target counts as a failure, because
// QFile::copy does not overwrite; SetUp clears the data folder beforehand.
bool copyTree(const QString& from, const QString& to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

// The assertion needs a void function and leaves just this one, so a failed open is recorded on
// the running test while the caller goes on.
void writeFile(const char* name, const QByteArray& bytes)
{
    QFile f(programFile(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Qt holds on to argc and argv after construction, so these live in the environment, declared
// ahead of the application and therefore destroyed after it.
struct Args {
    int argc = 1;
    char name[32] = "searchui_panels_tests";
    char* argv[2] = {name, nullptr};
};

class PanelsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        for (const char* name : {"ZVNI.log", "zvn-ver.xml", "zvnc-k", "settings.xml"})
            QFile::remove(programFile(QLatin1String(name)));
        QDir(programFile("data")).removeRecursively();
        // QFile::copy makes no folders, so data must exist before 6.bin goes in.
        ASSERT_TRUE(QDir().mkpath(programFile("data")));
        const QString sample = testutil::sampleData();
        ASSERT_TRUE(QFile::copy(sample + QStringLiteral("/6.bin"), programFile("data/6.bin"))) << qPrintable(sample);
        ASSERT_TRUE(copyTree(sample + QStringLiteral("/collections"), programFile("data/collections")));
        writeFile("zvn-ver.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>2.0.0</version>\n");
        QString key;
        // The key is known only once the segment exists, and the key file has to be written before
        // initialize() runs.
        controller = testutil::makeControllerSegment(QStringLiteral("zvn-panels-test-"), &key);
        ASSERT_TRUE(controller);
        writeFile("zvnc-k", key.toUtf8() + "\n");
        setLogFileName(QStringLiteral("ZVNI.log"));

        // The renderer is not needed to search; every other step is real.
        LoadingStepHooks steps;
        steps.initZomelProcessor = [](HadithApplication&) { return true; };
        application = std::make_unique<HadithApplication>(args.argc, args.argv);
        application->setLoadingStepHooks(steps);
        zvn::sql::registerSqliteDriver();
        // Registers the driver class under its name only if Qt does not list that name yet, so an
        // existing registration is kept.
        if (!QSqlDatabase::drivers().contains(QLatin1String(zvn::sql::sqliteDriverName())))
            QSqlDatabase::registerSqlDriver(QLatin1String(zvn::sql::sqliteDriverName()),
                                            new QSqlDriverCreator<zvn::sql::QSQLiteDriver>);
        testutil::useArabicLocale();
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        bool ok = true;
        // The result and the flag are checked separately, so the failure message shows which of
        // them was false.
        ASSERT_TRUE(application->initialize(ok));
        ASSERT_TRUE(ok);
        host = std::make_unique<ApplicationQueryWidgetHost<HadithApplication>>(application.get());
    }

    // Goes from user to used: the closer's timer belongs to the application object, the host was
    // built on a raw pointer to it, and the segment is released last.
    void TearDown() override
    {
        testutil::disarmUiCloser();
        host.reset();
        application.reset();
        controller.reset();
    }

    Args args;
    std::unique_ptr<QSharedMemory> controller;
    std::unique_ptr<HadithApplication> application;
    std::unique_ptr<IQueryWidgetHost> host;
};

// Registered during static initialization, before main, so SetUp runs ahead of the first test.
// googletest owns and deletes the environment; this pointer is just for access.
PanelsEnvironment* environment =
    static_cast<PanelsEnvironment*>(::testing::AddGlobalTestEnvironment(new PanelsEnvironment));

} // namespace

// Null until SetUp has created the application and again after TearDown, so it is of no use in
// static initializers.
HadithApplication* app()
{
    return environment->application.get();
}

IQueryWidgetHost* appHost()
{
    return environment->host.get();
}

// 1 << 30 ms is about 12 days, so windows are not closed and the program is not ended by the
// closer; modal boxes go within roughly 10 ms.
void armFastCloser()
{
    testutil::UiCloserOptions o;
    o.intervalMs = 10;
    o.closeWindowsAfterMs = 1 << 30;
    o.quitAfterMs = 1 << 30;
    testutil::armUiCloser(o);
}

// seen is captured as a pointer and must outlive the list; choose is copied. Pass a fresh
// PickSeen: rows are appended to offered, and the position found there is used as the model's row.
// With offered {A, B} and choose B, row 1 is selected and OK clicked.
void pickOnNextList(PickSeen* seen, const QString& choose)
{
    onNextPickList([seen, choose](ResolveDialog* d) {
        seen->shown = true;
        seen->title = d->windowTitle();
        seen->prompt = d->findChild<QLabel*>(QStringLiteral("lblTitle"))->text();
        auto* view = d->findChild<QTableView*>(QStringLiteral("listWidget"));
        for (int r = 0; r < view->model()->rowCount(); ++r)
            seen->offered << view->model()->index(r, 0).data().toString();
        const int row = seen->offered.indexOf(choose);
        // A text that was not offered cancels as well, so the modal list cannot stay open and
        // block the test.
        if (choose.isEmpty() || row < 0) {
            d->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
            return;
        }
        view->setCurrentIndex(view->model()->index(row, 0));
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
}

// fillParams() runs only after a successful resolve. If it fails, the test is marked as failed but
// the map is still returned as filled so far.
QMap<QString, QString> termOf(QueryWidget& w)
{
    QMap<QString, QString> term;
    if (!w.resolveParams())
        return term;
    EXPECT_TRUE(w.fillParams(term));
    return term;
}

QList<qint32> textsOf(const QMap<QString, QString>& term)
{
    QMap<QString, QString> first = term;
    // Overrides any connection type the widget put in the term, on a copy, since this term is
    // searched alone.
    first[QStringLiteral("_connectionType")] = QStringLiteral("none");
    Ref<SearchResult> result = app()->doSearch({first}, Ref<QueryResult>());
    QList<qint32> texts;
    if (result.isNull())
        return texts;
    for (int row = 0; row < result->rowCount(); ++row) {
        Ref<HitMarks> hit = result->getHitText(row);
        // A row without hit marks gives -1 instead of being skipped, so positions in the list
        // match the result's rows.
        texts << (hit.isNull() ? -1 : hit->textNumber);
    }
    return texts;
}

// Counts rows, including those listed as -1; a null result counts as 0.
int hitsOf(const QMap<QString, QString>& term)
{
    return textsOf(term).size();
}

// A log that cannot be opened reads as an empty string, the same as an empty log.
QString logText()
{
    QFile f(logFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace panels

/*
 * Starts one real HadithApplication on the first call of app() and hands the same object to later
 * calls. start() clears and refills the program's folder (data, version file, segment key file)
 * before it constructs the application, then sets driver, layout and font and runs initialize().
 * The load, SQL and box helpers work on that shared object; sqlInts and sqlCount read theApp
 * directly, so app() must have succeeded before they are called. EndApplication deletes the
 * application before it releases the controller segment.
 */
#include "tests/testutil/controllersegment.h"
#include "tests/testutil/panefixture.h"
#include "platform/sharedsegment.h"
#include "tests/testutil/testdata.h"

#include "app/hadithapplication.h"
#include "core/log.h"
#include "storage/sql/sqlitedriver.h"
#include "tests/testutil/uicloser.h"
#include "views/hadithview.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

#include <gtest/gtest.h>

namespace panetest {

namespace {

// Qt keeps a reference to argc and the argv pointers, so an Args must outlive the application
// built from it. argv[0] points into this object's own name, so a copy would still point at the
// original's buffer.
struct Args {
    int argc = 1;
    char name[32] = "views_pane_tests";
    char* argv[2] = {name, nullptr};
};

HadithApplication* theApp = nullptr;
std::unique_ptr<QSharedMemory> controller;
std::unique_ptr<QTemporaryDir> home;

// Lists files only and makes each one's parent folder, so empty folders are not carried over.
// QFile::copy refuses an existing target, hence start() removes the old data folder first.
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

bool writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(programFile(name));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool start()
{
    const QString sample = testutil::sampleData();
    // sampleData() returns a path even when its copy failed, so the database file itself is what
    // proves there is data.
    if (sample.isEmpty() || !QFile::exists(sample + QStringLiteral("/6.bin")))
        return false;
    home.reset(new QTemporaryDir);
    qputenv("HOME", home->path().toLocal8Bit());
    for (const char* name : {"ZVNI.log", "zvn-ver.xml", "zvnc-k", "settings.xml", "zvn.pref"})
        QFile::remove(programFile(QLatin1String(name)));
    QDir(programFile("data")).removeRecursively();
    if (!copyTree(sample, programFile("data")))
        return false;
    if (!writeFile("zvn-ver.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>2.0.0</version>\n"))
        return false;
    QString key;
    // The segment stays held in controller while the application lives; its key reaches the
    // program through zvnc-k.
    controller = testutil::makeControllerSegment(QStringLiteral("zvn-pane-test-"), &key);
    if (!controller || !writeFile("zvnc-k", key.toUtf8() + "\n"))
        return false;
    setLogFileName(QStringLiteral("ZVNI.log"));
    testutil::useArabicLocale();
    static Args args;
    theApp = new HadithApplication(args.argc, args.argv);
    zvn::sql::registerSqliteDriver();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The font database needs a constructed application object. With no Arabic family value(0) is
    // an empty string, and the default font then stays.
    const QStringList arabicFamilies = QFontDatabase().families(QFontDatabase::Arabic);
    QString family = arabicFamilies.contains(QStringLiteral("DejaVu Sans")) ? QStringLiteral("DejaVu Sans")
                                                                            : arabicFamilies.value(0);
    if (!family.isEmpty())
        QApplication::setFont(QFont(family, 10));
    bool ok = true;
    // initialize() reports through both its result and the flag; either one being false counts as
    // a failed start.
    return theApp->initialize(ok) && ok;
}

} // namespace

QString programFile(const QString& name)
{
    return testutil::programFile(name);
}

// Ends the shared application after the last test, so its single-instance
// segment goes with it instead of staying behind under this run's name.
class EndApplication : public ::testing::Environment {
public:
    void TearDown() override
    {
        delete theApp;
        theApp = nullptr;
        controller.reset();
    }
};

// tried is kept apart from ready so that a failed start is not repeated by the next test. The
// environment is registered before start(), so an application whose initialize() failed is deleted
// too.
HadithApplication* app()
{
    static bool tried = false;
    static bool ready = false;
    if (!tried) {
        tried = true;
        ::testing::AddGlobalTestEnvironment(new EndApplication);
        ready = start();
    }
    return ready ? theApp : nullptr;
}

bool load(HadithView* pane, int timeoutMs)
{
    // The spy is connected before the load starts: a signal sent during startInitialization() is
    // already counted, and waiting for another would run into the timeout.
    QSignalSpy finished(pane, &HadithView::initializationFinished);
    pane->startInitialization();
    if (finished.isEmpty() && !finished.wait(timeoutMs))
        return false;
    return true;
}

// A query that fails and one that yields no row both give -1, while a count of nothing gives 0.
int sqlCount(const QString& sql)
{
    const QList<int> v = sqlInts(sql);
    return v.isEmpty() ? -1 : v.first();
}

QList<int> sqlInts(const QString& sql)
{
    QList<int> out;
    QSqlQuery q(theApp->getDatabase());
    if (!q.exec(sql))
        return out;
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// Both limits are about 27 hours, so in practice only modal boxes are closed and the windows under
// test stay open.
void expectBoxes()
{
    testutil::UiCloserOptions options;
    options.closeWindowsAfterMs = 100000000;
    options.quitAfterMs = 100000000;
    testutil::armUiCloser(options);
}

// A closed dialog that is not a QMessageBox adds an empty string, so the list keeps one entry for
// each closed box.
QStringList closedBoxTexts()
{
    QStringList out;
    for (const testutil::ClosedBox& b : testutil::closedBoxes())
        out << b.text;
    return out;
}

} // namespace panetest

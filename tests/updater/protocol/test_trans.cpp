// The protocol client against a scripted "/update.aspx": request forms, reply
// checks, the list, a package download with resume and cancel, error reports.
#include "protoutil.h"

#include "updater/download/safefile.h"
#include "updater/protocol/trans.h"
#include "updateserver.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One package served in chunks of at most 1 MiB, with its chunk table.
struct PackageScript {
    QByteArray name = "pkg-1.2.4.rxz";
    QByteArray bytes;
    // Lets the description announce a size that differs from the bytes served.
    qint64 announcedSize = -1;                                        // -1: the real size
    // Affects the table only. The length of a served chunk comes from the client's request.
    int tableChunk = TransChunkSize;                                  // chunk length of the table
    QList<qint32> chunkOffsets;                                       // offsets asked for, in order
    // Called with the offset and the zero-based number of the request. A null array means the
    // normal reply, so an override can step in for some calls and leave the others alone.
    std::function<QByteArray(qint32 offset, int call)> chunkOverride; // whole reply; empty: normal
    std::function<void(int call)> onChunk;

    // Builds one journal record for each tableChunk bytes, numbered from 0. The last one may cover
    // less: 4000 bytes at 1000 give four records, 4500 would give five. An empty package has an
    // empty table.
    QByteArray table() const
    {
        QByteArray t;
        for (int i = 0, at = 0; at < bytes.size(); ++i, at += tableChunk)
            t += SafeFile::journalRecord(i, bytes.mid(at, tableChunk));
        return t;
    }
};

class TransTest : public ::testing::Test {
protected:
    // Points the client at the local server and installs answer() as its handler. No folders are
    // made here, since the Trans constructor creates the download and temp folders.
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(dir.isValid());
        log.reset(new LogFile(dir.filePath("ZVNU.log")));
        ASSERT_TRUE(server.listen());
        settings = Ref<UpdateSettings>(new UpdateSettings);
        settings->appDir = dir.filePath("app");
        settings->downloadsDir = "downloads";
        settings->tempDir = "temp";
        settings->softwareID = "net.example.zvn.encyclopedia";
        settings->version = Version(1, 2, 3);
        settings->updateUrl = server.baseAddress() + "/update.aspx";
        progress = new OperationProgress;
        // Gathers the lines meant for the progress window in one string, so tests can check what
        // the user is told.
        QObject::connect(progress.data(), &OperationProgress::descAdded, [this](const QString& t) { window += t; });
        server.setHandler("/update.aspx", [this](const UpdateServer::Request& r) { return answer(r); });
    }
    // The QPointer turns null if the object was already destroyed, and deleting null does nothing.
    void TearDown() override { delete progress.data(); }

    // Plays the server's part. The first text field names the command, then the body is read again
    // with the number of fields that command carries. Each request is kept for the tests to
    // inspect, and the last one of a kind replaces the one before.
    UpdateServer::Response answer(const UpdateServer::Request& r)
    {
        UpdateServer::Response response;
        const RequestFields head = readRequest(r.body, 1, 0);
        const QString command = head.texts.value(0);
        commands << command;
        if (command == "command=AvailList") {
            listRequest = readRequest(r.body, 3, 0);
            response.body = listReply;
        } else if (command == "command=UpdateFile") {
            fileRequest = readRequest(r.body, 3, 0);
            const qint64 size = package.announcedSize >= 0 ? package.announcedSize : package.bytes.size();
            // A test that sets descriptionReply takes over the whole reply. Otherwise it is put
            // together from the package: status, name and size, then the chunk table in an md5
            // frame.
            response.body = descriptionReply.isNull() ? reply::status() + reply::description(package.name, size)
                                                            + reply::md5Frame(package.table())
                                                      : descriptionReply;
        } else if (command == "command=GetUpdatePackage") {
            const RequestFields f = readRequest(r.body, 3, 2);
            chunkRequest = f;
            // The two numbers of a chunk request are the offset and the length wanted. Near the
            // end of the package mid() returns just the bytes that are left.
            const qint32 at = f.numbers.value(0);
            // Taken before the offset is added to the list, so the first request is call 0.
            const int call = package.chunkOffsets.size();
            package.chunkOffsets << at;
            if (package.onChunk)
                package.onChunk(call);
            // The override runs twice for a request it answers, so it must give the same result
            // for the same arguments and not count its own calls.
            if (package.chunkOverride && !package.chunkOverride(at, call).isNull())
                response.body = package.chunkOverride(at, call);
            else
                response.body = reply::status() + reply::md5Frame(package.bytes.mid(at, f.numbers.value(1)));
        } else if (command == "command=ErrReport") {
            // The last argument asks for the bytes after the text fields as well, which is where
            // the report travels.
            reportRequest = readRequest(r.body, 3, 0, true);
            response.body = reportReply;
        }
        return response;
    }

    QString packagePath() const { return settings->appDir + "/downloads/" + QString::fromUtf8(package.name); }

    // The default version is one step above the installed 1.2.3.
    Ref<Update> newUpdate(const Version& v = Version(1, 2, 4))
    {
        Ref<Update> u(new Update);
        u->version = v;
        u->settings = settings;
        return u;
    }

    // Runs one package exchange; true for success.
    bool download(Trans& trans, Ref<Update> update, Result* outcome = nullptr)
    {
        // Both outcomes count as an ending, and just the success signal sets ok. The caller gets
        // the Result of whichever signal came last.
        int ended = 0;
        bool ok = false;
        Result got;
        QObject::connect(&trans, &Trans::updateFileDownloadSuccess, [&](Result r) {
            ++ended;
            ok = true;
            got = r;
        });
        QObject::connect(&trans, &Trans::updateFileDownloadFailed, [&](Result r) {
            ++ended;
            got = r;
        });
        EXPECT_TRUE(trans.requestUpdateFile(update, progress));
        EXPECT_TRUE(waitFor([&] { return ended > 0; }, 20000));
        // The condition is never true, so this runs for the full 50 ms and gives a wrong second
        // signal time to arrive before the count is checked.
        waitFor([] { return false; }, 50); // no second ending signal
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(trans.isBusy());
        if (outcome)
            *outcome = got;
        // The connected lambdas refer to locals of this call. Without the disconnect, a later
        // signal from the same Trans would reach variables that no longer exist.
        trans.disconnect();
        return ok;
    }

    // The i / 251 term shifts the pattern as it goes, so a chunk written at the wrong offset
    // shows: byte 0 is 0x00 and byte 1048576 is 0x51. The bytes do not depend on size, so a
    // shorter result is a prefix of a longer one.
    static QByteArray patterned(int size)
    {
        QByteArray b(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            b[i] = char((i * 7 + i / 251) & 0xff);
        return b;
    }

    QTemporaryDir dir;
    std::unique_ptr<LogFile> log;
    UpdateServer server;
    Ref<UpdateSettings> settings;
    QPointer<OperationProgress> progress;
    QString window;
    // The commands in the order they reached answer(). Tests that install their own handler do not
    // fill it.
    QStringList commands;
    RequestFields listRequest, fileRequest, chunkRequest, reportRequest;
    QByteArray listReply;
    // While this is null, answer() builds the description from the package.
    QByteArray descriptionReply;
    QByteArray reportReply = reply::status();
    PackageScript package;
};

// The status is a four-byte little-endian word: 34 12 00 00 reads as 0x1234, an error, and 21 43
// 00 00 as 0x4321, which means success. Three bytes are too few to be a status.
TEST(TransReplyForms, StatusWord)
{
    ensureApplication();
    QTemporaryDir dir;
    LogFile log(dir.filePath("log"));
    struct Case {
        QByteArray body;
        bool error;
        const char* message;
        const char* logged;
    };
    const Case cases[] = {
        {QByteArray::fromHex("214300"), true, "Server response unrecognized.", "Server response unrecognized."},
        {QByteArray::fromHex("34120000"), true, "Server side error.", "server response not error and not ok: 0x1234"},
        {QByteArray::fromHex("21430000ff"), false, "", nullptr},
    };
    for (const Case& c : cases) {
        QBuffer buffer;
        buffer.setData(c.body);
        buffer.open(QIODevice::ReadOnly);
        const Result r = Trans::readReplyStatus(&buffer);
        EXPECT_EQ(r.isError, c.error) << c.body.toHex().constData();
        EXPECT_EQ(r.message, QString(c.message));
        if (c.logged) {
            EXPECT_TRUE(log.text().contains(c.logged)) << c.logged;
        }
        // The byte after the word in the last case must stay unread, because the rest of the reply
        // is parsed from that position.
        EXPECT_EQ(buffer.pos(), qMin(4, c.body.size())); // the word only
    }
}

// A frame carries the digest's length, the digest and the data. An MD5 digest has 16 bytes, so
// lengths of 15 and 17 are both refused, and 12 bytes of frame cannot hold a whole digest. An
// empty payload is valid.
TEST(TransReplyForms, Md5Frame)
{
    const QByteArray data = "chunk bytes";
    QByteArray wrongLength15 = reply::md5Frame(data);
    wrongLength15[0] = 15;
    QByteArray wrongLength17 = reply::md5Frame(data);
    wrongLength17[0] = 17;
    QByteArray tampered = reply::md5Frame(data);
    tampered[tampered.size() - 1] = 'X';
    struct Case {
        QByteArray body;
        const char* message;
        QByteArray data;
    };
    const Case cases[] = {
        {reply::md5Frame(data), "", data},
        {reply::md5Frame(QByteArray()), "", QByteArray()},
        {wrongLength15, "transErr::Error reading chunk md5", QByteArray()},
        {wrongLength17, "transErr::Error reading chunk md5", QByteArray()},
        {reply::md5Frame(data).left(12), "transErr::Error reading chunk md5", QByteArray()},
        {tampered, "md5 check failed; transmission error", QByteArray()},
    };
    for (const Case& c : cases) {
        QBuffer buffer;
        buffer.setData(c.body);
        buffer.open(QIODevice::ReadOnly);
        // Starts with old content to show that a failed read leaves the output empty, so a caller
        // cannot take earlier data for the new chunk.
        QByteArray out = "stale";
        const Result r = Trans::readMd5Frame(&buffer, out);
        EXPECT_EQ(r.isError, QString(c.message) != "") << c.message;
        EXPECT_EQ(r.message, QString(c.message));
        EXPECT_EQ(out, c.data);
    }
}

// An empty list is a success with no updates, while a wrong root element or broken XML is an
// error. Elements with other names, such as the note, are skipped.
TEST(TransReplyForms, AvailableList)
{
    Ref<UpdateSettings> settings(new UpdateSettings);
    struct Case {
        QString xml;
        bool error;
        QList<Version> versions;
    };
    const Case cases[] = {
        {"<update-list/>", false, {}},
        {"<update-list><update version='1.2.4'/><note version='9.9.9'/><update version='2.0.0'/></update-list>",
         false,
         {Version(1, 2, 4), Version(2, 0, 0)}},
        {"<update-list><update version='1.2.3.4'/><update version='1..2.5'/></update-list>",
         false,
         {Version(1, 2, 3), Version(1, 2, 5)}},
        {"<list><update version='1.2.4'/></list>", true, {}},
        {"<update-list><update", true, {}},
    };
    for (const Case& c : cases) {
        const Ref<AvailableUpdates> list = parseAvailableUpdates(reply::listString(c.xml), settings);
        EXPECT_EQ(list->result.isError, c.error) << c.xml.toStdString();
        if (c.error) {
            EXPECT_EQ(list->result.message, QString("error parsing available list"));
        }
        // Must stop the test on a mismatch, since the loop below uses the expected count to index
        // the parsed list.
        ASSERT_EQ(list->updates.size(), c.versions.size()) << c.xml.toStdString();
        for (int i = 0; i < c.versions.size(); ++i) {
            EXPECT_EQ(list->updates[i]->version, c.versions[i]);
            // The updates refer to the same settings object that was passed in, not to one with
            // equal values.
            EXPECT_TRUE(list->updates[i]->settings == settings);
            EXPECT_FALSE(list->updates[i]->downloaded);
        }
    }
    // A string cut short of its byte count reads as nothing at all.
    const QByteArray cut = reply::listString("<update-list/>").left(8);
    EXPECT_TRUE(parseAvailableUpdates(cut, settings)->result.isError);
}

// Covers the request's fields, the parsed reply and the busy rule: while one exchange is running,
// a second list request and a package request are both turned down.
TEST_F(TransTest, ListSuccessSendsTheInstalledVersion)
{
    listReply =
        reply::status() + reply::md5Frame(reply::listString("<update-list><update version='1.2.4'/></update-list>"));
    Trans trans(settings);
    // The folders exist as soon as the client is constructed, before any request is made.
    EXPECT_TRUE(QDir(settings->appDir + "/downloads").exists());
    EXPECT_TRUE(QDir(settings->appDir + "/temp").exists());
    Ref<AvailableUpdates> got;
    int failed = 0;
    QObject::connect(&trans, &Trans::availableUpdatesDownloadSuccess, [&](Ref<AvailableUpdates> l) { got = l; });
    QObject::connect(&trans, &Trans::availableUpdatesDownloadFailed, [&] { ++failed; });
    ASSERT_TRUE(trans.requestAvailableUpdates(progress));
    EXPECT_FALSE(trans.requestAvailableUpdates(progress));
    EXPECT_FALSE(trans.requestUpdateFile(newUpdate(), progress));
    // A failure ends the wait too, so a broken exchange is reported at once instead of by timeout.
    ASSERT_TRUE(waitFor([&] { return !got.isNull() || failed; }));
    EXPECT_EQ(failed, 0);
    ASSERT_EQ(got->updates.size(), 1);
    EXPECT_EQ(got->updates[0]->version, Version(1, 2, 4));
    EXPECT_EQ(listRequest.texts,
              (QStringList{"command=AvailList", "softwareID=net.example.zvn.encyclopedia", "currentVersion=1.2.3"}));
    EXPECT_EQ(commands.size(), 1); // the refused calls sent nothing
    EXPECT_TRUE(window.contains("تم"));
    EXPECT_FALSE(trans.isBusy());
}

// Each case breaks the exchange one stage later than the last: the HTTP status, the status word,
// the md5 frame and finally the XML. The message and the line in the window depend on the stage.
TEST_F(TransTest, ListFailures)
{
    struct Case {
        QByteArray body;
        int status;
        const char* message;
        const char* windowLine;
    };
    const Case cases[] = {
        {QByteArray(), 500, "connection error", "فشلت عملية تحميل التحديثات المتوفرة نتيجة خطأ فى الاتصال !"},
        {reply::status(0x1234), 200, "Server side error.",
         "فشلت عملية تحميل التحديثات المتوفرة نتيجة خطأ فى استجابة الخادم!"},
        {reply::status() + reply::md5Frame("x").left(10), 200, "transErr::Error reading chunk md5",
         "قائمة التحديثات غير صالحة"},
        {reply::status() + reply::md5Frame(reply::listString("<other/>")), 200, "error parsing available list",
         "قائمة التحديثات غير صالحة\r\n"},
    };
    for (const Case& c : cases) {
        // Replaces answer() for the rest of this test. The lambda refers to the current case, so
        // it is installed again in each round.
        server.setHandler("/update.aspx", [&](const UpdateServer::Request&) {
            UpdateServer::Response r;
            r.status = c.status;
            r.body = c.body;
            return r;
        });
        // Emptied in each round, because an earlier case's line could otherwise satisfy the check
        // for this one.
        window.clear();
        Trans trans(settings);
        int failed = 0, succeeded = 0;
        QObject::connect(&trans, &Trans::availableUpdatesDownloadSuccess, [&] { ++succeeded; });
        QObject::connect(&trans, &Trans::availableUpdatesDownloadFailed, [&] { ++failed; });
        ASSERT_TRUE(trans.requestAvailableUpdates(progress));
        ASSERT_TRUE(waitFor([&] { return failed + succeeded > 0; })) << c.message;
        EXPECT_EQ(failed, 1) << c.message;
        EXPECT_EQ(trans.lastAvailableUpdates()->result.message, QString(c.message));
        EXPECT_TRUE(trans.lastAvailableUpdates()->updates.isEmpty());
        EXPECT_TRUE(window.contains(QString::fromUtf8(c.windowLine))) << c.message;
        EXPECT_FALSE(trans.isBusy());
    }
}

// Two full chunks and 300000 bytes more make three requests, at offsets 0, one chunk and two
// chunks.
TEST_F(TransTest, PackageDownloadsInChunks)
{
    package.bytes = patterned(2 * TransChunkSize + 300000);
    Trans trans(settings);
    Ref<Update> update = newUpdate();
    // Starts as an error, so the check below passes only if the success signal delivered a Result
    // of its own.
    Result outcome(true, 0, "unset");
    ASSERT_TRUE(download(trans, update, &outcome));
    EXPECT_FALSE(outcome.isError);
    EXPECT_EQ(fileRequest.texts,
              (QStringList{"command=UpdateFile", "softwareID=net.example.zvn.encyclopedia", "version=1.2.4"}));
    EXPECT_EQ(chunkRequest.texts.value(0), QString("command=GetUpdatePackage"));
    EXPECT_EQ(chunkRequest.texts.value(2), QString("version=1.2.4"));
    // This is the last request, for the final 300000 bytes: the client still asks for a full chunk
    // and accepts the shorter answer.
    EXPECT_EQ(chunkRequest.numbers.value(1), TransChunkSize);
    EXPECT_EQ(package.chunkOffsets, (QList<qint32>{0, TransChunkSize, 2 * TransChunkSize}));
    EXPECT_EQ(fileBytes(packagePath()), package.bytes);
    EXPECT_EQ(update->packageFileName, QString::fromUtf8(package.name));
    // The table from the description is stored in the update, so the package can be checked again
    // later without the server.
    EXPECT_EQ(update->chunkTable, package.table());
    // The return value is the number of bytes the table proves, so equality with the size means
    // that the whole file is good.
    EXPECT_EQ(SafeFile::verifyWithTable(packagePath(), update->chunkTable), package.bytes.size());
    EXPECT_TRUE(window.endsWith("تم.\r\n"));
}

// A chunk left by an earlier run is checked and kept, and the download goes on behind it.
TEST_F(TransTest, ResumeFromHeldChunksAndCompletePackages)
{
    package.bytes = patterned(TransChunkSize + 5000);
    {
        SafeFile held(packagePath());
        // No Trans exists yet to create the folder, and the file cannot be created without it.
        QDir().mkpath(settings->appDir + "/downloads");
        ASSERT_TRUE(held.open());
        // The held part is exactly one full chunk, so the next offset to ask for is
        // TransChunkSize.
        ASSERT_TRUE(held.appendChunk(package.bytes.left(TransChunkSize)));
        held.close();
    }
    Trans trans(settings);
    ASSERT_TRUE(download(trans, newUpdate()));
    EXPECT_EQ(package.chunkOffsets, (QList<qint32>{TransChunkSize}));
    EXPECT_EQ(fileBytes(packagePath()), package.bytes);

    // Whole and proven on disk: no chunk is asked for.
    package.chunkOffsets.clear();
    Trans again(settings);
    ASSERT_TRUE(download(again, newUpdate()));
    EXPECT_TRUE(package.chunkOffsets.isEmpty());
    // This ending has no full stop, unlike the one after a real download, so it tells the two
    // paths apart.
    EXPECT_TRUE(window.endsWith("تم\r\n"));
}

// A package of size 0 succeeds without a single chunk request. A held file longer than the
// announced package is not trimmed and reused but fetched again from the start.
TEST_F(TransTest, ZeroSizeAndOversizedHeldFile)
{
    package.bytes.clear();
    Trans trans(settings);
    ASSERT_TRUE(download(trans, newUpdate()));
    EXPECT_TRUE(package.chunkOffsets.isEmpty());

    // The file holds more than the server's package: start over at 0.
    package.bytes = patterned(4000);
    package.tableChunk = 1000;
    {
        SafeFile held(packagePath());
        ASSERT_TRUE(held.open());
        // The first 4000 of these 6000 bytes equal the package, so the request at offset 0 shows
        // that even a matching beginning is not kept when the file is too long.
        ASSERT_TRUE(held.appendChunk(patterned(6000)));
        held.close();
    }
    Trans second(settings);
    ASSERT_TRUE(download(second, newUpdate()));
    EXPECT_EQ(package.chunkOffsets, (QList<qint32>{0}));
    EXPECT_EQ(fileBytes(packagePath()), package.bytes);
}

// The description is checked before any chunk is requested. Names with a slash, a backslash or
// "..", an empty name, a damaged table frame and an impossible size all end with the same message.
TEST_F(TransTest, UnusableDescriptions)
{
    struct Case {
        QByteArray name;
        qint64 size;
        bool brokenFrame;
    };
    // The size 1 << 33 is 8589934592, more than the 32-bit offsets of a chunk request can reach.
    const Case cases[] = {
        {"../x", 10, false}, {"a/b", 10, false},   {"a\\b", 10, false},   {"..", 10, false},
        {"", 10, false},     {"ok.rxz", 10, true}, {"ok.rxz", -5, false}, {"ok.rxz", qint64(1) << 33, false},
    };
    for (const Case& c : cases) {
        QByteArray frame = reply::md5Frame(SafeFile::journalRecord(0, "0123456789"));
        if (c.brokenFrame)
            frame[5] = char(frame[5] ^ 1);
        descriptionReply = reply::status() + reply::description(c.name, c.size) + frame;
        Trans trans(settings);
        Result outcome;
        EXPECT_FALSE(download(trans, newUpdate(), &outcome)) << c.name.constData();
        EXPECT_EQ(outcome.message, QString("Error reading server response.")) << c.name.constData();
        EXPECT_TRUE(package.chunkOffsets.isEmpty());
    }
    // From app/downloads the name "../x" would lead to app/x, so this is where a file would turn
    // up if the name were used.
    EXPECT_FALSE(QFile::exists(dir.filePath("app/x")));
}

// A failed status is shown as a connection problem, and a damaged or overlong chunk as bad data.
// The overlong one has a correct md5, so it is the size check that refuses it: 3001 bytes against
// an announced 3000.
TEST_F(TransTest, ChunkFailures)
{
    package.bytes = patterned(3000);
    struct Case {
        QByteArray body;
        const char* message;
        const char* line;
    };
    const Case cases[] = {
        {reply::status(7), "Server side error.", "فشلت عملية التحميل لخطأ فى الاتصال بالخادم"},
        {reply::status() + reply::md5Frame("abc").left(8), "transErr::Error reading chunk md5",
         "فشلت عملية التحميل نتيجة خطأ فى البيانات المحملة من الخادم."},
        // More than the package holds would never meet its size.
        {reply::status() + reply::md5Frame(patterned(3001)), "chunk runs past the package size",
         "فشلت عملية التحميل نتيجة خطأ فى البيانات المحملة من الخادم."},
    };
    for (const Case& c : cases) {
        package.chunkOverride = [&](qint32, int) { return c.body; };
        // Cleared in each round, as the last two cases expect the same line.
        window.clear();
        Trans trans(settings);
        Result outcome;
        EXPECT_FALSE(download(trans, newUpdate(), &outcome)) << c.message;
        EXPECT_EQ(outcome.message, QString(c.message));
        EXPECT_TRUE(window.contains(QString::fromUtf8(c.line))) << c.message;
    }
}

// An empty chunk is a valid frame but moves nothing forward, so the client repeats offset 0
// instead of failing or taking the package for complete.
TEST_F(TransTest, EmptyChunkAsksForTheSameOffsetAgain)
{
    package.bytes = patterned(5000);
    package.chunkOverride = [](qint32, int call) {
        // The null array from the second call on lets answer() send the real bytes, which ends the
        // repetition.
        return call == 0 ? reply::status() + reply::md5Frame(QByteArray()) : QByteArray();
    };
    Trans trans(settings);
    ASSERT_TRUE(download(trans, newUpdate()));
    EXPECT_EQ(package.chunkOffsets, (QList<qint32>{0, 0}));
    EXPECT_EQ(fileBytes(packagePath()), package.bytes);
}

// The package is ten bytes longer than one chunk, so a second request would be due when the cancel
// arrives. The chunk already written stays in the file and its journal still proves it, ready for
// a later resume.
TEST_F(TransTest, CancelBetweenChunksKeepsTheHeldPart)
{
    package.bytes = patterned(TransChunkSize + 10);
    // The progress report that follows a finished chunk is the last moment
    // before the next request.
    const QString held = QStringLiteral("%L1").arg(1024.0, 0, 'f', 0);
    QObject::connect(progress.data(), &OperationProgress::progressUpdate, [&](qint32, const QString& text) {
        if (text.startsWith(held))
            progress->requestCancel();
    });
    Trans trans(settings);
    Result outcome;
    EXPECT_FALSE(download(trans, newUpdate(), &outcome));
    // Cancelling between chunks has its own message. Cancelling during a chunk is reported as a
    // connection error instead.
    EXPECT_EQ(outcome.message, QString("Update file download canceled."));
    EXPECT_TRUE(window.contains("تم إلغاء التحميل."));
    EXPECT_EQ(package.chunkOffsets.size(), 1);
    EXPECT_EQ(SafeFile::verifyWithJournal(packagePath()), TransChunkSize);
}

// Answers "/update.aspx" itself so that a chunk reply can stall halfway:
// the client then sees progress on a reply that has not finished.
class HalfChunkServer : public QObject {
public:
    explicit HalfChunkServer(const QByteArray& description) : description(description)
    {
        // No port is given, so the system picks a free one, and url() reads it back.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket* s = server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/update.aspx").arg(server.serverPort()); }
    // Counts the chunk requests. The cancel test also uses it to tell when the description
    // exchange is over.
    int chunkRequests = 0;

private:
    void serve(QTcpSocket* s)
    {
        // A request can arrive in several pieces, so each socket collects its bytes here until the
        // headers and the body are complete.
        QByteArray& in = buffers[s];
        in += s->readAll();
        const int end = in.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const int at = in.toLower().indexOf("content-length:");
        // The 15 is the length of "content-length:". The lower-cased copy is used for the search
        // only, and positions in it are the same as in the original bytes.
        const int length = in.mid(at + 15, in.indexOf("\r\n", at) - at - 15).trimmed().toInt();
        if (in.size() < end + 4 + length)
            return;
        const QString command = readRequest(in.mid(end + 4, length), 1, 0).texts.value(0);
        // Emptied so that later data on this socket is not answered as the same request again.
        in.clear();
        QByteArray body = description;
        if (command != "command=UpdateFile") {
            ++chunkRequests;
            body = reply::status() + reply::md5Frame(QByteArray(100000, 'z'));
        }
        // Announces the full length even when less will follow, which keeps the client waiting for
        // the rest.
        const QByteArray head =
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        if (body == description) {
            s->write(head + body);
            // Qt closes the socket only after the pending bytes are written, so the description
            // still arrives whole.
            s->disconnectFromHost();
            return;
        }
        // Qt reports download progress at most every so often: send more
        // after a pause, never the whole body.
        s->write(head + body.left(body.size() / 2));
        // The socket is the timer's context object, so nothing is written if it is destroyed
        // during the pause. Half of the body plus 1000 bytes stays far below the announced length
        // of over 100000.
        QTimer::singleShot(300, s, [s, body] { s->write(body.mid(body.size() / 2, 1000)); });
    }
    QByteArray description;
    QTcpServer server;
    QMap<QTcpSocket*, QByteArray> buffers;
};

// The cancel comes while a chunk reply is still incomplete. The request is aborted, no further one
// is sent, and none of the partial chunk reaches the file, because its md5 could not be checked.
TEST_F(TransTest, CancelDuringAChunkAbortsIt)
{
    HalfChunkServer half(reply::status() + reply::description("slow.rxz", 100000)
                         + reply::md5Frame(SafeFile::journalRecord(0, QByteArray(100000, 'z'))));
    // Set before the client is created, so that its requests go to this server and not to the one
    // from the fixture.
    settings->updateUrl = half.url();
    package.name = "slow.rxz";
    // Progress may also be reported while the description loads. Waiting for the first chunk
    // request makes sure the cancel falls inside a chunk.
    QObject::connect(progress.data(), &OperationProgress::progressUpdate, [&](qint32, const QString&) {
        if (half.chunkRequests > 0)
            progress->requestCancel();
    });
    Trans trans(settings);
    Result outcome;
    EXPECT_FALSE(download(trans, newUpdate(), &outcome));
    EXPECT_EQ(outcome.message, QString("error in connection"));
    EXPECT_EQ(half.chunkRequests, 1);
    EXPECT_TRUE(window.contains("فشلت عملية التحميل لخطأ فى الاتصال بالخادم"));
    EXPECT_TRUE(fileBytes(packagePath()).isEmpty());
}

// The report follows the three text fields as raw bytes and must arrive unchanged, Arabic text
// included. A status other than success in the reply counts as a failed report.
TEST_F(TransTest, ErrorReports)
{
    Trans trans(settings);
    int ok = 0, failed = 0;
    QObject::connect(&trans, &Trans::errorReportSendSuccess, [&] { ++ok; });
    QObject::connect(&trans, &Trans::errorReportSendFailed, [&] { ++failed; });
    const QByteArray report = "<report>نص</report>";
    trans.sendErrorReport(report, progress);
    ASSERT_TRUE(waitFor([&] { return ok + failed > 0; }));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(reportRequest.texts,
              (QStringList{"command=ErrReport", "softwareID=net.example.zvn.encyclopedia", "currentVersion=1.2.3"}));
    EXPECT_EQ(reportRequest.trailingBytes, report);

    reportReply = reply::status(0x99);
    // The same client sends again after its first report has ended, so an instance is not used up
    // by one exchange.
    trans.sendErrorReport(report, progress);
    // Both counters add up over the two reports, so the second ending is the one that takes the
    // sum above 1.
    ASSERT_TRUE(waitFor([&] { return ok + failed > 1; }));
    EXPECT_EQ(failed, 1);
}

// A report of many upload blocks, watched the way the window watches it: the
// progress listener runs the event loop to repaint. The upload must not stall
// after its first block.
TEST_F(TransTest, LargeErrorReportArrivesWholeUnderAnEventLoopListener)
{
    Trans trans(settings);
    int ok = 0, failed = 0, updates = 0;
    QObject::connect(&trans, &Trans::errorReportSendSuccess, [&] { ++ok; });
    QObject::connect(&trans, &Trans::errorReportSendFailed, [&] { ++failed; });
    QObject::connect(progress.data(), &OperationProgress::progressUpdate, [&] {
        ++updates;
        // This runs the event loop from inside the client's own progress signal, so network events
        // can be handled before that signal returns.
        QCoreApplication::processEvents();
    });
    // Sizes of 17408 and 200000 bytes, sent one after the other through the same client.
    for (const int size : {17 * 1024, 200000}) {
        SCOPED_TRACE(size);
        const QByteArray report = patterned(size);
        const int before = ok + failed;
        // Reset so that the second round cannot pass on bytes left from the first.
        reportRequest = RequestFields();
        trans.sendErrorReport(report, progress);
        ASSERT_TRUE(waitFor([&] { return ok + failed > before; }, 10000));
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(reportRequest.trailingBytes, report);
    }
    // Shows that the listener really ran. Without any progress signal, the uploads would have
    // passed without testing the nested event loop.
    EXPECT_GT(updates, 0);
}

} // namespace

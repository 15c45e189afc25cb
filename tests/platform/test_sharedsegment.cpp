#include "platform/sharedsegment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString uniqueKey()
{
    return "zvn-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Creates the segment in a child that dies without detaching, as a crash would.
void leaveStaleSegment(const QString& key)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // Through createSegment: even a new key can meet some other run's leftover.
        QSharedMemory m(key);
        const bool ok = createSegment(m, 1);
        kill(getpid(), ok ? SIGKILL : SIGTERM);
        _exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child could not create the segment";
}

} // namespace

TEST(SharedSegment, SecondCreateFailsWhileHeld)
{
    const QString key = uniqueKey();
    QSharedMemory first(key);
    ASSERT_TRUE(createSegment(first, 1));
    QSharedMemory second(key);
    EXPECT_FALSE(createSegment(second, 1));
    EXPECT_TRUE(first.isAttached());
    EXPECT_TRUE(segmentHeld(key));
    first.detach();
    EXPECT_FALSE(segmentHeld(key));
    EXPECT_TRUE(createSegment(second, 1));
}

TEST(SharedSegment, StaleSegmentOfCrashedHolderIsCleared)
{
    const QString key = uniqueKey();
    leaveStaleSegment(key);
    {
        QSharedMemory plain(key);
        EXPECT_FALSE(plain.create(1)) << "a crashed holder leaves the segment behind";
        EXPECT_EQ(plain.error(), QSharedMemory::AlreadyExists);
    }
    QSharedMemory m(key);
    EXPECT_TRUE(createSegment(m, 1)) << m.errorString().toStdString();
    EXPECT_EQ(m.size(), 1);
}

TEST(SharedSegment, StaleSegmentIsNotHeld)
{
    const QString key = uniqueKey();
    leaveStaleSegment(key);
    EXPECT_FALSE(segmentHeld(key));
}

// A holder killed a moment ago can still be attached to its segment (its
// memory is freed last, later still while some reader of /proc holds it):
// here a child it forked keeps the attachment. The creator is gone, so the
// segment keeps no start out.
TEST(SharedSegment, ASegmentWhoseCreatorEndedKeepsNoStartOut)
{
    const QString key = uniqueKey();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t creator = fork();
    if (creator == 0) {
        QSharedMemory m(key);
        if (!createSegment(m, 1))
            _exit(2);
        if (fork() == 0) { // keeps the attachment, then waits to be told to go
            char c;
            ::close(fds[1]);
            const ssize_t n = ::read(fds[0], &c, 1);
            _exit(n < 0 ? 3 : 0);
        }
        kill(getpid(), SIGKILL);
    }
    ::close(fds[0]);
    int status = 0;
    waitpid(creator, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the creator could not make the segment";
    QSharedMemory probe(key);
    ASSERT_TRUE(probe.attach(QSharedMemory::ReadOnly)) << "the attachment is gone too early";
    probe.detach();

    EXPECT_FALSE(segmentHeld(key));
    QSharedMemory m(key);
    EXPECT_TRUE(createSegment(m, 1)) << m.errorString().toStdString();
    ::close(fds[1]); // the child reads the end of the pipe and goes
}

// Qt's System V key keeps 16 bits of the key file's inode, so a key file left
// by a killed holder can meet a live segment of another name: that must not
// pass for a holder and keep every later start out. The other segment is
// made here on a link to the same inode, the way such a meeting looks.
TEST(SharedSegment, ALiveSegmentOfAnotherNameOnTheSameKeyKeepsNoStartOut)
{
    const QString key = uniqueKey();
    leaveStaleSegment(key);
    EXPECT_FALSE(segmentHeld(key)); // clears the dead holder's segment; its key file stays
    const QString keyFile = QSharedMemory(key).nativeKey();
    ASSERT_TRUE(QFile::exists(keyFile));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString otherKeyFile = elsewhere.filePath("other-key");
    ASSERT_EQ(::link(QFile::encodeName(keyFile).constData(), QFile::encodeName(otherKeyFile).constData()), 0);
    QSharedMemory other;
    other.setNativeKey(otherKeyFile);
    ASSERT_TRUE(other.create(1)) << other.errorString().toStdString();
    static_cast<char*>(other.data())[0] = 42;

    EXPECT_FALSE(segmentHeld(key));
    QSharedMemory mine(key);
    ASSERT_TRUE(createSegment(mine, 1)) << mine.errorString().toStdString();
    EXPECT_TRUE(segmentHeld(key));
    QSharedMemory second(key);
    EXPECT_FALSE(createSegment(second, 1)) << "a holder of the name still keeps a second one out";
    // The other segment is untouched, and no moved key file is left behind.
    EXPECT_EQ(static_cast<const char*>(other.constData())[0], 42);
    EXPECT_TRUE(QFile::exists(otherKeyFile));
    const QFileInfo info(keyFile);
    EXPECT_EQ(QDir(info.path()).entryList({info.fileName() + "*"}, QDir::Files | QDir::Hidden),
              QStringList{info.fileName()});
    mine.detach();
    EXPECT_TRUE(other.detach());
}

// Two users each have their own temporary folder, and so their own key files,
// yet the System V keys (16 bits of an inode) are shared by the machine: a
// user's key file can meet a semaphore or segment of another user (or
// root's, left by a killed process), which this process may neither use nor
// remove. Here root makes them on the keys of a user's key files, and the
// user's create still gets through, leaving them alone.
TEST(SharedSegment, ForeignSemaphoreOrSegmentOnTheKeysKeepsNoStartOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's semaphore and segment";
    const uid_t user = 65534;
    struct Case {
        const char* what;
        bool foreignLock;    // on the key of Qt's lock semaphore
        bool foreignSegment; // on the key of the segment itself
    };
    const Case cases[] = {
        {"lock semaphore", true, false},
        {"segment", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0711), 0);
        const QByteArray tmp = QFile::encodeName(root.filePath("tmp"));
        ASSERT_EQ(::mkdir(tmp.constData(), 0700), 0);
        ASSERT_EQ(::chown(tmp.constData(), user, user), 0);

        const QString key = uniqueKey();
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp);
        const QByteArray segmentFile = QFile::encodeName(QSharedMemory(key).nativeKey());
        const QString name = QFileInfo(QFile::decodeName(segmentFile)).fileName();
        const QByteArray lockFile =
            tmp + "/" + QFile::encodeName(name).replace("qipc_sharedmemory_", "qipc_systemsem_");
        // The user's key files from an earlier run, empty as Qt leaves them,
        // on keys nothing else of this busy machine uses.
        int held = 0;
        for (const QByteArray& path : {segmentFile, lockFile}) {
            for (;;) {
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0640);
                ASSERT_GE(fd, 0) << path.constData();
                ::close(fd);
                const key_t k = ::ftok(path.constData(), 'Q');
                if (::semget(k, 0, 0) == -1 && ::shmget(k, 0, 0) == -1)
                    break;
                ASSERT_LT(held, 64) << "no free key";
                const QByteArray aside = QFile::encodeName(root.filePath(QString::number(held++)));
                ASSERT_EQ(std::rename(path.constData(), aside.constData()), 0);
            }
            ASSERT_EQ(::chown(path.constData(), user, user), 0);
        }
        int semaphore = -1;
        int segment = -1;
        void* attached = nullptr;
        if (c.foreignLock) {
            semaphore = ::semget(::ftok(lockFile.constData(), 'Q'), 1, 0600 | IPC_CREAT | IPC_EXCL);
            ASSERT_NE(semaphore, -1) << std::strerror(errno);
        }
        if (c.foreignSegment) {
            segment = ::shmget(::ftok(segmentFile.constData(), 'Q'), 1, 0600 | IPC_CREAT | IPC_EXCL);
            ASSERT_NE(segment, -1) << std::strerror(errno);
            attached = ::shmat(segment, nullptr, 0);
            ASSERT_NE(attached, reinterpret_cast<void*>(-1));
            static_cast<char*>(attached)[0] = 42;
        }

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            ::close(fds[0]);
            if (::setgid(user) != 0 || ::setuid(user) != 0)
                _exit(3);
            int code = 2;
            { // gone before _exit, so the child's segment and lock go too
                QSharedMemory mine(key);
                const bool created = createSegment(mine, 1);
                const QByteArray why = mine.errorString().toUtf8();
                if (!created && ::write(fds[1], why.constData(), why.size()) < 0)
                    code = 4;
                else if (created && segmentHeld(key))
                    code = 0;
            }
            _exit(code);
        }
        ::close(fds[1]);
        QByteArray why;
        char buffer[256];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            why.append(buffer, int(n));
        ::close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "exit " << WEXITSTATUS(status) << ": " << why.toStdString();

        // Root's semaphore and segment are untouched, and no moved key file is left.
        if (c.foreignLock) {
            EXPECT_EQ(::semctl(semaphore, 0, IPC_RMID), 0) << "the other semaphore is gone";
        }
        if (c.foreignSegment) {
            EXPECT_EQ(static_cast<const char*>(attached)[0], 42);
            ::shmdt(attached);
            EXPECT_EQ(::shmctl(segment, IPC_RMID, nullptr), 0) << "the other segment is gone";
        }
        EXPECT_EQ(QDir(QFile::decodeName(tmp)).entryList({"*.met-*"}, QDir::Files | QDir::Hidden), QStringList());
    }
}

// Tests stand in for the controller with a plain QSharedMemory: a segment
// that came without an id in its key file still counts as held.
TEST(SharedSegment, ASegmentMadeWithoutTheHelperStillCounts)
{
    const QString key = uniqueKey();
    QSharedMemory plain(key);
    ASSERT_TRUE(plain.create(100));
    EXPECT_TRUE(segmentHeld(key));
    QSharedMemory m(key);
    EXPECT_FALSE(createSegment(m, 100));
    EXPECT_TRUE(plain.isAttached());
}

// The names come from one override: each test program runs under a suffix of
// its own (set by its main), a person's programs under the built-in names.
TEST(SharedSegment, KeysTakeTheSuffixFromTheEnvironment)
{
    const QByteArray saved = qgetenv("ZVN_SEGMENT_SUFFIX");
    ASSERT_FALSE(saved.isEmpty()) << "the test main gives every run its own segment names";
    EXPECT_EQ(segmentKey(QStringLiteral("ZVN-SI-2010-SM")),
              QStringLiteral("ZVN-SI-2010-SM-") + QString::fromLocal8Bit(saved));

    struct Case {
        const char* suffix; // nullptr: unset
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {nullptr, "ZVN-CONTROLLER-20100101", "ZVN-CONTROLLER-20100101"},
        {"", "ZVN-SI-2010", "ZVN-SI-2010"},
        {"run7", "ZVN-SI-2010", "ZVN-SI-2010-run7"},
        {"run7", "", ""}, // no key file: still no key
    };
    for (const Case& c : cases) {
        if (c.suffix)
            qputenv("ZVN_SEGMENT_SUFFIX", c.suffix);
        else
            qunsetenv("ZVN_SEGMENT_SUFFIX");
        EXPECT_EQ(segmentKey(QLatin1String(c.name)), QLatin1String(c.key)) << (c.suffix ? c.suffix : "(unset)");
    }
    qputenv("ZVN_SEGMENT_SUFFIX", saved);

    // Two runs under different suffixes never meet on a segment.
    const QString name = uniqueKey();
    qputenv("ZVN_SEGMENT_SUFFIX", "a");
    QSharedMemory first(segmentKey(name));
    qputenv("ZVN_SEGMENT_SUFFIX", "b");
    QSharedMemory second(segmentKey(name));
    qputenv("ZVN_SEGMENT_SUFFIX", saved);
    ASSERT_TRUE(createSegment(first, 1));
    EXPECT_TRUE(createSegment(second, 1));
}

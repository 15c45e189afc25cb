#include "platform/folderlock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A holder in a process of its own: it takes the lock, says so through a
// pipe and waits to be killed, as a program that crashes while it runs.
struct Holder {
    pid_t pid = -1;
    explicit Holder(const QString& path)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            ::close(fds[0]);
            FolderLock lock;
            const char outcome = char('0' + int(lock.take(path)));
            if (::write(fds[1], &outcome, 1) != 1)
                _exit(3);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char outcome = 0;
        if (::read(fds[0], &outcome, 1) != 1 || outcome != char('0' + int(FolderLock::Taken))) {
            kill();
            pid = -1;
        }
        ::close(fds[0]);
    }
    void kill()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~Holder() { kill(); }
};

} // namespace

// The folder itself and a read-only file of it, as the programs lock them.
TEST(FolderLock, AnotherProcessIsKeptOutUntilItsHolderDies)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("zvnc-k");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("key");
    }
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    for (const QString& path : {dir.path(), file}) {
        SCOPED_TRACE(path.toStdString());
        Holder holder(path);
        ASSERT_GT(holder.pid, 0) << "the holder could not take the lock";
        FolderLock lock;
        EXPECT_EQ(lock.take(path), FolderLock::Busy);
        EXPECT_FALSE(lock.held());
        holder.kill(); // SIGKILL: nobody releases anything
        EXPECT_EQ(lock.take(path), FolderLock::Taken);
        EXPECT_TRUE(lock.held());
        // Within one process too, a second take is refused while it is held.
        FolderLock second;
        EXPECT_EQ(second.take(path), FolderLock::Busy);
        lock.release();
        EXPECT_EQ(second.take(path), FolderLock::Taken);
    }
}

// The controller starts its children while it holds its lock: a child that
// outlives it must not keep the next controller out.
TEST(FolderLock, AChildTheHolderStartedDoesNotKeepIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FolderLock lock;
    ASSERT_EQ(lock.take(dir.path()), FolderLock::Taken);
    QProcess child;
    child.start("sleep", {"30"});
    ASSERT_TRUE(child.waitForStarted(10000));
    lock.release();
    {
        Holder other(dir.path());
        EXPECT_GT(other.pid, 0) << "the child kept the lock";
    }
    child.kill();
    child.waitForFinished(10000);
}

TEST(FolderLock, AMissingEntryHoldsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FolderLock lock;
    EXPECT_EQ(lock.take(dir.filePath("zvnc-k")), FolderLock::Unavailable);
    EXPECT_EQ(lock.take(QString()), FolderLock::Unavailable);
    EXPECT_FALSE(lock.held());
}

/*
 * Checks that a shared memory segment stands for a live holder: createSegment refuses a key in use
 * but takes over one left by a killed process, and segmentHeld tells the two cases apart.
 */
#include "platform/sharedsegment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A new UUID for each call keeps tests, and runs at the same time, off each other's segments.
QString uniqueKey() { return "zvn-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Creates the segment in a child that dies without detaching, as a crash would.
void leaveStaleSegment(const QString& key)
{
    const pid_t pid = fork();
    if (pid == 0) {
        QSharedMemory m(key);
        const bool ok = m.create(1);
        // The signal carries the result to the parent: SIGKILL after a successful create, SIGTERM
        // after a failed one. SIGKILL also runs no destructor, so m cannot detach.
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
        // Plain create shows the leftover is really there, so the success below is createSegment's
        // doing.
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

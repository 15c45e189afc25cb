#include "platform/sharedsegment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>
#include <csignal>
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

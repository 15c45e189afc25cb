/*
 * Checks that each progress update emits one whole percent and writes one log entry, and that
 * canceling only raises a flag for the worker to poll. The log path has to be set before the
 * updates so that their entries can be counted.
 */
#include "core/log.h"
#include "core/progressproxy.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ProgressProxy, PercentTruncatesAndLogsEachUpdate)
{
    QTemporaryDir dir;
    setLogFilePath(dir.filePath("ZVNI.log"));
    ProgressProxy proxy;
    QList<int> seen;
    QObject::connect(&proxy, &ProgressProxy::progress, [&](qint32 p) { seen.append(p); });
    proxy.updateProgress(1, 3);
    proxy.updateProgress(2, 3);
    proxy.updateProgress(3, 3);
    proxy.updateProgress(0, 0); // no total: 0 rather than a division by zero
    // Percents are cut, not rounded: 2 of 3 is 66.67 and arrives as 66.
    EXPECT_EQ(seen, (QList<int>{33, 66, 100, 0}));
    QFile log(dir.filePath("ZVNI.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("ProgressProxy::updateProgress()\r\n"), 4);
}

TEST(ProgressProxy, CancelSetsFlagWithoutSignal)
{
    ProgressProxy proxy;
    int signals_ = 0;
    QObject::connect(&proxy, &ProgressProxy::progress, [&](qint32) { ++signals_; });
    EXPECT_FALSE(proxy.wasCanceled());
    proxy.cancel();
    EXPECT_TRUE(proxy.wasCanceled());
    EXPECT_EQ(signals_, 0);
    EXPECT_DOUBLE_EQ(ProgressProxy::percentExact(1, 3), 100.0 / 3.0);
}

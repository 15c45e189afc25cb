/*
 * Checks that reports on a progress object come out as signals in call order, and that a cancel
 * request counts only if made while cancelling is enabled. ProgressLog listens to those signals
 * and keeps each as one string to compare. The guarded helpers take a QPointer, so a caller may go
 * on reporting after the object is gone.
 */
#include "archivetestutil.h"
#include "storage/archive/operationprogress.h"

#include <gtest/gtest.h>

using archivetest::ProgressLog;

TEST(OperationProgress, EachReportEmitsItsSignalInOrder)
{
    OperationProgress p;
    ProgressLog log(&p);
    p.reportCaption("حفظ:");
    p.reportProgress(40, "a/b");
    p.addDescription("x");
    p.addDescriptionLine("failed");
    p.addNewLine();
    p.enableCancel();
    p.disableCancel();
    EXPECT_EQ(log.events, (QStringList{"caption حفظ:", "progress 40 a/b", "desc x", "desc failed\r\n", "desc \r\n",
                                       "cancelEnable", "cancelDisable"}));
}

TEST(OperationProgress, CancelCountsOnlyWhileEnabled)
{
    OperationProgress p;
    EXPECT_TRUE(p.cancelEnabled);
    EXPECT_FALSE(p.cancelRequested);

    p.disableCancel();
    p.requestCancel();
    EXPECT_FALSE(p.cancelRequested) << "a cancel while disabled is ignored";
    p.enableCancel();
    EXPECT_FALSE(p.isCancelled()) << "enabling later does not revive it";

    p.requestCancel();
    EXPECT_TRUE(p.isCancelled());
    p.disableCancel();
    EXPECT_TRUE(p.cancelRequested) << "a request is never cleared";
    EXPECT_FALSE(p.isCancelled()) << "workers see it only while cancel is allowed";
}

TEST(OperationProgress, GuardedHelpersSkipAGoneObject)
{
    QPointer<OperationProgress> guarded;
    {
        // Leaving this block destroys p, and the QPointer then turns null by itself, which is what
        // the helper calls after the block receive.
        OperationProgress p;
        guarded = &p;
        ProgressLog log(&p);
        progress::update(guarded, 5, "t");
        EXPECT_EQ(log.events.size(), 1);
    }
    EXPECT_TRUE(guarded.isNull());
    progress::update(guarded, 5, "t"); // must not touch the deleted object
    progress::caption(guarded, "c");
    EXPECT_FALSE(progress::cancelled(guarded));
}

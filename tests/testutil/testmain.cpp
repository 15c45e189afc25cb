// The main of every test program. Before any test runs, the process gets a
// home folder and segment names of its own, so a run passes or fails the same
// whatever else runs on the machine (a viewer the developer has open, another
// run of the same program). Programs a test starts inherit both.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <unistd.h>

int main(int argc, char** argv)
{
    const QByteArray unique =
        "t" + QByteArray::number(qint64(getpid())) + "-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(12);
    qputenv("ZVN_SEGMENT_SUFFIX", unique);

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zvn-test-home-XXXXXX"));
    if (home.isValid())
        qputenv("HOME", home.path().toLocal8Bit());

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

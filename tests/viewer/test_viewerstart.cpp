// The real viewer, started without a controller, must refuse quietly.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

TEST(ViewerStart, withoutControllerEndsWithMinusOneAndNoBox)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString viewer = dir.filePath(QStringLiteral("ZVN"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZVN_PATH), viewer));
    writeFile(dir.filePath(QStringLiteral("zvn-ver.xml")), "<version>2.0.0</version>");
    // A key nobody created: no controller runs.
    writeFile(dir.filePath(QStringLiteral("zvnc-k")),
              "zvnc-viewer-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "\n");

    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(viewer, QStringList());
    // A message box would wait for a click, so the process would not end.
    ASSERT_TRUE(p.waitForFinished(30000)) << "the viewer did not end";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 255);

    QFile log(dir.filePath(QStringLiteral("ZVNI.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("\r\n[ControllerClient::init()]::Controller not exist\r\n")) << text.constData();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("settings.xml"))))
        << "start-up went past the controller check";
}

} // namespace

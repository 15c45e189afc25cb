// The error report document and the program-folder listing it carries.
#include "updater/app/errorreport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ErrorReport, ListingOrdersFilesUpAndFoldersDown)
{
    QTemporaryDir root;
    const QString prog = root.path() + "/prog";
    put(prog + "/b.txt", "bb");
    put(prog + "/a.txt", "a");
    QDir().mkpath(prog + "/x");
    put(prog + "/y/z.txt", "zzz");
    put(prog + "/.hidden", "h");
    EXPECT_EQ(zvnu::listDirectoryXml(prog),
              QString("<Directory Name=\"prog\">"
                      "<File Name=\"a.txt\" Size=\"1\"/><File Name=\"b.txt\" Size=\"2\"/>"
                      "<Directory Name=\"y\"><File Name=\"z.txt\" Size=\"3\"/></Directory>"
                      "<Directory Name=\"x\"/>"
                      "</Directory>"));
}

TEST(ErrorReport, ListingOfAMissingFolderIsAnEmptyElement)
{
    QTemporaryDir root;
    EXPECT_EQ(zvnu::listDirectoryXml(root.path() + "/gone"), QString("<Directory Name=\"gone\"/>"));
}

TEST(ErrorReport, DocumentEscapesItsTextsAndLeavesMissingLogsEmpty)
{
    QTemporaryDir root;
    const QString prog = root.path() + "/prog";
    put(prog + "/ZVNI.log", "viewer <log> & more");
    put(prog + "/ZVNU.log", QString("سجل").toUtf8());
    const QDateTime at(QDate(2026, 3, 4), QTime(17, 5, 9));
    const QString doc = zvnu::buildErrorReport("a < b & c", prog, at);
    EXPECT_EQ(doc.toStdString(), std::string("<?xml version=\"1.0\"?>"
                                             "<error-report date=\"20260304170509\">"
                                             "<log>a &lt; b &amp; c</log>"
                                             "<baseDirContent>&lt;Directory Name=&quot;prog&quot;&gt;"
                                             "&lt;File Name=&quot;ZVNI.log&quot; Size=&quot;19&quot;/&gt;&lt;File "
                                             "Name=&quot;ZVNU.log&quot; Size=&quot;6&quot;/&gt;"
                                             "&lt;/Directory&gt;</baseDirContent>"
                                             "<zvnLog>viewer &lt;log&gt; &amp; more</zvnLog>"
                                             "<zvncLog></zvncLog>"
                                             "<zvnuLog>سجل</zvnuLog>"
                                             "</error-report>"));
}

} // namespace

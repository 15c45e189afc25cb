/*
 * Checks the log's text format and its run header, an empty line and a 14-digit stamp written
 * before the first entry. Setting the log path starts a run, and the header then waits until an
 * entry can really be written. The tests read the file back as raw bytes, since line ends and
 * encoding are part of the format.
 */
#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so the checks on its content fail.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

} // namespace

TEST(Log, RunHeaderPrecedesOnlyTheFirstEntry)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ZVNI.log");
    setLogFilePath(path);
    writeLog("first");
    logMessage("void HadithApplication::backgroundJobFinished()", "done");
    logMessage("X::y", "");
    const QString text = QString::fromUtf8(readAll(path));
    // The anchors at both ends prove that the three entries share one header and that an empty
    // message still gets its own line.
    const QRegularExpression shape("^\\r\\n\\d{14}\\r\\nfirst\\r\\n"
                                   "\\[void HadithApplication::backgroundJobFinished\\(\\)\\]::done\\r\\n"
                                   "\\[X::y\\]::\\r\\n$");
    EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
}

TEST(Log, HeaderWaitsForFirstEntryThatLands)
{
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath("no/such/folder/ZVNI.log");
    setLogFilePath(missingFolder);
    writeLog("lost"); // cannot be opened: nothing, flag stays
    EXPECT_FALSE(QFile::exists(missingFolder));

    ASSERT_TRUE(QDir(dir.path()).mkpath("no/such/folder"));
    // The path is not set again here, so the header found below was still pending after the lost
    // entry.
    writeLog("kept");
    const QString text = QString::fromUtf8(readAll(missingFolder));
    EXPECT_TRUE(QRegularExpression("^\\r\\n\\d{14}\\r\\nkept\\r\\n$").match(text).hasMatch()) << text.toStdString();
}

TEST(Log, AppendsAcrossRunsAndWritesUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ZVNI.log");
    setLogFilePath(path);
    writeLog(QString::fromUtf8("مرحبا"));
    setLogFilePath(path); // a new run on the same file
    writeLog("second");
    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(bytes.contains(QString::fromUtf8("مرحبا\r\n").toUtf8()));
    // The first header's empty line opens the file and has no line end before it, so only the
    // second run's header yields two in a row.
    EXPECT_EQ(bytes.count("\r\n\r\n"), 1) << "the second run begins with its own empty line";
    EXPECT_TRUE(bytes.endsWith("\r\nsecond\r\n"));
    const QList<QByteArray> lines = bytes.split('\n');
    int stamps = 0;
    // Splitting at the line feed leaves the carriage return on each piece, which the pattern has
    // to allow for.
    for (const QByteArray& l : lines)
        stamps += QRegularExpression("^\\d{14}\\r$").match(QString::fromLatin1(l)).hasMatch();
    EXPECT_EQ(stamps, 2);
}

TEST(Log, TimestampsAreFourteenAsciiDigits)
{
    // Stamps formatted through this default locale would come out in Arabic digits and fail the
    // range check below.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString a = logTimestamp();
    const QString b = currentTimeStamp();
    QLocale::setDefault(QLocale::c());
    const QRegularExpression digits("^\\d{14}$", QRegularExpression::NoPatternOption);
    for (const QString& s : {a, b}) {
        ASSERT_EQ(s.size(), 14);
        for (QChar c : s)
            EXPECT_TRUE(c >= QLatin1Char('0') && c <= QLatin1Char('9')) << s.toStdString();
    }
    // Both describe the same moment to within a second or so.
    EXPECT_EQ(a.left(12), b.left(12));
}

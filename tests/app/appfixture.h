#pragma once
// Shared set-up of the application tests: a clean program folder (this test's
// build folder), its own HOME, and helpers to make the files the start reads.
#include <QDir>
#include <QSharedMemory>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder of this test program, where the application looks for its files.
    // Removes what a start writes or reads in the program folder and starts a new log run.
    void cleanProgramFolder();

    static QString programFolder();
    static QString programFile(const QString& name);
    static void writeProgramFile(const QString& name, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);
    QByteArray logBytes() const { return readFile(programFile("ZVNI.log")); }

    void writeVersion(const QByteArray& version = "2.0.0");
    // A controller segment under a fresh key, named in "zvnc-k".
    void startController();
    // A plain SQLite database at data/6.bin.
    void writeDatabase();

    QString homePath() const { return home.path(); }

    QTemporaryDir home;
    std::unique_ptr<QSharedMemory> controller;

private:
    QByteArray savedHome;
};

// argc/argv for an application object.
struct Args {
    int argc = 1;
    char name[32] = "app_object_tests";
    char* argv[2] = {name, nullptr};
};

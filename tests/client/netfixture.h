#pragma once
// Shared set-up of the network tests: an application object for the event
// loop, a log file of the test's own, and environment values put back.
#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QNetworkProxy>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

QCoreApplication* testApplication();

// Sets or unsets (null value) an environment variable for the fixture's life.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();

private:
    const char* name;
    bool had;
    QByteArray old;
};

class NetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString logText() const;
    // A port nobody listens on: requests to it are refused at once.
    static QString refusedBase();

    QTemporaryDir dir;
};

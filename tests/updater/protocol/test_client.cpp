// The updater's controller client against a segment made by the test, and
// the proxy probe against the local server (direct and as a proxy).
#include "protoutil.h"

#include "platform/sharedsegment.h"
#include "client/controllerclient.h"
#include "client/proxychecker.h"
#include "updateserver.h"

#include <QCoreApplication>
#include <QSharedMemory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {


class UpdaterControllerClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(dir.isValid());
        key = QStringLiteral("zvnu-test-%1").arg(QCoreApplication::applicationPid());
        controller.setKey(segmentKey(key)); // as the client names it
        ASSERT_TRUE(createSegment(controller, 100));
        std::memset(controller.data(), 0xAB, 100);
    }

    QTemporaryDir dir;
    QString key;
    QSharedMemory controller;
};

TEST_F(UpdaterControllerClient, InitNeedsTheControllerAndASingleUpdater)
{
    {
        ControllerClient noKeyFile(dir.path());
        EXPECT_FALSE(noKeyFile.init());
    }
    ASSERT_TRUE(putFile(dir.filePath("zvnc-k"), (key + "-other").toUtf8()));
    {
        ControllerClient wrongKey(dir.path());
        EXPECT_FALSE(wrongKey.init());
    }
    // The controller trims its key file; so does the updater.
    ASSERT_TRUE(putFile(dir.filePath("zvnc-k"), (key + "\r\n").toUtf8()));
    {
        ControllerClient first(dir.path());
        ASSERT_TRUE(first.init());
        ControllerClient second(dir.path());
        EXPECT_FALSE(second.init());
    }
    // The first one's segment went with it.
    ControllerClient again(dir.path());
    EXPECT_TRUE(again.init());
}

TEST_F(UpdaterControllerClient, RunExeWritesOnlyTheFirstWord)
{
    ASSERT_TRUE(putFile(dir.filePath("zvnc-k"), key.toUtf8()));
    ControllerClient client(dir.path());
    ASSERT_TRUE(client.init());
    int closing = 0;
    QObject::connect(&client, &ControllerClient::closeUpdater, [&] { ++closing; });
    ASSERT_TRUE(client.runExe());
    EXPECT_EQ(closing, 1);
    qint32 word = 0;
    std::memcpy(&word, controller.constData(), 4);
    EXPECT_EQ(word, 2);
    const char* rest = static_cast<const char*>(controller.constData()) + 4;
    for (int i = 0; i < 96; ++i)
        ASSERT_EQ(static_cast<unsigned char>(rest[i]), 0xAB) << i;

    // The controller has gone: nothing to write to.
    controller.detach();
    EXPECT_FALSE(client.runExe());
    EXPECT_EQ(closing, 1);
}

class UpdaterProxyChecker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(dir.isValid());
        log.reset(new LogFile(dir.filePath("ZVNU.log")));
        ASSERT_TRUE(server.listen());
        qputenv("ZVN_UPDATE_BASE", server.baseAddress().toUtf8());
        qunsetenv("http_proxy");
        systemProxy = [](const QNetworkProxyQuery&) { return QList<QNetworkProxy>(); };
        QNetworkProxy::setApplicationProxy(QNetworkProxy());
    }
    void TearDown() override
    {
        qunsetenv("ZVN_UPDATE_BASE");
        qunsetenv("http_proxy");
        QNetworkProxy::setApplicationProxy(QNetworkProxy());
    }

    // Nothing listens there: every direct request fails at once.
    void makeServerUnreachable() { qputenv("ZVN_UPDATE_BASE", "http://127.0.0.1:1"); }

    // Runs one probe; its outcome, or -1 when it never ended.
    int probe(int starts = 1)
    {
        ProxyCheckerOptions options = updaterProxyCheckerOptions();
        options.systemProxyQuery = systemProxy;
        ProxyChecker checker(nullptr, options);
        int result = -1, ends = 0;
        QObject::connect(&checker, &ProxyChecker::checkFinished, [&](bool ok) {
            result = ok;
            ++ends;
        });
        for (int i = 0; i < starts; ++i)
            checker.start();
        waitFor([&] { return ends > 0; });
        waitFor([] { return false; }, 150);
        EXPECT_LE(ends, 1);
        return result;
    }

    QTemporaryDir dir;
    std::unique_ptr<LogFile> log;
    UpdateServer server;
    // The system's answer the probe gets.
    std::function<QList<QNetworkProxy>(const QNetworkProxyQuery&)> systemProxy;
};

TEST_F(UpdaterProxyChecker, DirectConnection)
{
    EXPECT_EQ(probe(2), 1);
    ASSERT_EQ(server.requests().size(), 1); // the second start did nothing
    EXPECT_EQ(server.requests().first().path, QString("/ping.aspx"));
    EXPECT_FALSE(server.requests().first().proxyForm);
    const QString text = log->text();
    EXPECT_TRUE(text.contains("NoProxy Check"));
    EXPECT_TRUE(text.contains("Proxy Check: response:- OK"));
    EXPECT_TRUE(text.contains("Proxy Check successfull: NoProxy"));
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
}

TEST_F(UpdaterProxyChecker, EnvironmentProxyWithoutLeakingItsPassword)
{
    makeServerUnreachable();
    qputenv("http_proxy", QStringLiteral("http://reader:s3cr3t@127.0.0.1:%1/").arg(server.port()).toUtf8());
    EXPECT_EQ(probe(), 1);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().proxyForm);
    const QString text = log->text();
    EXPECT_TRUE(text.contains("No System Proxies found. Step Skipped."));
    EXPECT_TRUE(text.contains("Http Proxy Environment Variable Check"));
    EXPECT_TRUE(text.contains(QStringLiteral("Proxy Check successfull: http://reader@127.0.0.1:%1").arg(server.port())));
    EXPECT_FALSE(text.contains("s3cr3t"));
    const QNetworkProxy app = QNetworkProxy::applicationProxy();
    EXPECT_EQ(app.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(app.port(), server.port());
    EXPECT_EQ(app.user(), QString("reader"));
}

TEST_F(UpdaterProxyChecker, SystemProxyIsTriedSecond)
{
    const quint16 port = server.port();
    makeServerUnreachable();
    systemProxy = [port](const QNetworkProxyQuery& q) {
        EXPECT_EQ(q.url().path(), QString("/ping.aspx"));
        return QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", port)};
    };
    EXPECT_EQ(probe(), 1);
    const QString text = log->text();
    EXPECT_TRUE(text.contains(QStringLiteral("1 - http://127.0.0.1:%1").arg(port)));
    EXPECT_FALSE(text.contains("Http Proxy Environment Variable Check"));
    EXPECT_EQ(QNetworkProxy::applicationProxy().hostName(), QString("127.0.0.1"));
}

TEST_F(UpdaterProxyChecker, EveryMethodFails)
{
    makeServerUnreachable();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.1", 8080));
    EXPECT_EQ(probe(), 0);
    const QString text = log->text();
    EXPECT_EQ(text.count("Proxy Check. connection error."), 2); // direct and environment
    // Back to the default, which Qt reports as no proxy.
    EXPECT_NE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::HttpProxy);
    EXPECT_TRUE(QNetworkProxy::applicationProxy().hostName().isEmpty());
}

TEST_F(UpdaterProxyChecker, WrongAnswerEndsTheProbe)
{
    UpdateServer::Response plain;
    plain.body = "OK"; // without the length in front
    server.setPingResponse(plain);
    EXPECT_EQ(probe(), 0);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(log->text().contains("Proxy Check: invalid server response"));
    EXPECT_TRUE(log->text().contains("Proxy Check: response:- "));
    EXPECT_FALSE(log->text().contains("Proxy Check: response:- OK"));
}

TEST(UpdaterProxyValues, HttpProxyForms)
{
    struct Case
    {
        const char* value;
        bool ok;
        const char* host;
        int port;
        const char* user;
        const char* password;
        const char* logged;
    };
    const Case cases[] = {
        {"http://proxy.local:3128/", true, "proxy.local", 3128, "", "", "http://proxy.local:3128/"},
        {"u:p@proxy.local:8080", true, "proxy.local", 8080, "u", "p", "http://u@proxy.local:8080"},
        // Split at the first ":": the rest, colons and all, is the password.
        {"u:p:a:ss@proxy.local:8080", true, "proxy.local", 8080, "u", "p:a:ss", "http://u@proxy.local:8080"},
        {"http://u:p:a:ss@proxy.local:8080", true, "proxy.local", 8080, "u", "p:a:ss", "http://u@proxy.local:8080"},
        {"onlyuser@proxy.local:8080", true, "proxy.local", 8080, "", "", "proxy.local:8080"},
        {"", false, "", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        QNetworkProxy proxy;
        EXPECT_EQ(ProxyChecker::parseHttpProxy(c.value, &proxy), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(proxy.hostName(), QString(c.host)) << c.value;
            EXPECT_EQ(proxy.port(), c.port) << c.value;
            EXPECT_EQ(proxy.user(), QString(c.user)) << c.value;
            EXPECT_EQ(proxy.password(), QString(c.password)) << c.value;
        }
        EXPECT_EQ(ProxyChecker::withoutPassword(c.value), QString(c.logged)) << c.value;
    }
}

} // namespace

// The proxy probe against the local update server, with the viewer's options
// and with the updater's.
#include "netfixture.h"

#include "client/proxychecker.h"
#include "updateserver.h"

#include "core/log.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QSignalSpy>

#include <functional>

namespace {

class ProxyProbe : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        ASSERT_TRUE(server.listen());
    }

    // Runs a probe to its end; the signal's argument, or -1 when none came.
    int probe(const QString& base, int timeoutMs = 5000)
    {
        ScopedEnv env("ZVN_UPDATE_BASE", base.toUtf8());
        QObject parent;
        ProxyCheckerOptions options;
        options.pendingReplies = &pending;
        options.systemProxyQuery = systemProxy;
        auto* checker = new ProxyChecker(&parent, options);
        checker->setTransferTimeout(timeoutMs);
        QSignalSpy spy(checker, &ProxyChecker::checkFinished);
        checker->start();
        inFlightAfterStart = pending.size();
        checker->start(); // a checker probes once
        if (!spy.wait(10000) && spy.isEmpty())
            return -1;
        QCoreApplication::processEvents();
        EXPECT_EQ(spy.size(), 1);
        return spy.first().first().toBool() ? 1 : 0;
    }

    QString proxyTo(const UpdateServer& s) const { return QStringLiteral("127.0.0.1:%1").arg(s.port()); }

    UpdateServer server;
    QList<QNetworkReply*> pending;
    int inFlightAfterStart = 0;
    // The system's answer the probe gets; empty: the platform's.
    std::function<QList<QNetworkProxy>(const QNetworkProxyQuery&)> systemProxy;
};

TEST_F(ProxyProbe, directAnswerOfOkSetsNoProxy)
{
    ScopedEnv proxy("http_proxy", QByteArray());
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "stale.example", 1));

    EXPECT_EQ(probe(server.baseAddress()), 1);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, QStringLiteral("/ping.aspx"));
    EXPECT_TRUE(server.requests().first().query.isEmpty());
    EXPECT_FALSE(server.requests().first().proxyForm);
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    EXPECT_EQ(inFlightAfterStart, 1);
    EXPECT_TRUE(pending.isEmpty());

    const QString log = logText();
    EXPECT_TRUE(log.contains("[void ProxyChecker::checkNextMethod()]::NoProxy Check\r\n"));
    EXPECT_TRUE(log.contains("[void ProxyChecker::replyRecieved()]::Proxy Check: response:- OK\r\n"));
    EXPECT_TRUE(log.contains("[void ProxyChecker::replyRecieved()]::Proxy Check successfull: NoProxy\r\n"));
}

struct PingCase {
    const char* name;
    QByteArray body;
    bool accepted;
};

void PrintTo(const PingCase& c, std::ostream* os)
{
    *os << c.name;
}

const PingCase pingCases[] = {
    {"lengthPrefixedOk", QByteArray("\x02\x00\x00\x00OK", 6), true},
    {"zeroByteEndsTheText", UpdateServer::lengthPrefixed(QByteArray("OK\0junk", 7)), true},
    {"bareOk", "OK", false},
    {"bigEndianLength", QByteArray("\x00\x00\x00\x02OK", 6), false},
    {"lowerCase", UpdateServer::lengthPrefixed("ok"), false},
    {"okWithBlank", UpdateServer::lengthPrefixed("OK "), false},
    {"emptyBody", QByteArray(), false},
    {"portalPage", "<html><body>Log in first</body></html>", false},
};

class PingAnswer : public ProxyProbe, public ::testing::WithParamInterface<PingCase> {};

TEST_P(PingAnswer, onlyTheLengthPrefixedOkPasses)
{
    ScopedEnv proxy("http_proxy", QByteArray());
    UpdateServer::Response r;
    r.body = GetParam().body;
    server.setPingResponse(r);

    EXPECT_EQ(probe(server.baseAddress()), GetParam().accepted ? 1 : 0);
    // A wrong answer ends the probe; no other way is tried.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(logText().contains("Proxy Check: invalid server response"), !GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Bodies, PingAnswer, ::testing::ValuesIn(pingCases),
                         [](const ::testing::TestParamInfo<PingCase>& info) { return info.param.name; });

struct EnvCase {
    const char* name;
    const char* value;
    bool parsed;
    const char* host;
    int port;
    const char* user;
    const char* password;
};

void PrintTo(const EnvCase& c, std::ostream* os)
{
    *os << c.name;
}

const EnvCase envCases[] = {
    {"userPasswordHostPort", "http://zvnuser:s3cret@proxy.example:3128", true, "proxy.example", 3128, "zvnuser",
     "s3cret"},
    // The password keeps its ":"; none of it may land in the user name.
    {"passwordWithColons", "http://zvnuser:s3:cr:et@proxy.example:3128", true, "proxy.example", 3128, "zvnuser",
     "s3:cr:et"},
    {"schemeHostPortSlash", "http://proxy.example:8080/", true, "proxy.example", 8080, "", ""},
    {"hostPortOnly", "10.1.2.3:3128", true, "10.1.2.3", 3128, "", ""},
    // Another scheme is dropped like "http://", never taken for the user.
    {"httpsScheme", "https://zvnuser:s3cret@proxy.example:3128", true, "proxy.example", 3128, "zvnuser", "s3cret"},
    {"socksSchemeNoUser", "socks5://proxy.example:1080", true, "proxy.example", 1080, "", ""},
    {"upperCaseScheme", "HTTPS://proxy.example:8443/", true, "proxy.example", 8443, "", ""},
    {"userWithoutPassword", "http://zvnuser@proxy.example:3128", true, "proxy.example", 3128, "", ""},
    {"noPort", "http://proxy.example", false, "", 0, "", ""},
    // Without a port nothing of the credentials may become the host.
    {"credentialsNoPort", "http://zvnuser:s3cret@proxy.example", false, "", 0, "", ""},
    {"digitPasswordNoPort", "http://zvnuser:3128@proxy.example", false, "", 0, "", ""},
    {"passwordEndingInDigitsNoPort", "http://zvnuser:pw:8080@proxy.example", false, "", 0, "", ""},
    {"unset", "", false, "", 0, "", ""},
};

class HttpProxyValue : public ::testing::TestWithParam<EnvCase> {};

TEST_P(HttpProxyValue, splitsIntoTheProxysParts)
{
    const EnvCase& c = GetParam();
    QNetworkProxy proxy;
    ASSERT_EQ(ProxyChecker::parseHttpProxy(QString::fromUtf8(c.value), &proxy), c.parsed);
    if (!c.parsed)
        return;
    EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxy.hostName(), QString::fromUtf8(c.host));
    EXPECT_EQ(proxy.port(), c.port);
    EXPECT_EQ(proxy.user(), QString::fromUtf8(c.user));
    EXPECT_EQ(proxy.password(), QString::fromUtf8(c.password));
}

INSTANTIATE_TEST_SUITE_P(Values, HttpProxyValue, ::testing::ValuesIn(envCases),
                         [](const ::testing::TestParamInfo<EnvCase>& info) { return info.param.name; });

TEST(ProxyDescription, neverShowsThePassword)
{
    EXPECT_EQ(ProxyChecker::withoutCredentials("http://u:p@w@proxy:3128/"), QStringLiteral("proxy:3128/"));
    EXPECT_EQ(ProxyChecker::withoutCredentials("http://proxy:3128"), QStringLiteral("http://proxy:3128"));
    const QString d = ProxyChecker::describe(QNetworkProxy(QNetworkProxy::HttpProxy, "proxy", 3128, "u", "s3cret"));
    EXPECT_TRUE(d.contains("u")) << d.toStdString();
    EXPECT_TRUE(d.contains("proxy:3128")) << d.toStdString();
    EXPECT_FALSE(d.contains("s3cret")) << d.toStdString();
    EXPECT_EQ(ProxyChecker::describe(QNetworkProxy(QNetworkProxy::NoProxy)), QStringLiteral("NoProxy"));
}

TEST_F(ProxyProbe, environmentProxyIsUsedWhenDirectAndSystemFail)
{
    const QByteArray value = "http://zvnuser:s3cret@" + proxyTo(server).toUtf8() + "/";
    ScopedEnv proxy("http_proxy", value);
    systemProxy = [](const QNetworkProxyQuery&) { return QList<QNetworkProxy>(); };

    EXPECT_EQ(probe(refusedBase()), 1);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().proxyForm);
    EXPECT_EQ(server.requests().first().path, QStringLiteral("/ping.aspx"));

    const QNetworkProxy app = QNetworkProxy::applicationProxy();
    EXPECT_EQ(app.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(app.hostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(app.port(), server.port());
    EXPECT_EQ(app.user(), QStringLiteral("zvnuser"));
    EXPECT_EQ(app.password(), QStringLiteral("s3cret"));

    const QString log = logText();
    EXPECT_TRUE(log.contains("Proxy Check. connection error. "));
    EXPECT_TRUE(log.contains("No System Proxies found. Step Skipped."));
    EXPECT_TRUE(log.contains("Http Proxy Environment Variable Check"));
    EXPECT_TRUE(log.contains("]::" + proxyTo(server) + "/\r\n")) << log.toStdString();
    EXPECT_FALSE(log.contains("s3cret"));
}

struct SystemCase {
    const char* name;
    int entries; // 0 none, 1 no-proxy only, 2 the server, 3 no-proxy then the server
    bool skipped;
    int serverRequests;
    bool ok;
};

void PrintTo(const SystemCase& c, std::ostream* os)
{
    *os << c.name;
}

const SystemCase systemCases[] = {
    {"emptyListIsSkipped", 0, true, 0, false},
    {"lonelyNoProxyIsSkipped", 1, true, 0, false},
    {"proxyOfTheSystemIsTried", 2, false, 1, true},
    {"firstOfTwoIsTriedEvenIfNoProxy", 3, false, 0, false},
};

class SystemProxyStep : public ProxyProbe, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(SystemProxyStep, usesTheFirstProxyTheSystemGives)
{
    const SystemCase& c = GetParam();
    ScopedEnv proxy("http_proxy", QByteArray());
    const quint16 port = server.port();
    int queries = 0;
    systemProxy = [&](const QNetworkProxyQuery& q) {
        ++queries;
        EXPECT_EQ(q.url().path(), QStringLiteral("/ping.aspx"));
        QList<QNetworkProxy> list;
        if (c.entries == 1 || c.entries == 3)
            list << QNetworkProxy(QNetworkProxy::NoProxy);
        if (c.entries >= 2)
            list << QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", port);
        return list;
    };

    EXPECT_EQ(probe(refusedBase()), c.ok ? 1 : 0);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(server.requests().size(), c.serverRequests);
    const QString log = logText();
    EXPECT_EQ(log.contains("No System Proxies found. Step Skipped."), c.skipped);
    if (c.entries >= 2) {
        EXPECT_TRUE(log.contains(QStringLiteral(" - http://127.0.0.1:%1\r\n").arg(port)));
    }
    if (c.ok) {
        EXPECT_TRUE(server.requests().first().proxyForm);
        EXPECT_EQ(QNetworkProxy::applicationProxy().port(), port);
    } else {
        EXPECT_NE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::HttpProxy);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, SystemProxyStep, ::testing::ValuesIn(systemCases),
                         [](const ::testing::TestParamInfo<SystemCase>& info) { return info.param.name; });

// Without the fake, Qt on this system takes the system proxy from
// "http_proxy" and "no_proxy".
TEST_F(ProxyProbe, systemQueryFollowsHttpAndNoProxyVariables)
{
    const QByteArray value = "http://" + proxyTo(server).toUtf8();
    for (const bool bypassed : {false, true}) {
        server.clearRequests();
        QFile::remove(dir.path() + QStringLiteral("/ZVNI.log"));
        setLogFilePath(dir.path() + QStringLiteral("/ZVNI.log"));
        ScopedEnv proxy("http_proxy", value);
        ScopedEnv noProxy("no_proxy", bypassed ? QByteArray("127.0.0.1") : QByteArray(""));

        EXPECT_EQ(probe(refusedBase()), 1) << "bypassed " << bypassed;
        ASSERT_EQ(server.requests().size(), 1);
        const QString log = logText();
        EXPECT_EQ(log.contains("No System Proxies found. Step Skipped."), bypassed) << log.toStdString();
        // Found by the system step, or else by the variable step.
        EXPECT_EQ(log.contains("Http Proxy Environment Variable Check"), bypassed) << log.toStdString();
        QNetworkProxy::setApplicationProxy(QNetworkProxy());
    }
}

TEST_F(ProxyProbe, nothingWorksResetsTheApplicationProxy)
{
    ScopedEnv proxy("http_proxy", QByteArray());
    systemProxy = [](const QNetworkProxyQuery&) { return QList<QNetworkProxy>(); };
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "stale.example", 1));

    EXPECT_EQ(probe(refusedBase()), 0);
    EXPECT_NE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(logText().count("Proxy Check. connection error. "), 2);
    EXPECT_TRUE(pending.isEmpty());
}

TEST_F(ProxyProbe, serverThatNeverAnswersEndsWithFailureAfterTheTimeout)
{
    ScopedEnv proxy("http_proxy", QByteArray());
    systemProxy = [](const QNetworkProxyQuery&) { return QList<QNetworkProxy>(); };
    UpdateServer::Response hang;
    hang.hang = true;
    server.setPingResponse(hang);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(probe(server.baseAddress(), 300), 0);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(server.requests().size(), 2); // no proxy, then the default one
    EXPECT_TRUE(pending.isEmpty());
}

// ---- the updater's options --------------------------------------------------

// Runs the event loop until done() holds or the time is up; returns done().
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// The updater's way of probing (updaterProxyCheckerOptions): no pending list,
// log lines without their place.
class UpdaterProxyChecker : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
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
        NetTest::TearDown();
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
    const QString text = logText();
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
    const QString text = logText();
    EXPECT_TRUE(text.contains("No System Proxies found. Step Skipped."));
    EXPECT_TRUE(text.contains("Http Proxy Environment Variable Check"));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Proxy Check successfull: http://reader@127.0.0.1:%1").arg(server.port())));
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
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral("1 - http://127.0.0.1:%1").arg(port)));
    EXPECT_FALSE(text.contains("Http Proxy Environment Variable Check"));
    EXPECT_EQ(QNetworkProxy::applicationProxy().hostName(), QString("127.0.0.1"));
}

TEST_F(UpdaterProxyChecker, EveryMethodFails)
{
    makeServerUnreachable();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.1", 8080));
    EXPECT_EQ(probe(), 0);
    const QString text = logText();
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
    EXPECT_TRUE(logText().contains("Proxy Check: invalid server response"));
    EXPECT_TRUE(logText().contains("Proxy Check: response:- "));
    EXPECT_FALSE(logText().contains("Proxy Check: response:- OK"));
}

TEST(UpdaterProxyValues, HttpProxyForms)
{
    struct Case {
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

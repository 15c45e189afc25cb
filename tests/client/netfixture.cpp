/*
 * Gives each network test a log in its own temporary folder and puts back the environment
 * variables and application proxy that a test changed.
 */
#include "netfixture.h"
#include "tests/testutil/testdata.h"

#include "core/log.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include <cstdlib>

QCoreApplication* testApplication()
{
    return testutil::coreApplication();
}

// A separate flag is needed because qgetenv returns an empty array both for an unset variable and
// for an empty one. The name is kept as a pointer, so it must outlive the object.
ScopedEnv::ScopedEnv(const char* n, const QByteArray& value)
    : name(n), had(qEnvironmentVariableIsSet(n)), old(qgetenv(n))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (had)
        qputenv(name, old);
    else
        qunsetenv(name);
}

void NetTest::SetUp()
{
    testApplication();
    ASSERT_TRUE(dir.isValid());
    setLogFilePath(dir.path() + QStringLiteral("/ZVNI.log"));
}

void NetTest::TearDown()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy());
}

QString NetTest::logText() const
{
    QFile f(dir.path() + QStringLiteral("/ZVNI.log"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Lets the system pick a free port; it is read before close(), after which serverPort() is 0.
QString NetTest::refusedBase()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    const quint16 port = s.serverPort();
    s.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

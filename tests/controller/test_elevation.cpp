// The controller's hand-over to an elevated copy, against a fake system.
#include "controller/elevationstep.h"
#include "platform/elevation.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

class FakeElevation : public platform::Elevation {
public:
    bool versionOk = true;
    int major = 6;
    qint32 tokenResult = 0;
    quint32 tokenType = platform::TokenElevationTypeLimited;

    mutable int tokenQueries = 0;
    mutable QStringList relaunches;

    bool windowsMajorVersion(int* m) const override
    {
        *m = major;
        return versionOk;
    }
    qint32 getTokenElevationType(quint32* value) const override
    {
        ++tokenQueries;
        *value = tokenType;
        return tokenResult;
    }
    bool runElevated(const QString& file, const QString& parameters) const override
    {
        relaunches << file + QLatin1Char('|') + parameters;
        return false; // declined: the caller must end all the same
    }
};

struct ElevationCase {
    const char* name;
    QStringList args;
    bool versionOk;
    int major;
    qint32 tokenResult;
    quint32 tokenType;
    bool relaunch;
    bool tokenQueried;
};

const QString self = QStringLiteral("/opt/zvn/ZVNC");

const ElevationCase cases[] = {
    {"limitedTokenOnVista", {self}, true, 6, 0, 3, true, true},
    {"limitedTokenOnLaterWindows", {self, "--other"}, true, 10, 0, 3, true, true},
    {"defaultToken", {self}, true, 6, 0, 1, false, true},
    {"fullToken", {self}, true, 6, 0, 2, false, true},
    {"windowsXpNeverQueriesTheToken", {self}, true, 5, 0, 3, false, false},
    {"versionQueryFails", {self}, false, 6, 0, 3, false, false},
    {"tokenQueryFails", {self}, true, 6, platform::E_FAIL_RESULT, 3, false, true},
    {"elevatedFlagSkipsTheTest", {self, "--elevated"}, true, 6, 0, 3, false, false},
    {"flagInOtherCaseIsNoFlag", {self, "--Elevated"}, true, 6, 0, 3, true, true},
    {"flagAsSecondArgumentIsIgnored", {self, "-x", "--elevated"}, true, 6, 0, 3, true, true},
};

void PrintTo(const ElevationCase& c, std::ostream* os)
{
    *os << c.name;
}

class ElevationDecision : public ::testing::TestWithParam<ElevationCase> {};

TEST_P(ElevationDecision, relaunchesOnlyALimitedToken)
{
    const ElevationCase& c = GetParam();
    FakeElevation fake;
    fake.versionOk = c.versionOk;
    fake.major = c.major;
    fake.tokenResult = c.tokenResult;
    fake.tokenType = c.tokenType;

    EXPECT_EQ(relaunchElevatedIfLimited(c.args, fake), c.relaunch);
    EXPECT_EQ(fake.tokenQueries > 0, c.tokenQueried);
    if (c.relaunch)
        EXPECT_EQ(fake.relaunches, QStringList({self + "|--elevated"}));
    else
        EXPECT_TRUE(fake.relaunches.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tokens, ElevationDecision, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<ElevationCase>& info) { return info.param.name; });

TEST(SystemElevation, thisSystemRunsInPlace)
{
    const platform::Elevation& sys = platform::Elevation::system();
    quint32 type = 0;
    EXPECT_EQ(sys.getTokenElevationType(&type), 0);
    EXPECT_NE(type, quint32(platform::TokenElevationTypeLimited));
    EXPECT_FALSE(relaunchElevatedIfLimited({self}, sys));
}

} // namespace

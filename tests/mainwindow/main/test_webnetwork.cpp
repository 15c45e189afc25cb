// The redirect link that the invitation, the splash and the menus open.
#include "mainwindow/main/webnetwork.h"

#include <gtest/gtest.h>

TEST(WebNetwork, RedirectLinkKeepsTheSourceUnescaped)
{
    const QUrl url = webNetworkRedirectUrl("temvo", "ZVN-Windows-2.0.0");
    EXPECT_EQ(url.toString(),
              QString("http://%1/redir/?to=temvo&source=ZVN-Windows-2.0.0").arg(webNetworkRedirectHost));
}

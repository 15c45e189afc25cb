#include "mainwindow/main/webnetwork.h"

const char* const webNetworkRedirectHost = "www.temvo.net";

QUrl webNetworkRedirectUrl(const QString& target, const QString& source)
{
    // The source goes in as it is, unescaped.
    return QUrl(QStringLiteral("http://%1/redir/?to=%2&source=%3")
                    .arg(QString::fromLatin1(webNetworkRedirectHost), target, source),
                QUrl::TolerantMode);
}

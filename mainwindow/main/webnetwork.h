#pragma once
#include <QString>
#include <QUrl>

// The web network's redirect link: http://<host>/redir/?to=<target>&source=<source>.
extern const char* const webNetworkRedirectHost;
QUrl webNetworkRedirectUrl(const QString& target, const QString& source);

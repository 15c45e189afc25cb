#pragma once
// The system's proxy settings for a request. Header-only because the platform
// library links QtCore alone; whoever asks already links QtNetwork.
// On Linux Qt reads "http_proxy" and "no_proxy" from the environment.
#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

namespace platform {

inline QList<QNetworkProxy> systemProxyForQuery(const QNetworkProxyQuery& query)
{
    return QNetworkProxyFactory::systemProxyForQuery(query);
}

} // namespace platform

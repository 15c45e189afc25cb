#pragma once
// The system's proxy settings for a request. Header-only because the platform
// library links QtCore alone; whoever asks already links QtNetwork.
// On Linux Qt reads "http_proxy" and "no_proxy" from the environment.
#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

#include <functional>

namespace platform {

using SystemProxyQuery = std::function<QList<QNetworkProxy>(const QNetworkProxyQuery&)>;

// Replaces the system query (tests); an empty function restores it.
inline SystemProxyQuery& systemProxyQueryOverride()
{
    static SystemProxyQuery query;
    return query;
}

inline void setSystemProxyQuery(SystemProxyQuery query)
{
    systemProxyQueryOverride() = std::move(query);
}

inline QList<QNetworkProxy> systemProxyForQuery(const QNetworkProxyQuery& query)
{
    const SystemProxyQuery& fake = systemProxyQueryOverride();
    if (fake)
        return fake(query);
    return QNetworkProxyFactory::systemProxyForQuery(query);
}

} // namespace platform

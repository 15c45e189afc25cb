/*
 * Sorts each request by its scheme: data and qrc pass unchanged, while the rest are recorded and
 * swapped for a request with an empty address, so the page still gets a reply, one that fails.
 */
#include "mainwindow/dialogs/localnetworkaccess.h"

#include <QNetworkRequest>

LocalNetworkAccess::LocalNetworkAccess(QObject* parent) : QNetworkAccessManager(parent) {}

QNetworkReply* LocalNetworkAccess::createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    const QString scheme = request.url().scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("qrc"))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    refused << request.url();
    // An address without a scheme fails at once with ProtocolUnknownError.
    return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl()), outgoingData);
}

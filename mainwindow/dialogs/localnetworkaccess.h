#pragma once
// Network access of the viewer's generated pages: inline (data:) and
// compiled-in (qrc:) resources load, anything else is refused, so a page
// built from database text never reaches the network.
#include <QNetworkAccessManager>
#include <QList>
#include <QUrl>

class LocalNetworkAccess : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit LocalNetworkAccess(QObject* parent = nullptr);

    // Every address refused so far, in order.
    QList<QUrl> refused;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;
};

/*
 * Declares a panel that keeps the matched place name with its id, the pair that a successful
 * resolveParams() leaves for fillParams().
 */
#pragma once
// Condition on a place or country.
#include "searchui/querywidgets/querywidget.h"

namespace Ui {
class PlacesQWClass;
}

class PlacesQW : public QueryWidget {
    Q_OBJECT
public:
    PlacesQW(QWidget* parent, IQueryWidgetHost* host);
    ~PlacesQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;
    void beforeSubmit() override;
    bool Resolve(QString& name, qint32& id);

    Ui::PlacesQWClass* form() const { return ui; }

private:
    Ui::PlacesQWClass* ui;
    QString resolvedName;
    // Stays 0 until the first successful resolve.
    qint32 resolvedId = 0;
};

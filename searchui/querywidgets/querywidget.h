#pragma once
// Base of every query widget: one search condition of one index kind.
#include <QMap>
#include <QString>
#include <QWidget>

class IQueryWidgetHost;

class QueryWidget : public QWidget {
    Q_OBJECT
public:
    QueryWidget(QWidget* parent, IQueryWidgetHost* host);

    // Resolves and checks the input; reports its own failures to the user.
    virtual bool resolveParams() = 0;
    // Writes "_entityType" and the kind's keys from the last resolution.
    virtual bool fillParams(QMap<QString, QString>& map) = 0;
    // Runs when Return or Enter submits, before submitValues().
    virtual void beforeSubmit();

    bool getParams(QMap<QString, QString>& map);
    void setResolved(bool value) { resolved = value; }
    bool isResolved() const { return resolved; }

signals:
    void submitValues();

public slots:
    bool ResolveParamsValues();

private slots:
    void submitResolvedValues();
    void updateLayoutDirection();

protected:
    IQueryWidgetHost* host;
    bool resolved;
};

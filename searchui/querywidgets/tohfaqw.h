#pragma once
// Condition on a takhrij citation: by connection number (optionally with a
// supplement number) or by hadith number, in one takhrij book or all of them.
#include "searchui/querywidgets/querywidget.h"

#include <QList>
#include <QValidator>

namespace Ui {
class TohfaQWClass;
}

// Arabic-Indic digits, up to two marks, then more digits.
class ConnectionIDValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

class TohfaQW : public QueryWidget {
    Q_OBJECT
public:
    // Offers the host's takhrij books; without them only "all".
    TohfaQW(QWidget* parent, IQueryWidgetHost* host);
    ~TohfaQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;

    Ui::TohfaQWClass* form() const { return ui; }

private slots:
    void on_ckhSupplement_stateChanged(int state);
    void on_rbTohfaNo_toggled(bool);

private:
    Ui::TohfaQWClass* ui;
    QList<int> bookIds;
    QString number;
    QString supplement;
};

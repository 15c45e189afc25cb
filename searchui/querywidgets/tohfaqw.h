#pragma once
// Condition on a takhrij citation: by connection number (optionally with a
// supplement number) or by hadith number, in one takhrij book or all of them.
#include "searchui/querywidgets/querywidget.h"

#include <QList>
#include <QValidator>

namespace Ui {
class TohfaQWClass;
}
class ConnectionsCache;

// Arabic-Indic digits, up to two marks, then more digits.
class ConnectionIDValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

class TohfaQW : public QueryWidget {
    Q_OBJECT
public:
    // books: the takhrij books to offer; null offers only "all".
    TohfaQW(QWidget* parent, HadithApplication* app, ConnectionsCache* books);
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

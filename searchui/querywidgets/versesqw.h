#pragma once
// Condition on a quoted Quran verse: surah (or all), verse number, part of its wording.
#include "searchui/querywidgets/querywidget.h"

namespace Ui {
class VersesQWClass;
}

class VersesQW : public QueryWidget {
    Q_OBJECT
public:
    VersesQW(QWidget* parent, IQueryWidgetHost* host);
    ~VersesQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;

    Ui::VersesQWClass* form() const { return ui; }

private:
    Ui::VersesQWClass* ui;
    QString surahNumber;
    QString verseNumber;
    QString versePart;
};

#pragma once
// Condition on words of the content titles (books, chapters, sections), and
// the comments panel that no index kind offers.
#include "searchui/querywidgets/querywidget.h"

namespace Ui {
class ContentsQWClass;
class CommentsQWClass;
} // namespace Ui

class ContentsQW : public QueryWidget {
    Q_OBJECT
public:
    ContentsQW(QWidget* parent, IQueryWidgetHost* host);
    ~ContentsQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;

    Ui::ContentsQWClass* form() const { return ui; }

private:
    Ui::ContentsQWClass* ui;
    QString searchText;
};

// Kept with its form for completeness: nothing creates it and no back end
// answers its term.
class CommentsQW : public QueryWidget {
    Q_OBJECT
public:
    CommentsQW(QWidget* parent, IQueryWidgetHost* host);
    ~CommentsQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;

    Ui::CommentsQWClass* form() const { return ui; }

private:
    Ui::CommentsQWClass* ui;
    QString searchText;
};

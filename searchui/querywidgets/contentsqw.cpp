/*
 * Holds two panels that search for words instead of an index entry. In both, resolveParams refuses
 * a blank line with a message and keeps the text in searchText, and fillParams adds flags read
 * from the form at that moment. The content panel normalises the text and shows the result, while
 * the comments panel keeps it as typed. A button changed between the two calls therefore counts,
 * but a changed line does not.
 */
#include "searchui/querywidgets/contentsqw.h"

#include "ui_commentsqw.h"
#include "ui_contentsqw.h"

#include "searchui/querywidgets/nameresolve.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

#include <QMessageBox>

namespace {

// The term maps strings to strings, so flags travel as words.
QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

ContentsQW::ContentsQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::ContentsQWClass)
{
    ui->setupUi(this);
    ui->rbIdentical->setChecked(true);
    ui->leContent->setValidator(new TextValidator(ui->leContent));
}

ContentsQW::~ContentsQW()
{
    delete ui;
}

bool ContentsQW::resolveParams()
{
    const QString text = ui->leContent->text();
    // Trimming serves only this test; the text is normalised with its outer blanks still on.
    if (text.trimmed().isEmpty()) {
        informUser(this, QStringLiteral("فهرس المحتوى"), QStringLiteral("يجب تحديد كلمة بحث أو أكثر للبحث فى الفهرس"));
        return false;
    }
    searchText = normalizeSearchText(text);
    ui->leContent->setText(searchText);
    return true;
}

bool ContentsQW::fillParams(QMap<QString, QString>& map)
{
    // Starts from the exact match and relaxes it: all words gives true, false, false, and any word
    // gives false three times. With neither of those buttons checked, the exact match stands.
    bool all = true, sequence = true, complete = true;
    QString mode = QStringLiteral("متطابق");
    if (ui->rbAllWords->isChecked()) {
        sequence = complete = false;
        mode = QStringLiteral("كل الكلمات");
    } else if (ui->rbAnyWord->isChecked()) {
        all = sequence = complete = false;
        mode = QStringLiteral("أي كلمة");
    }
    map[QStringLiteral("_entityType")] = QStringLiteral("content");
    map[QStringLiteral("allWords")] = flag(all);
    map[QStringLiteral("exactSequence")] = flag(sequence);
    map[QStringLiteral("completeWords")] = flag(complete);
    map[QStringLiteral("searchString")] = searchText;
    // Both values go into one arg call, which replaces in a single pass, so a "%2" typed by the
    // user is not taken for the mode's place.
    map[QStringLiteral("queryTitle")] = QStringLiteral("فهرس المحتوى عن (%1) %2").arg(searchText, mode);
    return true;
}

CommentsQW::CommentsQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::CommentsQWClass)
{
    ui->setupUi(this);
}

CommentsQW::~CommentsQW()
{
    delete ui;
}

bool CommentsQW::resolveParams()
{
    const QString text = ui->leInput->text();
    if (text.trimmed().isEmpty()) {
        QMessageBox::information(this, QStringLiteral("فهرس التعليقات"),
                                 QStringLiteral("يجب تحديد كلمة بحث أو أكثر للبحث فى الفهرس"));
        return false;
    }
    searchText = text;
    return true;
}

bool CommentsQW::fillParams(QMap<QString, QString>& map)
{
    map[QStringLiteral("_entityType")] = QStringLiteral("comments");
    // The two boxes are independent: both, one or neither may be true.
    map[QStringLiteral("inComment")] = flag(ui->chkInCommentText->isChecked());
    map[QStringLiteral("inTitle")] = flag(ui->chkInTitle->isChecked());
    map[QStringLiteral("text")] = searchText;
    return true;
}

#include "searchui/querywidgets/strangewordsqw.h"

#include "ui_strangewordsqw.h"

#include "searchui/querywidgets/indexcompleter.h"
#include "searchui/querywidgets/nameresolve.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/querywidgets/resolvedialog.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QMessageBox>
#include <QPushButton>

namespace {

const char* const kCacheName = "strange-words";

QString indexTitle()
{
    return QStringLiteral("فهرس الألفاظ الغريبة");
}

Ref<IndexCache> strangeWordsCache(IQueryWidgetHost* host)
{
    return host ? host->getIndexCache(QString::fromLatin1(kCacheName)) : Ref<IndexCache>();
}

} // namespace

StrangeWordsQW::StrangeWordsQW(QWidget* parent, IQueryWidgetHost* host)
    : QueryWidget(parent, host), ui(new Ui::StrangeWordsQWClass)
{
    ui->setupUi(this);
    ui->leWord->setValidator(new TextValidator(ui->leWord));
    on_rbRoot_toggled(false);
}

StrangeWordsQW::~StrangeWordsQW()
{
    // The line edit must not keep pointing at a completer we free.
    ui->leWord->setCompleter(nullptr);
    delete ui;
}

QString StrangeWordsQW::completionField() const
{
    return ui->rbRoot->isChecked() ? QStringLiteral("root") : QStringLiteral("wordText");
}

void StrangeWordsQW::on_rbRoot_toggled(bool)
{
    // One completer; the mode only changes what it lists.
    if (completer)
        refillIndexCompleter(completer, host, QString::fromLatin1(kCacheName), completionField());
    else
        completer = setIndexCompleter(this, ui->leWord, host, QString::fromLatin1(kCacheName),
                                      [this] { return completionField(); });
}

void StrangeWordsQW::beforeSubmit()
{
    if (QCompleter* completer = ui->leWord->completer())
        completer->popup()->close();
}

bool StrangeWordsQW::resolveParams()
{
    const bool byRoot = ui->rbRoot->isChecked();
    QString text = normalizeSearchText(ui->leWord->text());
    ui->leWord->setText(text);
    qint32 id = 0;
    if (!Resolve(text, id, byRoot))
        return false;
    ui->leWord->setText(text);
    resolvedId = id;
    resolvedText = text;
    searchMode = byRoot ? 0 : 1;
    return true;
}

bool StrangeWordsQW::Resolve(QString& text, qint32& id, bool byRoot)
{
    const QString field = byRoot ? QStringLiteral("root") : QStringLiteral("wordText");
    Ref<IndexCache> cache = strangeWordsCache(host);
    if (cache.isNull()) {
        refuseMissingData(this, indexTitle(),
                          QStringLiteral("[StrangeWordsQW:Resolve] could not get indexCache for strangewords."));
        return false;
    }

    QList<int> ids;
    if (!text.isEmpty()) {
        const QString joined = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        ids = cache->getIDs(joined, field);
    } else {
        ids = cache->getAllIDs();
    }

    if (ids.isEmpty()) {
        QMessageBox box(QMessageBox::Information, indexTitle(),
                        QStringLiteral("لم يتم العثور على كلمة تحوى نص البحث المحدد."), QMessageBox::NoButton, this);
        box.addButton(QStringLiteral("حسنًا"), QMessageBox::AcceptRole);
        box.exec();
        return false;
    }

    if (!byRoot) {
        const QStringList words = cache->getValues(ids, QStringLiteral("wordText"));
        int chosen = 0;
        if (ids.size() > 1) {
            ResolveDialog dlg(words, indexTitle(), QStringLiteral("اختر الكلمة من القائمة :"), this);
            dlg.setLayoutDirection(Qt::RightToLeft);
            if (dlg.exec() != QDialog::Accepted || dlg.selectedIndex < 0 || dlg.selectedIndex >= ids.size())
                return false;
            chosen = dlg.selectedIndex;
        }
        id = ids.at(chosen);
        text = cache->getValue(id, QStringLiteral("wordText"));
        return true;
    }

    if (ids.size() == 1) {
        id = ids.first();
        text = cache->getValue(id, QStringLiteral("root"));
        return true;
    }

    // Lower-case names: this lookup compares them exactly.
    const QList<QStringList> rows =
        cache->getValues(ids, QStringList{QStringLiteral("root"), QStringLiteral("wordtext")});
    ResolveDialog dlg(QStringList{QStringLiteral("الجذر"), QStringLiteral("الكلمة")}, rows, indexTitle(),
                      QStringLiteral("اختر الجذر من القائمة :"), this);
    dlg.setLayoutDirection(Qt::RightToLeft);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedIndex < 0 || dlg.selectedIndex >= ids.size())
        return false;
    text = rows.at(dlg.selectedIndex).value(0);
    id = ids.at(dlg.selectedIndex);
    return true;
}

bool StrangeWordsQW::fillParams(QMap<QString, QString>& map)
{
    map[QStringLiteral("_entityType")] = QStringLiteral("strange-words");
    map[QStringLiteral("wordID")] = QString::number(resolvedId);
    map[QStringLiteral("search")] = QString::number(searchMode);
    if (searchMode == 1) {
        map[QStringLiteral("word")] = resolvedText;
        map[QStringLiteral("queryTitle")] = QStringLiteral("فهرس الألفاظ الغريبة عن الكلمة (%1)").arg(resolvedText);
    } else {
        map[QStringLiteral("root")] = resolvedText;
        map[QStringLiteral("queryTitle")] = QStringLiteral("فهرس الألفاظ الغريبة عن الجذر (%1)").arg(resolvedText);
    }
    return true;
}

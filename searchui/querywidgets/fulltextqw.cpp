/*
 * Cleans the typed line, offers completions and writes the words and match options into the search
 * term. Typed text first passes the validator, which may rewrite it; the edit then reaches
 * CompleterItemModel, which asks the host's helper for suggestions and refills its rows for the
 * completer to show. Model and completer exist only when the preferences allow suggestions.
 * resolveParams normalises the line in place, and fillParams reads line and buttons straight from
 * the form.
 */
#include "searchui/querywidgets/fulltextqw.h"

#include "ui_fulltextqw.h"

#include "core/preferencesfile.h"
#include "query/ngram/normalise.h"
#include "search/fts/ftsfold.h"
#include "search/completion/ftshelper.h"
#include "searchui/querywidgets/nameresolve.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>

namespace {

FTSHelper* completionHelper(IQueryWidgetHost* host)
{
    // Null without a host as well as when the host has no helper, so the caller needs one check.
    return host ? host->ftsHelper() : nullptr;
}

// The full-text line's validator, which first takes out of a typed or pasted
// line what a copied text carries and the words never hold: the ornaments
// U+06DE and U+06E9 go; a thin space, the separators, quotes and question
// marks become blanks, as the engine's tokenizer breaks words at them.
class PastedLineValidator : public TextValidator {
public:
    explicit PastedLineValidator(QObject* parent) : TextValidator(parent)
    {
        breaks = QString::fromUtf16(u"\u060C.:/\u200F-,()\u061B{}") // the separators of the line's validator
                 + QString::fromUtf16(u"\"'\u00AB\u00BB\u201C\u201D\u2018\u2019\u061F?\u2009");
    }

    // Breaks are swapped one for one, so only dropped ornaments shift the cursor. For letter,
    // ornament, letter with the cursor at 3, the line shrinks to two characters and the cursor
    // moves to 2; an ornament at or after the cursor leaves it alone.
    State validate(QString& input, int& pos) const override
    {
        QString clean;
        clean.reserve(input.size());
        int cleanPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            const ushort u = input.at(i).unicode();
            // The comparison uses the untouched pos, since i counts in the original line; cleanPos
            // already counts in the shortened one.
            if (u == 0x06DE || u == 0x06E9) {
                if (i < pos)
                    --cleanPos;
                continue;
            }
            clean += breaks.contains(input.at(i)) ? QChar(0x20) : input.at(i);
        }
        // Written back before the base check, which thus judges the cleaned line. The line edit
        // takes over the changed text and cursor.
        input = clean;
        pos = cleanPos;
        return TextValidator::validate(input, pos);
    }

private:
    QString breaks;
};

} // namespace

bool suggestionsEnabled(IQueryWidgetHost* host)
{
    // Without preferences the suggestions are on. Only the flag is used here; count is there
    // because the call takes both.
    PreferencesFile* prefs = host ? host->preferences() : nullptr;
    bool on = true;
    int count = 3;
    if (prefs)
        prefs->getFlagCount(QLatin1String(ftsHelperSettingsKey), on, count);
    return on;
}

CompleterItemModel::CompleterItemModel(QLineEdit* sourceText, QAbstractButton* fullWordsBR, IQueryWidgetHost* host,
                                       QObject* parent)
    : QStandardItemModel(parent), sourceText(sourceText), fullWordsBR(fullWordsBR), host(host)
{
}

void CompleterItemModel::sourceText_textEdited(const QString&)
{
    updateSuggestions();
}

void CompleterItemModel::fullWordsBR_toggled(bool)
{
    updateSuggestions();
}

// An empty list also defeats the shortcut in updateSuggestions, so the next call evaluates the
// line again.
void CompleterItemModel::clearSuggestions()
{
    suggestions.clear();
    clear();
}

void CompleterItemModel::updateSuggestions()
{
    const QString text = zvn::removeDiacritics(sourceText->text());
    const bool fullWords = fullWordsBR->isChecked();
    // Diacritics are already gone, so adding one to a word keeps the rows. An empty list does not
    // count as a match, and the helper is asked again.
    if (text == lastText && fullWords == lastFullWords && !suggestions.isEmpty())
        return;
    lastText = text;
    lastFullWords = fullWords;
    if (lastText.size() <= 2) {
        clearSuggestions();
        return;
    }
    const QStringList words = lastText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Three blanks pass the length test but hold no word.
    if (words.isEmpty()) {
        clearSuggestions();
        return;
    }
    const int wordIndex = words.size() - 1;
    // "ab " has three characters and passes the length test, yet its only word has two.
    if (words.size() == 1 && words.first().size() <= 2) {
        clearSuggestions();
        return;
    }
    if (words.size() > 1 && words.last().size() < 2)
        return; // the rows of the line so far stay until the new word has two letters
    // A trailing blank ends the last word: "abc de" asks for completions of a partial "de", "abc
    // de " takes it as whole.
    const bool lastWordPartial = !lastText.endsWith(QLatin1Char(' '));

    // The helper may be missing when it could not be built at start-up:
    // the line then simply gets no suggestions.
    FTSHelper* helper = completionHelper(host);
    suggestions = helper ? helper->getSuggestions(lastWordPartial, words, wordIndex, !fullWords) : QStringList();
    // clear() also resets the dimensions, so both counts are set again. The model owns the new
    // items and deletes them on the next clear.
    clear();
    setRowCount(suggestions.size());
    setColumnCount(1);
    for (int i = 0; i < suggestions.size(); ++i)
        setItem(i, 0, new QStandardItem(suggestions.at(i)));
}

FullTextQW::FullTextQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::FullTextQWClass)
{
    ui->setupUi(this);
    ui->leInput->setValidator(new PastedLineValidator(ui->leInput));
    if (suggestionsEnabled(host)) {
        auto* model = new CompleterItemModel(ui->leInput, ui->rbFullWords, host, this);
        // textEdited fires for the user's edits but not for setText, so the normalising in
        // resolveParams asks for no suggestions.
        connect(ui->leInput, SIGNAL(textEdited(QString)), model, SLOT(sourceText_textEdited(QString)));
        connect(ui->rbFullWords, SIGNAL(toggled(bool)), model, SLOT(fullWordsBR_toggled(bool)));
        auto* completer = new QCompleter(model, this);
        // The helper has already chosen the rows; filtering them again by the typed line could
        // hide some.
        completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setWrapAround(true);
        ui->leInput->setCompleter(completer);
    }
}

FullTextQW::~FullTextQW()
{
    delete ui;
}

void FullTextQW::on_rbDistFar_toggled(bool)
{
    // Leaving the far option disables the box and checks all words again, so an earlier choice
    // does not linger in the term.
    const bool far = ui->rbDistFar->isChecked();
    ui->gbSearchOption2->setEnabled(far);
    if (!far)
        ui->rbAllWords->setChecked(true);
}

bool FullTextQW::resolveParams()
{
    const QString text = ui->leInput->text();
    if (!fts::hasSearchWord(text)) { // blank, or marks without a letter
        informUser(this, QStringLiteral("النص"), QStringLiteral("يجب تحديد كلمة بحث أو أكثر للبحث فى النص"));
        return false;
    }
    // fillParams takes the words from the line, so the normalised text has to be put back there.
    ui->leInput->setText(normalizeSearchText(text));
    return true;
}

bool FullTextQW::fillParams(QMap<QString, QString>& map)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    map[QStringLiteral("_entityType")] = QStringLiteral("text");
    map[QStringLiteral("allWords")] = flag(ui->rbAllWords->isChecked());
    map[QStringLiteral("exactSequence")] = flag(ui->rbDistNear->isChecked());
    map[QStringLiteral("completeWords")] = flag(ui->rbFullWords->isChecked());
    map[QStringLiteral("searchString")] = ui->leInput->text();
    return true;
}

void FullTextQW::beforeSubmit()
{
    // With suggestions turned off the line has no completer.
    if (QCompleter* completer = ui->leInput->completer())
        completer->popup()->close();
}

/*
 * Turns tile, word and note data into the index maps and strings of a reading view. The results of
 * tileWordMap and wordPlainWordMap fit plainTextOf, which goes from tile to word to plain word to
 * read a selection as text. notesPageHtml builds one table row per note and passes the note
 * through separateTextRuns, which uses runKind to find where a run of characters ends. The
 * functions share no state and work from their arguments alone.
 */
#include "views/readingmaps.h"

namespace reading {

// First tiles {0, 3, 5} with 7 tiles give {0, 0, 0, 1, 1, 2, 2}. Tiles before the first word's
// tile keep the initial 0, and a word that starts past the end claims none.
QVector<int> tileWordMap(const QList<int>& wordFirstTile, int tileCount)
{
    QVector<int> map(qMax(0, tileCount), 0);
    for (int w = 0; w < wordFirstTile.size(); ++w) {
        const int first = qMax(0, wordFirstTile.at(w));
        const int last = w + 1 < wordFirstTile.size() ? wordFirstTile.at(w + 1) - 1 : tileCount - 1;
        for (int t = first; t <= last && t < tileCount; ++t)
            map[t] = w;
    }
    return map;
}

// Ends {1, 3} give {0, 0, 1, 1, 2}: words 0 and 1 form plain word 0, words 2 and 3 plain word 1. p
// starts at -1 because each round fills the words after the previous end; a repeated end adds no
// entry but still counts as a plain word.
QList<int> wordPlainWordMap(const QList<int>& ends)
{
    QList<int> map;
    int c = 0;
    int p = -1;
    for (int e : ends) {
        for (int k = p; k < e; ++k)
            map.append(c);
        p = e;
        ++c;
    }
    map.append(c);
    return map;
}

QString plainTextOf(int firstTile, int lastTile, const QVector<int>& tileWord, const QList<int>& wordPlainWord,
                    const QStringList& plainWords)
{
    if (firstTile < 0 || lastTile < firstTile || lastTile >= tileWord.size())
        return QString();
    const int a = tileWord.at(firstTile);
    const int b = tileWord.at(lastTile);
    // The entry after word b tells whether b closes its plain word, so it must exist; the closing
    // entry of wordPlainWordMap supplies it for the last word.
    if (a < 0 || b + 1 >= wordPlainWord.size())
        return QString();
    const int from = wordPlainWord.at(a);
    // With the map {0, 0, 1, 1, 2}, words 1 to 3 give plain words 0 and 1, words 0 to 2 only plain
    // word 0, and word 0 alone gives to = -1 and an empty text.
    const int to = wordPlainWord.at(b + 1) - 1;
    QString out;
    for (int i = from; i <= to && i < plainWords.size(); ++i)
        out += plainWords.at(i) + QLatin1Char(' ');
    return out.trimmed();
}

QString marksToolTipHtml(const QStringList& labels, const QStringList& values, bool wrap)
{
    QString html = wrap ? QStringLiteral("<html><body dir='rtl'><style type=\"text/css\"> "
                                         "table{border-collapse:collapse;}td{vertical-align:top; "
                                         "horizontal-align:right; padding-right:5pt; }</style> <table border='0'>")
                        : QStringLiteral("<html><body dir='rtl'><style type=\"text/css\"> "
                                         "table{border-collapse:collapse;}td{vertical-align:top; "
                                         "horizontal-align:right; padding-right:5pt;white-space:nowrap; }</style> "
                                         "<table border='0'>");
    // Labels and values pair up by index; what the longer list has beyond the shorter is dropped.
    const int n = qMin(labels.size(), values.size());
    for (int i = 0; i < n; ++i)
        html += QStringLiteral("<tr><td>") + values.at(i) + QStringLiteral("</td><td style='color:red;'>")
                + labels.at(i) + QStringLiteral(":</td></tr>");
    html += QStringLiteral("</table></body></html>");
    return html.trimmed();
}

// "A - B - C" is cut to "A - B " and becomes "A B " with its end blank kept; a title with fewer
// than two hyphens isn't cut.
QString paneTitle(const QString& textTitle)
{
    const int first = textTitle.indexOf(QLatin1Char('-'));
    const int second = first < 0 ? -1 : textTitle.indexOf(QLatin1Char('-'), first + 1);
    QString title = second < 0 ? textTitle : textTitle.left(second);
    title.replace(QStringLiteral(" - "), QStringLiteral(" "));
    return title;
}

QString subjectLine(const QString& subject)
{
    if (subject.isEmpty())
        return QString();
    QString s = subject;
    if (s.size() > 128) {
        // The search starts at 50, so a cut text keeps at least 50 characters and ends before a
        // blank; without a blank from there on, the text stays whole and still gets the dots.
        const int blank = s.indexOf(QLatin1Char(' '), 50);
        if (blank >= 0)
            s = s.left(blank);
        s += QStringLiteral(" ..");
    }
    return QStringLiteral("حديث %1").arg(s);
}

int noteNumberOf(const QString& attribute)
{
    const int bang = attribute.indexOf(QLatin1Char('!'));
    if (bang < 0)
        return -1;
    // "!12a" gives 12, as reading stops at the first character outside 0 to 9; a "!" without
    // digits gives 0, not -1.
    int n = 0;
    for (int i = bang + 1; i < attribute.size(); ++i) {
        const QChar c = attribute.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

QMap<QString, QString> fullTextSearchTerm(const QString& text)
{
    QMap<QString, QString> term;
    term.insert(QStringLiteral("_entityType"), QStringLiteral("text"));
    term.insert(QStringLiteral("searchString"), text);
    term.insert(QStringLiteral("allWords"), QStringLiteral("true"));
    term.insert(QStringLiteral("exactSequence"), QStringLiteral("true"));
    term.insert(QStringLiteral("completeWords"), QStringLiteral("true"));
    term.insert(QStringLiteral("_connectionType"), QStringLiteral("and"));
    return term;
}

namespace {

enum class RunKind { Arabic, OtherLetters, Digits, Marks };

// Letters of any right-to-left script count as Arabic here, and whatever is neither combining
// mark, letter nor number, punctuation included, falls under Marks.
RunKind runKind(QChar c, RunKind previous)
{
    if (c.isMark())
        return previous; // harakat stay with their letter
    if (c.isLetter())
        return c.direction() == QChar::DirR || c.direction() == QChar::DirAL ? RunKind::Arabic : RunKind::OtherLetters;
    if (c.isNumber())
        return RunKind::Digits;
    return RunKind::Marks;
}

// The web view misplaces a text node that starts past its first character
// within a line (collapsed leading blank) or that mixes Arabic letters with
// digits, Latin or punctuation: it draws the run wider than it measured it,
// out over the row's right edge with its start cut off. Every run of one kind
// of character outside the tags therefore gets an element of its own; blanks
// stay between them, so lines still break at the same places.
QString separateTextRuns(const QString& html)
{
    QString out;
    out.reserve(html.size() * 2);
    QString run;
    // kind outlives a flush, so a combining mark right after a tag takes the kind of the character
    // before the tag.
    RunKind kind = RunKind::Marks;
    auto flush = [&] {
        if (!run.isEmpty())
            out += QLatin1String("<span>") + run + QLatin1String("</span>");
        run.clear();
    };
    for (int i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            flush();
            // Tags are copied unchanged, so their attributes get no spans; a "<" without a ">"
            // takes the rest of the text with it.
            const int end = html.indexOf(QLatin1Char('>'), i);
            const int stop = end < 0 ? html.size() : end + 1;
            out += html.midRef(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c.isSpace()) {
            flush();
            out += c;
            continue;
        }
        // An entity is one punctuation character.
        int length = 1;
        RunKind next = runKind(c, kind);
        if (c == QLatin1Char('&')) {
            const int semicolon = html.indexOf(QLatin1Char(';'), i);
            // "&amp;" has its semicolon 4 places on and is taken as 5 characters; an "&" without
            // one within 10 places stands alone.
            if (semicolon > i && semicolon - i <= 10)
                length = semicolon - i + 1;
            next = RunKind::Marks;
        }
        if (!run.isEmpty() && next != kind)
            flush();
        run += html.midRef(i, length);
        kind = next;
        i += length - 1;
    }
    flush();
    return out;
}

} // namespace

QString notesPageHtml(const NotesPage& page)
{
    const QString size = QString::number(page.fontSize);
    QString rows;
    for (int i = 0; i < page.notes.size(); ++i) {
        // Rows with an odd index get the alt class. Anchors count from 1, so index 0 is margin_1,
        // and value(i) leaves the number blank when numbers is shorter than notes.
        rows += QStringLiteral("<tr style=\"font-size:") + size + QStringLiteral("pt;font-family:") + page.fontFamily
                + QStringLiteral(";\" ") + (i % 2 ? QStringLiteral("class=\"alt\"") : QString())
                + QStringLiteral("><td><a name=\"margin_") + QString::number(i + 1)
                + QStringLiteral("\"><span style='white-space:nowrap;'>") + page.numbers.value(i)
                + QStringLiteral("</span></a></td><td>") + separateTextRuns(page.notes.at(i))
                + QStringLiteral("</td></tr>");
    }
    // The script scrolls to a note when the pane's bridge ("hv") asks for it.
    return QStringLiteral("<html> <head dir=\"rtl\"><meta http-equiv=\"Content-Type\" content=\"text/html; "
                          "charset=utf-8\"/><title></title><style type=\"text/css\">table{border-collapse:collapse; "
                          "}tr  { padding-left: 11em; }.alt{background-color:#f0f0f0}a:link         {color: #0000ff; "
                          "text-decoration: none;}a:visited      {color: #0000ff; text-decoration: none;}a:hover      "
                          "  {color: #9A7E7E; text-decoration: underline;}a:active       {color: #9A7E7E; "
                          "text-decoration: none;}td{vertical-align:top; padding-right:5pt; text-align:justify; "
                          "}</style></head><body dir=\"rtl\">   <table border=\"1\" cellspacing=\"0\" "
                          "frame=\"border\" CELLPADDING=4 ><thead><tr style=\"background-color:")
           + page.headerColour + QStringLiteral(";font-size:") + size + QStringLiteral("pt;font-family:")
           + page.fontFamily + QStringLiteral("; color:black; height:20pt;\"><td style=\"width:auto\">")
           + page.numberHeading + QStringLiteral("</td><td>") + page.noteHeading
           + QStringLiteral("</td></tr></thead><tbody>") + rows
           + QStringLiteral("</tbody></table></body><script type=\"text/javascript\">"
                            "hv.marginWVGoto.connect(this, this.gotoAnchor);"
                            "function gotoAnchor(text) {var a = document.getElementsByName(text.replace('#', ''));"
                            "if (a.length > 0) a[0].scrollIntoView(true);}</script></html>");
}

// A path without "/" is returned whole, and one that ends in "/" gives an empty text.
QString siglumOfPath(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace reading

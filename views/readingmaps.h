#pragma once
// The reading pane's pure pieces: the maps between tiles, words and plain
// words, the plain text of a selection, the hover table of a mark, the tab
// title, the subject line, the one-term search and the notes page.
#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace reading {

// The colour of the search-hit marks and of their button.
inline QColor searchMarkColour()
{
    return QColor(Qt::darkGray);
}

// Tile index to word index: the tiles from a word's first tile up to the next
// word's first tile belong to it.
QVector<int> tileWordMap(const QList<int>& wordFirstTile, int tileCount);

// Word index to plain-word index from the plain words' last words (ascending);
// one more entry after the last end maps to the number of plain words.
QList<int> wordPlainWordMap(const QList<int>& ends);

// The whole plain words from the word of firstTile to that of lastTile, joined by
// blanks; a plain word counts only when the selection reaches its last word.
QString plainTextOf(int firstTile, int lastTile, const QVector<int>& tileWord, const QList<int>& wordPlainWord,
                    const QStringList& plainWords);

// The right-to-left hover table of a mark: value, then the label in red.
QString marksToolTipHtml(const QStringList& labels, const QStringList& values, bool wrap);

// The tab title: cut before its second "-", every " - " then a blank.
QString paneTitle(const QString& textTitle);

// The subject line's text; empty without a subject.
QString subjectLine(const QString& subject);

// The note number of a word's attribute text ("!" and digits), -1 without "!".
int noteNumberOf(const QString& attribute);

// The one full-text term of a search from the selected text.
QMap<QString, QString> fullTextSearchTerm(const QString& text);

// The notes page: one row per note with its anchor margin_N, its rendered
// number and its HTML, each run of one kind of character (Arabic letters,
// other letters, digits, punctuation) of its text in an element of its own. Built in one pass, so a "%1" inside a note or
// a fragment stays as it is. numbers holds the rendered number of each note.
struct NotesPage {
    QStringList notes;
    QStringList numbers;
    QString headerColour; // "#rrggbb"
    int fontSize = 12;
    QString fontFamily;
    QString noteHeading;   // rendered "الهامش"
    QString numberHeading; // rendered "م"
};
QString notesPageHtml(const NotesPage& page);

// The siglum of a clicked link: the URL path after its last "/".
QString siglumOfPath(const QString& path);

} // namespace reading

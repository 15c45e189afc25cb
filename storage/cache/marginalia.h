#pragma once
// Marginal notes of a text (dtMarginalia): HTML for the reading pane, with the
// Arabic drawn by the shaper and manuscript sigla linked, or plain text for
// print. Structured notes are XML whose root holds "plain" and "man" elements;
// unstructured notes are running text with colour words and bare sigla.
#include "core/ref.h"

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

struct TextMarginalia {
    qint32 textNumber = 0;
    QStringList notes; // OrderNumber order
};

enum class NoteInk { Black, Blue };

// Text, size, ink, per-word flag to HTML fragments (one per word with the
// flag, else one for the whole text).
using NoteRenderer = std::function<QStringList(const QString& text, int size, NoteInk ink, int perWord)>;

// Stand-in renderer for a build without the shaper's images: the words as
// escaped text.
QStringList plainNoteFragments(const QString& text, int size, NoteInk ink, int perWord);

// A renderer's results kept per (text, size, ink, flag); safe to share between
// the loading job and the GUI thread (the lock is held only for look-ups).
class NoteRenderMemo {
public:
    explicit NoteRenderMemo(NoteRenderer renderer) : renderer(std::move(renderer)) {}
    QStringList render(const QString& text, int size, NoteInk ink, int perWord);

private:
    NoteRenderer renderer;
    QMutex lock;
    QHash<QString, QStringList> memo;
};

// The texts of the root's element children run together; the input itself
// when it is not well-formed XML.
QString xmlToPlainText(const QString& xml);

// HTML of a structured note; the note unchanged when it is not well-formed XML.
QString noteXmlToHtml(const QString& note, const NoteRenderer& render);

// "PUSHTEXTCOLOR"/"POPCOLOR" become blanks and runs of blanks one blank.
QString removeColorMarks(QString text);

// The note as HTML (escaped) with every siglum of the fixed table as a link;
// a siglum after "/", "@" or "--" stays text.
QString linkSigla(const QString& note);

// One entry per note; null when the query fails.
Ref<TextMarginalia> readTextMarginalia(QSqlDatabase db, qint32 textNumber, bool plain, const NoteRenderer& render);

#include "storage/cache/marginalia.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMutexLocker>
#include <QRegExp>
#include <QSqlQuery>
#include <QVariant>

namespace {

const char* const kSigla[] = {
    "ب",
    "ح",
    "د",
    "ر",
    "س",
    "ش",
    "ص",
    "ص[ـ]*ل",
    "ظ\\s*1",
    "ظ\\s*10",
    "ظ\\s*11",
    "ظ\\s*12",
    "ظ\\s*13",
    "ظ\\s*14",
    "ظ\\s*15",
    "ظ\\s*3",
    "ظ\\s*5",
    "ظ\\s*7",
    "ظ\\s*8",
    "ظ\\s*9",
    "ع",
    "ع[ـ]*س",
    "ف",
    "ف\\s*1",
    "ق",
    "ك",
    "ك[ـ]*و\\s*11",
    "ك[ـ]*و\\s*12",
    "ك[ـ]*و\\s*15",
    "ك[ـ]*و\\s*16",
    "ك[ـ]*و\\s*18",
    "ك[ـ]*و\\s*23",
    "ك[ـ]*و\\s*24",
    "ك[ـ]*و\\s*29",
    "ل",
    "م",
    "م[ـ]*ح",
    "ن",
    "الميمنية",
};
static_assert(sizeof(kSigla) / sizeof(kSigla[0]) == 39, "the sigla table has 39 entries");

// Compiled once (thread-safe static); every call matches on its own copy, so
// the match state is never shared. QRegExp keeps the longest alternative at
// the leftmost position, which the table relies on (ظ10 over ظ1).
const QRegExp& siglaPattern()
{
    static const QRegExp pattern = [] {
        QStringList parts;
        for (const char* s : kSigla)
            parts.append(QString::fromUtf8(s));
        // "--" is taken into the hit so that it stays text; one hyphen stays
        // outside and the siglum after it is linked.
        return QRegExp(QStringLiteral("(?:--)?@?/?\\b(") + parts.join(QLatin1Char('|')) + QStringLiteral(")\\b"));
    }();
    return pattern;
}

QString link(const QString& target, const QString& content)
{
    return QStringLiteral("<a href=\"%1\">").arg(target.toHtmlEscaped()) + content + QStringLiteral("</a>");
}

} // namespace

QStringList plainNoteFragments(const QString& text, int, NoteInk, int perWord)
{
    if (!perWord)
        return QStringList(text.toHtmlEscaped());
    QStringList out;
    for (const QString& w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.append(w.toHtmlEscaped());
    return out;
}

QStringList NoteRenderMemo::render(const QString& text, int size, NoteInk ink, int perWord)
{
    const QString key = QStringLiteral("%1|%2|%3|").arg(size).arg(int(ink)).arg(perWord) + text;
    {
        QMutexLocker hold(&lock);
        auto it = memo.constFind(key);
        if (it != memo.constEnd())
            return *it;
    }
    // Rendered outside the lock; two threads may render the same text once each.
    const QStringList fragments = renderer(text, size, ink, perWord);
    QMutexLocker hold(&lock);
    memo.insert(key, fragments);
    return fragments;
}

QString xmlToPlainText(const QString& xml)
{
    QDomDocument doc;
    if (!doc.setContent(xml, false))
        return xml;
    QString out;
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement())
            out += n.toElement().text();
    }
    return out;
}

QString noteXmlToHtml(const QString& note, const NoteRenderer& render)
{
    QDomDocument doc;
    if (!doc.setContent(note, false))
        return note;
    QString out;
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QDomElement e = n.toElement();
        const QString type = e.attribute(QStringLiteral("type")).toLower();
        const QString text = e.text();
        if (type == QLatin1String("plain")) {
            out += render(removeColorMarks(text), 10, NoteInk::Black, 1).join(QLatin1Char(' '));
        } else if (type == QLatin1String("man")) {
            out += QLatin1Char(' ') + link(text, render(text, 10, NoteInk::Blue, 0).join(QLatin1Char(' ')));
        }
    }
    return out;
}

QString removeColorMarks(QString text)
{
    text.replace(QStringLiteral("PUSHTEXTCOLOR"), QStringLiteral(" "));
    text.replace(QStringLiteral("POPCOLOR"), QStringLiteral(" "));
    while (text.contains(QLatin1String("  ")))
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

QString linkSigla(const QString& note)
{
    // Markup in, markup out: the text around the sigla is copied as it is (the
    // caller escapes a plain note once, before linking).
    QRegExp rx = siglaPattern();
    int at = rx.indexIn(note, 0);
    if (at < 0)
        return note;
    QString out;
    int cursor = 0;
    while (at >= 0) {
        if (at > cursor)
            out += note.mid(cursor, at - cursor);
        const QString hit = rx.cap(0);
        cursor = at + hit.size();
        QString clean = hit.trimmed();
        clean.remove(QChar(0x0640));
        clean.remove(QLatin1Char(' '));
        if (clean.startsWith(QLatin1Char('/')) || clean.startsWith(QLatin1Char('@'))
            || clean.startsWith(QLatin1String("--")))
            out += clean;
        else
            out += QStringLiteral("<a href=\"%1\">").arg(clean) + clean + QStringLiteral("</a>");
        if (hit.isEmpty())
            break; // cannot happen with this pattern; guards the loop
        at = rx.indexIn(note, cursor);
    }
    out += note.mid(cursor);
    return out;
}

Ref<TextMarginalia> readTextMarginalia(QSqlDatabase db, qint32 textNumber, bool plain, const NoteRenderer& render)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select [marginaliatext] from dtMarginalia where [textnumber] = %1 order by "
                               "[ordernumber]")
                    .arg(textNumber)))
        return Ref<TextMarginalia>();
    Ref<TextMarginalia> result(new TextMarginalia);
    result->textNumber = textNumber;
    while (q.next()) {
        const QString note = q.value(0).toString();
        if (plain) {
            result->notes.append(xmlToPlainText(note));
            continue;
        }
        QString html = noteXmlToHtml(note, render);
        // A plain note is text: escaped here, once, then its sigla linked.
        if (html == note)
            html = removeColorMarks(linkSigla(note.toHtmlEscaped()));
        result->notes.append(html);
    }
    return result;
}

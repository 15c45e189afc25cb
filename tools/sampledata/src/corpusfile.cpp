/*
 * Turns corpus text into a flat list of blocks and answers key lookups on them. readCorpusFile
 * loads a file and hands its text to parseCorpusText, which goes through it once, appends a block
 * at each header and fills the newest block with the lines below it. Blocks go onto the end of the
 * caller's list, so several files can share one list, and blocks read before a syntax error stay
 * in it.
 */
#include "corpusfile.h"

#include <QFile>
#include <QFileInfo>

namespace sampledata {

// The first pair wins when a key is repeated; values_of returns the whole set in file order.
QString CorpusBlock::value(const QString& key, const QString& fallback) const
{
    for (const auto& kv : values)
        if (kv.first == key)
            return kv.second;
    return fallback;
}

QStringList CorpusBlock::values_of(const QString& key) const
{
    QStringList out;
    for (const auto& kv : values)
        if (kv.first == key)
            out << kv.second;
    return out;
}

bool parseCorpusText(const QString& text, const QString& fileName, QList<CorpusBlock>* blocks, QString* error)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    CorpusBlock* current = nullptr;
    // What a continuation line extends: a value or the last row's last cell.
    enum { None, Value, Row } last = None;
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        const QString line = raw.trimmed();
        const QString where = QStringLiteral("%1:%2").arg(fileName).arg(i + 1);
        // A blank or comment line ends the value before it, so an indented line right after one is
        // an error and not a continuation. The trimmed text is tested, so an indented '#' line is
        // a comment too.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            last = None;
            continue;
        }
        if (raw[0].isSpace()) {
            if (!current || last == None) {
                *error = where + ": continuation line without a value before it";
                return false;
            }
            if (last == Value)
                current->values.last().second += QLatin1Char(' ') + line;
            else
                current->rows.last().last() += QLatin1Char(' ') + line;
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) {
                *error = where + ": block header without ']'";
                return false;
            }
            // "[text 12]" gives the parts "text" and "12"; "[text]" gives one part and leaves the
            // id 0.
            const QStringList parts = line.mid(1, line.size() - 2).simplified().split(QLatin1Char(' '));
            CorpusBlock b;
            b.kind = parts.value(0);
            b.file = fileName;
            b.line = i + 1;
            if (parts.size() > 2) {
                *error = where + ": block header has more than a kind and an id";
                return false;
            }
            if (parts.size() == 2) {
                bool ok = false;
                b.id = parts[1].toLongLong(&ok);
                if (!ok || b.id <= 0) {
                    *error = where + ": block id is not a positive number";
                    return false;
                }
            }
            blocks->append(b);
            // append may move the list's elements, so the pointer is taken again after each new
            // block.
            current = &blocks->last();
            last = None;
            continue;
        }
        if (!current) {
            *error = where + ": line outside of any block";
            return false;
        }
        const int bar = line.indexOf(QLatin1Char('|'));
        const int eq = line.indexOf(QLatin1Char('='));
        // Whichever of '|' and '=' comes first decides: "a | b=c" is a row, while "k = a | b" is a
        // value of k. A line that starts with '=' has no key and ends in the error below.
        if (bar >= 0 && (eq < 0 || bar < eq)) {
            QStringList cells = line.split(QLatin1Char('|'));
            for (QString& c : cells)
                c = c.trimmed();
            current->rows.append(cells);
            last = Row;
        } else if (eq > 0) {
            current->values.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
            last = Value;
        } else {
            *error = where + ": neither 'key = value' nor a row";
            return false;
        }
    }
    return true;
}

bool readCorpusFile(const QString& path, QList<CorpusBlock>* blocks, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = path + ": cannot open";
        return false;
    }
    return parseCorpusText(QString::fromUtf8(f.readAll()), QFileInfo(path).fileName(), blocks, error);
}

} // namespace sampledata

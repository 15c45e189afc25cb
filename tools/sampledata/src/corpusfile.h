// Reader of the corpus text files: blocks of "key = value" lines and "a | b | c" rows.
#pragma once

#include <QString>
#include <QStringList>
#include <QList>
#include <QPair>

namespace sampledata {

struct CorpusBlock {
    QString kind;  // word after "[" ("text", "places", ...)
    qint64 id = 0; // number after the kind, 0 when absent
    QString file;
    int line = 0;                          // line of the "[...]" header
    QList<QPair<QString, QString>> values; // key = value lines, in order
    QList<QStringList> rows;               // a | b | c lines, cells trimmed

    QString value(const QString& key, const QString& fallback = QString()) const;
    QStringList values_of(const QString& key) const;
    QString where() const { return QStringLiteral("%1:%2").arg(file).arg(line); }
};

// Parses one file. Lines starting with '#' are comments; a line that starts with
// blanks continues the previous value (joined with one blank). On a syntax error
// returns false with the reason in *error.
bool parseCorpusText(const QString& text, const QString& fileName, QList<CorpusBlock>* blocks, QString* error);
bool readCorpusFile(const QString& path, QList<CorpusBlock>* blocks, QString* error);

} // namespace sampledata

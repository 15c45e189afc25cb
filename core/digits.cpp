/*
 * Rewrites runs of digits from one locale into another and parses whole numbers typed in ASCII or
 * Arabic digits. localizeDigits and convertDigits differ only in the pattern and locales they hand
 * to replaceDigitRuns, which has rewriteRun convert each run. Parsing is separate: parseNumber
 * narrows the result of parseNumber64, which reads base 10 through digitValue.
 */
#include "core/digits.h"

#include <QRegExp>
#include <limits>

namespace {

// Writes `digits` (one run of the reading locale's digits) in the writing locale.
QString rewriteRun(const QString& run, const QLocale& from, const QLocale& to)
{
    bool ok = false;
    // Going through the value drops leading zeros: "007" is written as 7.
    const qlonglong value = from.toLongLong(run, &ok);
    if (ok)
        return to.toString(value);
    // Longer than 64 bits: map digit by digit rather than lose the number.
    QString out;
    out.reserve(run.size());
    const ushort fromZero = from.zeroDigit().unicode();
    const ushort toZero = to.zeroDigit().unicode();
    int i = 0;
    // Stopping one short of the end leaves one zero of an all-zero run.
    while (i < run.size() - 1 && run.at(i).unicode() == fromZero)
        ++i; // a number drops its leading zeros
    for (; i < run.size(); ++i)
        out.append(QChar(ushort(toZero + (run.at(i).unicode() - fromZero))));
    return out;
}

bool replaceDigitRuns(QString& text, const QRegExp& runTemplate, const QLocale& from, const QLocale& to)
{
    // A copy, since matching stores its position and captures in the QRegExp.
    QRegExp run(runTemplate);
    QString result;
    int pos = 0;
    bool found = false;
    for (;;) {
        const int at = run.indexIn(text, pos);
        if (at < 0)
            break;
        result.append(text.midRef(pos, at - pos));
        result.append(rewriteRun(run.cap(0), from, to));
        pos = at + run.matchedLength();
        found = true;
    }
    if (found) {
        result.append(text.midRef(pos));
        text = result;
    }
    return found;
}

} // namespace

bool localizeDigits(QString& text)
{
    // Built per call: Qt's engine cache makes that cheap, and no match state is shared.
    const QRegExp asciiRun(QStringLiteral("[0-9]+"));
    return replaceDigitRuns(text, asciiRun, QLocale(QLocale::English, QLocale::UnitedStates), QLocale());
}

bool convertDigits(QString& text, const QLocale& from, const QLocale& to)
{
    // For Arabic-Indic digits zero is U+0660 and the pattern [\x660-\x669]+; the ten digits must
    // be consecutive.
    const uint zero = from.zeroDigit().unicode();
    const QRegExp run(QStringLiteral("[\\x%1-\\x%2]+").arg(zero, 0, 16).arg(zero + 9, 0, 16), Qt::CaseSensitive,
                      QRegExp::RegExp);
    return replaceDigitRuns(text, run, from, to);
}

int digitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 0x0660 && u <= 0x0669)
        return u - 0x0660;
    if (u >= 0x06F0 && u <= 0x06F9)
        return u - 0x06F0;
    return -1;
}

qint64 parseNumber64(const QString& text, bool* ok, int base)
{
    if (ok)
        *ok = false;
    const QString s = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    // Empty text or a lone sign is no number: 0, with ok false.
    if (i >= s.size())
        return 0;
    if (base != 10) {
        // Other bases only in ASCII, as QString reads them.
        bool good = false;
        const qint64 v = s.toLongLong(&good, base);
        if (ok)
            *ok = good;
        return good ? v : 0;
    }
    int kind = -1; // which zero digit the number uses
    quint64 value = 0;
    // Negative numbers reach one further, to 9223372036854775808.
    const quint64 limit =
        negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const int d = digitValue(c);
        if (d < 0)
            return 0;
        // Character less value is the zero of its kind: '5' gives 0x30, U+0665 gives 0x660. The
        // first digit fixes the kind; a later one of another kind fails the parse.
        const int k = c.unicode() - d;
        if (kind < 0)
            kind = k;
        else if (k != kind)
            return 0;
        // Tested before multiplying, so value never passes limit: after 922337203685477580 an 8
        // fits only a negative number.
        if (value > (limit - quint64(d)) / 10)
            return 0;
        value = value * 10 + quint64(d);
    }
    if (ok)
        *ok = true;
    // Negated while unsigned, so the lowest qint64 comes out without signed overflow.
    return negative ? qint64(0 - value) : qint64(value);
}

int parseNumber(const QString& text, bool* ok, int base)
{
    bool good = false;
    const qint64 v = parseNumber64(text, &good, base);
    if (!good || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (ok)
        *ok = true;
    return int(v);
}

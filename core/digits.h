#pragma once
// Digits shown to users follow the default (Arabic) locale; text that becomes a
// number may hold Arabic-Indic or ASCII digits.
#include <QLocale>
#include <QString>

// Rewrites each run of ASCII digits as the same number in the default
// locale's digits. True when at least one run was found (text changed in place).
bool localizeDigits(QString& text);

// Rewrites each run of `from`'s ten digits as the same number written by `to`.
bool convertDigits(QString& text, const QLocale& from, const QLocale& to);

// Parses a whole number written in ASCII, Arabic-Indic (U+0660..U+0669) or
// extended Arabic-Indic (U+06F0..U+06F9) digits, optionally signed and with
// surrounding white space. Digit kinds may not be mixed within the number.
qint64 parseNumber64(const QString& text, bool* ok = nullptr, int base = 10);
int parseNumber(const QString& text, bool* ok = nullptr, int base = 10);

// The value of one digit character of any of the three kinds, or -1.
int digitValue(QChar c);

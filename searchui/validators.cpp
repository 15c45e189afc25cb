/*
 * Judges the text of an input field through Qt's validator interface, with localizeDigits
 * rewriting the digits in place before a wrapped validator sees them. The text check answers only
 * Invalid or Acceptable, so a half-typed word of allowed characters passes; the integer check
 * leaves the states between to QIntValidator.
 */
#include "searchui/validators.h"

#include "core/digits.h"

NumbersCorrector::NumbersCorrector(QObject* parent, QValidator* wrapped) : QValidator(parent), wrapped(wrapped) {}

QValidator::State NumbersCorrector::validate(QString& input, int& pos) const
{
    localizeDigits(input);
    // Without a wrapped validator any text passes, and the digit rewriting is the whole effect.
    if (!wrapped)
        return Acceptable;
    return wrapped->validate(input, pos);
}

void NumbersCorrector::fixup(QString& input) const
{
    localizeDigits(input);
}

TextValidator::TextValidator(QObject* parent)
    : QValidator(parent), separators(QString::fromUtf16(u"\u060C.:/\u200F-,()\u061B{}"))
{
}

QValidator::State TextValidator::validate(QString& input, int&) const
{
    // Only the copy is trimmed, so the field keeps its outer blanks; an empty text skips the loop
    // and is Acceptable.
    const QString text = input.trimmed();
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Arabic letters and harakat, and those of the Quranic script (alef wasla,
        // superscript alef, small high and low marks) so that a verse can be pasted.
        const bool quranic = u == 0x0670 || u == 0x0671 || (u >= 0x06D6 && u <= 0x06DC) || (u >= 0x06DF && u <= 0x06E8)
                             || (u >= 0x06EA && u <= 0x06ED);
        if ((u >= 0x0621 && u <= 0x065F) || quranic) {
            if (!allowLetters)
                return Invalid;
        } else if (u >= 0x0660 && u <= 0x0669) {
            if (!allowDigits)
                return Invalid;
        } else if (u != 0x0020 && !(allowSeparators && separators.contains(c))) {
            return Invalid;
        }
    }
    return Acceptable;
}

void TextValidator::fixup(QString&) const {}

IntValidator::IntValidator(int bottom, int top, QObject* parent) : QIntValidator(bottom, top, parent) {}

QValidator::State IntValidator::validate(QString& input, int& pos) const
{
    QString trimmed = input.trimmed();
    return QIntValidator::validate(trimmed, pos);
}

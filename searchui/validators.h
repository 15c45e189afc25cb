#pragma once
// Validators of the search page's line edits: Arabic script only for names and
// words, and number fields that show Arabic-Indic digits as the user types.
#include <QIntValidator>
#include <QString>
#include <QValidator>

// Localizes the digits of the input, then lets the wrapped validator (not owned;
// may be null) judge it.
class NumbersCorrector : public QValidator {
public:
    NumbersCorrector(QObject* parent, QValidator* wrapped);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    QValidator* wrapped;
};

// Arabic letters and harakat and blanks; digits and separators only when allowed.
class TextValidator : public QValidator {
public:
    explicit TextValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    bool allowDigits = false;
    bool allowLetters = true;
    bool allowSeparators = false;
    QString separators;
};

// A QIntValidator that ignores blanks around the number.
class IntValidator : public QIntValidator {
public:
    IntValidator(int bottom, int top, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
};

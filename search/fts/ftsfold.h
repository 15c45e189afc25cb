#pragma once
// The one folding of full-text words, shared by the index writer and the query
// encoder, so that what a reader cannot see or does not type never decides a match:
// - alef wasla is alef;
// - alef with madda is alef followed by the madda mark, which, like the harakat,
//   counts only when a query holds it (جاء finds جَآءَ; آمن finds either spelling);
// - superscript alef stays, as an ignorable mark that the engine also lets stand
//   for a typed alef (مالك and ملك both find مَٰلِكِ);
// - the tatweel goes, so a mark or hamza written on it sits on the letter before;
// - the Quranic small marks become the standard marks they stand for (the small
//   high dotless head as sukun, the open tanween as tanween) or are dropped, as
//   are the small waw and yeh; a hamza mark on alef, waw or yeh joins its letter;
// - each run of combining marks is put in canonical order;
// - a word's final yeh is written as alef maksura.
#include <QString>

namespace fts {

const ushort SuperscriptAlef = 0x0670;
const ushort Alef = 0x0627;
const ushort Yeh = 0x064A;
const ushort AlefMaksura = 0x0649;
const ushort AlefMadda = 0x0622;
const ushort Madda = 0x0653;

// The text folded as above; characters outside these rules are kept as they stand.
QString foldText(const QString& text);
// The same without the rule of the final yeh (for lines whose own rules write it).
QString foldScript(const QString& text);

// Alef followed by the madda mark written as the one letter alef with madda, as a
// reader reads it (words of the index shown, a search line written back).
QString composeMadda(QString text);

// A letter or digit of a word, after folding (not a mark, the tatweel or the superscript alef).
bool isFoldedLetter(QChar c);

// Does the text hold a word with a letter or digit? A query without one is no query.
bool hasSearchWord(const QString& text);

} // namespace fts

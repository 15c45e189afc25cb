#pragma once
// Brute-force reference for full-text queries: texts and terms folded as a
// reader sees them, then the term's characters in order, the word's harakat,
// superscript alef and tatweel skippable between them; no index involved.
// The folding is written here a second time, from its rules, on purpose.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace oracle {

const QChar kAlef(0x0627), kSuperscriptAlef(0x0670), kYeh(0x064A), kAlefMaksura(0x0649);

// The harakat in canonical order (fathatan .. sukun, then the superscript alef
// and the madda).
inline int markRank(QChar c)
{
    static const QString order = QString::fromUtf16(u"\u064B\u064C\u064D\u064E\u064F\u0650\u0651\u0652\u0670\u0653");
    return order.indexOf(c);
}

inline bool ignorable(QChar c)
{
    return c.unicode() == 0x0640 || markRank(c) >= 0;
}

inline bool letter(QChar c)
{
    return c.isLetterOrNumber() && c.unicode() != 0x0640;
}

inline QString fold(const QString& text)
{
    QString s;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == 0x0640)
            continue;
        if (u == 0x0671)
            s += kAlef;
        else if (u == 0x0622)
            s += QString::fromUtf16(u"\u0627\u0653");
        else if (u == 0x06E1)
            s += QChar(0x0652);
        else if (u >= 0x08F0 && u <= 0x08F2)
            s += QChar(0x064B + (u - 0x08F0));
        else if (u == 0x0654 || u == 0x0655) {
            int base = s.size() - 1;
            while (base >= 0 && markRank(s[base]) >= 0)
                --base;
            const ushort b = base >= 0 ? s[base].unicode() : 0;
            if (u == 0x0655 && b == 0x0627)
                s[base] = QChar(0x0625);
            else if (u == 0x0654 && b == 0x0627)
                s[base] = QChar(0x0623);
            else if (u == 0x0654 && b == 0x0648)
                s[base] = QChar(0x0624);
            else if (u == 0x0654 && (b == 0x064A || b == 0x0649))
                s[base] = QChar(0x0626);
        } else if (u == 0x0656 || (u >= 0x06D6 && u <= 0x06ED && u != 0x06DD && u != 0x06DE && u != 0x06E9))
            continue;
        else
            s += c;
    }
    // Runs of harakat sorted.
    for (int i = 0; i < s.size(); ++i) {
        int j = i;
        while (j < s.size() && markRank(s[j]) >= 0)
            ++j;
        if (j - i > 1) {
            QString run = s.mid(i, j - i);
            std::stable_sort(run.begin(), run.end(), [](QChar a, QChar b) { return markRank(a) < markRank(b); });
            s.replace(i, j - i, run);
        }
        i = j;
    }
    return s;
}

// Words of a text or query, folded, each word's final yeh as alef maksura.
inline QStringList words(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{M}\\p{N}]+"));
    QStringList out = fold(text).split(separators, Qt::SkipEmptyParts);
    for (QString& w : out) {
        for (int i = w.size() - 1; i >= 0; --i)
            if (letter(w[i])) {
                if (w[i] == kYeh)
                    w[i] = kAlefMaksura;
                break;
            }
    }
    return out;
}

// One word per entry, as the index writer takes given word positions.
inline QStringList positions(const QStringList& entries)
{
    QStringList out;
    for (const QString& e : entries)
        out << words(e).join(QString());
    return out;
}

// The terms of a query: its words that hold a letter.
inline QStringList terms(const QString& query)
{
    QStringList out;
    for (const QString& w : words(query))
        if (std::any_of(w.begin(), w.end(), letter))
            out << w;
    return out;
}

// A term character stands for a word character: itself, alef and superscript
// alef for each other, and at the term's last letter alef maksura for yeh.
inline bool same(const QString& term, int ti, QChar w)
{
    const QChar t = term[ti];
    if (t == w)
        return true;
    if ((t == kAlef && w == kSuperscriptAlef) || (t == kSuperscriptAlef && w == kAlef))
        return true;
    if (t != kAlefMaksura || w != kYeh)
        return false;
    for (int k = ti + 1; k < term.size(); ++k)
        if (letter(term[k]))
            return false;
    return true;
}

// Does term match word from word position wi on, term position ti?
inline bool matchFrom(const QString& term, int ti, const QString& word, int wi, bool complete)
{
    if (ti == term.size()) {
        if (!complete)
            return true;
        for (int k = wi; k < word.size(); ++k)
            if (!ignorable(word[k]))
                return false;
        return true;
    }
    if (wi == word.size())
        return false;
    if (same(term, ti, word[wi]) && matchFrom(term, ti + 1, word, wi + 1, complete))
        return true;
    return ti > 0 && ignorable(word[wi]) && matchFrom(term, ti, word, wi + 1, complete);
}

inline bool termMatches(const QString& term, const QString& word, bool complete)
{
    for (int i = 0; i < word.size(); ++i) {
        if (matchFrom(term, 0, word, i, complete))
            return true;
        if (complete && !ignorable(word[i]))
            return false;
    }
    return false;
}

struct Query {
    QStringList terms;
    bool all, complete, exact;
};

// Marks as the engine gives them (term number, or terms + 1 inside a phrase);
// all 0 when the record is no hit.
inline QVector<int> marks(const Query& q, const QStringList& recordWords, bool* hit)
{
    const int n = recordWords.size(), t = q.terms.size();
    QVector<int> m(n, 0);
    auto at = [&](int k, int j) { return termMatches(q.terms[k], recordWords[j], q.complete); };
    if (q.all && q.exact) {
        for (int p = 0; p + t <= n;) {
            bool ok = true;
            for (int k = 0; k < t && ok; ++k)
                ok = at(k, p + k);
            if (ok) {
                for (int k = 0; k < t; ++k)
                    m[p + k] = t + 1;
                p += t;
            } else {
                ++p;
            }
        }
        *hit = m.contains(t + 1);
        return m;
    }
    QVector<bool> found(t, false);
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < t; ++k)
            if (at(k, j)) {
                m[j] = k + 1;
                found[k] = true;
            }
    *hit = q.all ? !found.contains(false) : found.contains(true);
    if (!*hit)
        m.fill(0);
    return m;
}

} // namespace oracle

// The rules before the folding, kept to show that it only adds hits: characters
// equal as they stand, only harakat and the tatweel skippable.
namespace oracle::legacy {

inline bool ignorable(QChar c)
{
    const ushort u = c.unicode();
    return u == 0x0640 || (u >= 0x064B && u <= 0x0652);
}

inline bool matchFrom(const QString& term, int ti, const QString& word, int wi, bool complete)
{
    if (ti == term.size()) {
        for (int k = wi; complete && k < word.size(); ++k)
            if (!ignorable(word[k]))
                return false;
        return true;
    }
    if (wi == word.size())
        return false;
    if (word[wi] == term[ti] && matchFrom(term, ti + 1, word, wi + 1, complete))
        return true;
    return ti > 0 && ignorable(word[wi]) && matchFrom(term, ti, word, wi + 1, complete);
}

inline bool termMatches(const QString& term, const QString& word, bool complete)
{
    for (int i = 0; i < word.size(); ++i) {
        if (matchFrom(term, 0, word, i, complete))
            return true;
        if (complete && !ignorable(word[i]))
            return false;
    }
    return false;
}

inline bool hit(const QStringList& terms, const QStringList& recordWords, bool all, bool complete, bool exact)
{
    if (all && exact) {
        for (int p = 0; p + terms.size() <= recordWords.size(); ++p) {
            int k = 0;
            while (k < terms.size() && termMatches(terms[k], recordWords[p + k], complete))
                ++k;
            if (k == terms.size())
                return true;
        }
        return false;
    }
    int found = 0;
    for (const QString& t : terms)
        found += std::any_of(recordWords.begin(), recordWords.end(),
                             [&](const QString& w) { return termMatches(t, w, complete); });
    return all ? found == terms.size() : found > 0;
}

} // namespace oracle::legacy

/*
 * Turns a marked-up body into words and marks, then turns the words into the stored strings. lex
 * cuts the text into a flat list of items, and parseBody walks that list with a stack of open
 * marks and a prefix of markers waiting for the next word. encodeWord then gives one word its
 * UTF-8 form and joinWords strings the encoded words together; toWordData runs both for a whole
 * list. Parsing stops at the first problem, returns false and puts the message in *error.
 */
#include "textmarkup.h"

#include <QRegularExpression>

namespace sampledata {

namespace {

// The words are compared one by one with the cores of consecutive word items, and code is the
// sub-token code of the whole phrase.
struct Formula {
    QStringList words;
    int code;
};

// The eulogy and the honorifics, each drawn as one mark.
const QList<Formula>& formulas()
{
    // Built once, on the first call. Words must match exactly, so a spelling with harakat is read
    // as ordinary words. Whole words are compared, so no entry can match as the beginning of
    // another.
    static const QList<Formula> list = {
        {QString::fromUtf8("صلى الله عليه وسلم").split(' '), kEulogy},
        {QString::fromUtf8("رضى الله عنهما").split(' '), 29},
        {QString::fromUtf8("رضى الله عنهم").split(' '), 31},
        {QString::fromUtf8("رضى الله عنها").split(' '), 28},
        {QString::fromUtf8("رضى الله عنهن").split(' '), 30},
        {QString::fromUtf8("رضى الله عنه").split(' '), 27},
        {QString::fromUtf8("عليهما السلام").split(' '), 24},
        {QString::fromUtf8("عليهم السلام").split(' '), 22},
        {QString::fromUtf8("عليها السلام").split(' '), 23},
        {QString::fromUtf8("عليهن السلام").split(' '), 25},
        {QString::fromUtf8("عليه السلام").split(' '), 22},
    };
    return list;
}

bool isLeadingPunct(QChar c)
{
    return c == QChar(0x00AB);
}
bool isTrailingPunct(QChar c)
{
    return c == QChar(0x060C) || c == QChar(0x061F) || c == QChar(0x00BB);
}

enum ItemKind { WordItem, Open, Close, VerseSep, LineStart, LineMiddle, LineEnd };

// An item with kind WordItem and an empty core is a lone '«'. It exists only while lex runs, which
// joins it to the next word or fails.
struct Item {
    ItemKind kind;
    QString lead, core, trail; // WordItem
    QString markKind, markArg; // Open
};

// Checks characters and spacing only; whether marks, verses and lines of poetry nest properly is
// left to parseBody. Positions in the messages are indexes into body.
bool lex(const QString& body, QList<Item>* items, QString* error)
{
    int i = 0;
    const int n = body.size();
    // These characters end a word without a space, so "w<<" is a word and a line start.
    auto isBreak = [](QChar c) {
        return c.isSpace() || c == '{' || c == '}' || c == '*' || c == '<' || c == '>' || c == '|';
    };
    while (i < n) {
        const QChar c = body[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Only a space or another brace may stand before '{', so "*{" and "<<{" fail too.
        if (c == '{') {
            // A letter glued to a mark would silently become a word of its own.
            if (i > 0 && !body[i - 1].isSpace() && body[i - 1] != '{' && body[i - 1] != '}') {
                *error = QStringLiteral("'{' glued to the word before it at %1").arg(i);
                return false;
            }
            int j = i + 1;
            while (j < n && !body[j].isSpace() && body[j] != '}')
                ++j;
            const QString head = body.mid(i + 1, j - i - 1);
            // The first colon splits the head, so "verses:2:255" gives the kind "verses" and the
            // argument "2:255".
            const int colon = head.indexOf(':');
            if (colon <= 0 || colon == head.size() - 1) {
                *error = QStringLiteral("mark '{%1' needs kind:id").arg(head);
                return false;
            }
            items->append({Open, {}, {}, {}, head.left(colon), head.mid(colon + 1)});
            // j stands on the space or '}' that ended the head, which the next round handles.
            i = j;
            continue;
        }
        // After '}' only a space, a brace, trailing punctuation or the end may follow; "}>>" needs
        // a space between.
        if (c == '}') {
            if (i + 1 < n && !body[i + 1].isSpace() && body[i + 1] != '}' && body[i + 1] != '{'
                && !isTrailingPunct(body[i + 1])) {
                *error = QStringLiteral("'}' glued to the word after it at %1").arg(i);
                return false;
            }
            items->append({Close, {}, {}, {}, {}, {}});
            ++i;
            continue;
        }
        if (c == '*') {
            items->append({VerseSep, {}, {}, {}, {}, {}});
            ++i;
            continue;
        }
        // At the last character mid() returns just that one, so no pair matches and a single '<',
        // '>' or '|' falls through to the stray check.
        const QString two = body.mid(i, 2);
        if (two == QLatin1String("<<")) {
            items->append({LineStart, {}, {}, {}, {}, {}});
            i += 2;
            continue;
        }
        if (two == QLatin1String("||")) {
            items->append({LineMiddle, {}, {}, {}, {}, {}});
            i += 2;
            continue;
        }
        if (two == QLatin1String(">>")) {
            items->append({LineEnd, {}, {}, {}, {}, {}});
            i += 2;
            continue;
        }
        if (c == '<' || c == '>' || c == '|') {
            *error = QStringLiteral("stray '%1' at %2").arg(c).arg(i);
            return false;
        }
        // Every break character has been dealt with above, so the word has at least one character
        // and the loop moves on.
        int j = i;
        while (j < n && !isBreak(body[j]))
            ++j;
        const QString w = body.mid(i, j - i);
        i = j;
        // [a, b) is the core. An opening '«', four letters, '»' and '،' make seven characters with
        // a = 1 and b = 5, which leaves two characters in the trail. Punctuation between letters
        // stays in the core and is refused below.
        int a = 0, b = w.size();
        while (a < b && isLeadingPunct(w[a]))
            ++a;
        while (b > a && isTrailingPunct(w[b - 1]))
            --b;
        Item it{WordItem, w.left(a), w.mid(a, b - a), w.mid(b), {}, {}};
        for (QChar ch : it.core) {
            if (!isArabicWordChar(ch)) {
                *error =
                    QStringLiteral("character U+%1 in word '%2'").arg(ch.unicode(), 4, 16, QLatin1Char('0')).arg(w);
                return false;
            }
        }
        for (QChar ch : it.lead + it.trail)
            if (!isLeadingPunct(ch) && !isTrailingPunct(ch)) {
                *error = QStringLiteral("punctuation in word '%1'").arg(w);
                return false;
            }
        if (it.core.isEmpty()) {
            // Punctuation standing alone goes with the word before it (or after it, for '«').
            if (!it.lead.isEmpty() && it.trail.isEmpty()) {
                items->append({WordItem, it.lead, {}, {}, {}, {}});
                continue;
            }
            bool attached = false;
            // Looks back past closing braces to the nearest other item. Only a real word takes the
            // punctuation; after '<<', '||', '>>', '*' or an opening mark it is an error. The
            // space before it is dropped.
            for (int k = items->size() - 1; k >= 0; --k) {
                const ItemKind kind = (*items)[k].kind;
                if (kind == Close)
                    continue; // "{...}،" keeps the comma with the marked word
                if (kind == WordItem && !(*items)[k].core.isEmpty()) {
                    (*items)[k].trail += it.lead + it.trail;
                    attached = true;
                }
                break;
            }
            if (!attached) {
                *error = QStringLiteral("punctuation '%1' without a word").arg(w);
                return false;
            }
            continue;
        }
        items->append(it);
    }
    // A lone '«' joins the word that follows it.
    for (int k = 0; k + 1 < items->size(); ++k) {
        Item& it = (*items)[k];
        if (it.kind == WordItem && it.core.isEmpty()) {
            Item& next = (*items)[k + 1];
            // The next item must be a word with letters, so '«' standing apart before '{' fails;
            // it has to be written inside the mark.
            if (next.kind != WordItem || next.core.isEmpty()) {
                *error = QStringLiteral("'«' without a word after it");
                return false;
            }
            next.lead = it.lead + next.lead;
            // The references it and next are no longer valid after this. Stepping k back makes the
            // loop look at the merged word again.
            items->removeAt(k);
            --k;
        }
    }
    // The loop above stops one short of the last item, so a '«' there needs its own check.
    if (!items->isEmpty() && items->last().kind == WordItem && items->last().core.isEmpty()) {
        *error = QStringLiteral("'«' at the end of the text");
        return false;
    }
    return true;
}

// Each character gets a sub-token of length 1. This keeps the rule that the lengths of a word's
// sub-tokens add up to token.size(), counted in QChars and not in UTF-8 bytes.
void addPunct(Word* w, const QString& punct)
{
    for (QChar c : punct) {
        w->token += c;
        w->subtokens.append({kText, 1});
    }
}

// A mark whose '}' has not come yet. start and partStart are indexes of the next word to be added
// when the mark or verse part begins; part counts the verse parts already finished.
struct OpenMark {
    QString kind;
    qint64 entity = 0;
    int start = 0;
    // verses only
    int sura = 0, first = 0, last = 0, part = 0, partStart = 0;
    bool quran = false;
};

// "2:255-257" gives sura 2, first 255 and last 257; "1:5" gives first and last 5. It does not
// check how many verses the surah has.
bool parseVerseArg(const QString& arg, OpenMark* m)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+):(\\d+)(?:-(\\d+))?$"));
    const auto match = re.match(arg);
    if (!match.hasMatch())
        return false;
    m->sura = match.captured(1).toInt();
    m->first = match.captured(2).toInt();
    m->last = match.captured(3).isEmpty() ? m->first : match.captured(3).toInt();
    // Verses stay below 1000 because parseBody packs surah and verse into one number as surah *
    // 1000 + verse. A number too large for toInt() becomes 0 and fails here as well.
    return m->sura >= 1 && m->sura <= 114 && m->first >= 1 && m->last >= m->first && m->last < 1000;
}

} // namespace

// The gaps are deliberate limits of the accepted set: Arabic-Indic digits, the end-of-ayah sign
// U+06DD and letters such as peh U+067E are refused.
bool isArabicWordChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x0621 && u <= 0x063A)
           || (u >= 0x0640 && u <= 0x065F)
           // the Quranic script: superscript alef, alef wasla, small high and low marks
           || u == 0x0670 || u == 0x0671 || (u >= 0x06D6 && u <= 0x06DC) || (u >= 0x06DF && u <= 0x06E8)
           || (u >= 0x06EA && u <= 0x06ED);
}

// If lex fails, out is left as it was; on a later failure it holds the words and marks read so
// far, so use it only when the result is true.
bool parseBody(const QString& body, ParsedBody* out, QString* error)
{
    QList<Item> items;
    if (!lex(body, &items, error))
        return false;
    out->words.clear();
    out->marks.clear();
    QList<OpenMark> stack;
    QList<Subtoken> pendingPrefix; // zero-length or reference sub-tokens for the next word
    // The characters that the waiting sub-tokens cover; both must be handed over and cleared
    // together.
    QString pendingPrefixText;
    bool inLine = false, lineHasMiddle = false;

    for (int k = 0; k < items.size(); ++k) {
        const Item& it = items[k];
        switch (it.kind) {
        case Open: {
            OpenMark m;
            m.kind = it.markKind;
            m.start = out->words.size();
            if (m.kind == QLatin1String("verses")) {
                if (!parseVerseArg(it.markArg, &m)) {
                    *error = QStringLiteral("bad verse reference '%1'").arg(it.markArg);
                    return false;
                }
                m.quran = true;
                m.partStart = m.start;
                QString ref = QString::fromUtf8("@س%1أ%2").arg(m.sura).arg(m.first);
                if (m.last != m.first)
                    ref += QStringLiteral("-%1").arg(m.last);
                ref += QStringLiteral("@(");
                // The length covers the whole reference: 2:255-257 makes a text of 13 characters.
                // It is shown in front of the first quoted word.
                pendingPrefix.append({kQuranOpen, int(ref.size())});
                pendingPrefixText += ref;
            } else {
                bool ok = false;
                m.entity = it.markArg.toLongLong(&ok);
                if (!ok || m.entity <= 0) {
                    *error = QStringLiteral("mark '%1' needs a positive id").arg(it.markArg);
                    return false;
                }
            }
            stack.append(m);
            break;
        }
        case VerseSep:
        case Close: {
            // Only the innermost mark counts, so a '*' inside another mark nested in the quotation
            // is refused.
            if (stack.isEmpty() || (it.kind == VerseSep && !stack.last().quran)) {
                *error = it.kind == Close ? QStringLiteral("'}' without '{'")
                                          : QStringLiteral("'*' outside of a verse quotation");
                return false;
            }
            OpenMark& m = stack.last();
            // The last word added so far. If none was added since the part or mark began, end is
            // below its start.
            const int end = out->words.size() - 1;
            if (m.quran) {
                if (end < m.partStart) {
                    *error = QStringLiteral("empty verse part");
                    return false;
                }
                // One mark per verse: for 2:255-257 the three parts get the entities 2255, 2256
                // and 2257.
                out->marks.append({m.kind, qint64(m.sura) * 1000 + m.first + m.part, m.partStart, end});
                ++m.part;
                m.partStart = end + 1;
                // Leaves the switch with the quotation still open; only '}' goes on to the count
                // and the closing sub-tokens.
                if (it.kind == VerseSep)
                    break;
                if (m.part != m.last - m.first + 1) {
                    *error =
                        QStringLiteral("quotation of %1 verses has %2 parts").arg(m.last - m.first + 1).arg(m.part);
                    return false;
                }
                Word& w = out->words.last();
                w.subtokens.append({kQuranClose, 0});
                w.subtokens.append({kQuranReference, 0});
            } else {
                if (end < m.start) {
                    *error = QStringLiteral("mark %1:%2 covers no word").arg(m.kind).arg(m.entity);
                    return false;
                }
                // Marks are added as they close, so an inner mark comes before the one around it.
                out->marks.append({m.kind, m.entity, m.start, end});
            }
            stack.removeLast();
            break;
        }
        case LineStart:
            if (inLine) {
                *error = QStringLiteral("'<<' inside a line of poetry");
                return false;
            }
            inLine = true;
            lineHasMiddle = false;
            pendingPrefix.append({kVerseLineStart, 0});
            break;
        case LineMiddle:
            // At most one '||' to a line; a line without any is accepted.
            if (!inLine || lineHasMiddle) {
                *error = QStringLiteral("misplaced '||'");
                return false;
            }
            lineHasMiddle = true;
            pendingPrefix.append({kVerseLineMiddle, 0});
            break;
        case LineEnd:
            // A prefix still waiting means that no word followed '<<' or '||', as in "<< w || >>".
            if (!inLine || out->words.isEmpty() || !pendingPrefix.isEmpty()) {
                *error = QStringLiteral("misplaced '>>'");
                return false;
            }
            inLine = false;
            out->words.last().subtokens.append({kVerseLineEnd, 0});
            break;
        case WordItem: {
            Word w;
            // A formula starting here becomes one mark word.
            int taken = 0;
            for (const Formula& f : formulas()) {
                bool match = true;
                for (int m = 0; m < f.words.size() && match; ++m) {
                    const int idx = k + m;
                    // The words must be consecutive items, so a brace, '*' or line sign between
                    // them prevents a match. Punctuation is allowed only before the first word and
                    // after the last, since the joined phrase is a single sub-token with no room
                    // for it inside.
                    if (idx >= items.size() || items[idx].kind != WordItem || items[idx].core != f.words[m]
                        || (m > 0 && !items[idx].lead.isEmpty())
                        || (m + 1 < f.words.size() && !items[idx].trail.isEmpty()))
                        match = false;
                }
                if (match) {
                    taken = f.words.size();
                    const QString text = f.words.join(' ');
                    w.token = pendingPrefixText;
                    w.subtokens = pendingPrefix;
                    addPunct(&w, it.lead);
                    w.token += text;
                    // The spaces count too: "عليه السلام" is one sub-token of length 11. head
                    // stays empty, but the word still takes a position that marks can cover.
                    w.subtokens.append({f.code, int(text.size())});
                    addPunct(&w, items[k + taken - 1].trail);
                    break;
                }
            }
            if (!taken) {
                w.token = pendingPrefixText;
                w.subtokens = pendingPrefix;
                addPunct(&w, it.lead);
                w.token += it.core;
                w.head = it.core;
                w.subtokens.append({kText, int(it.core.size())});
                addPunct(&w, it.trail);
                taken = 1;
            }
            pendingPrefix.clear();
            pendingPrefixText.clear();
            out->words.append(w);
            // The loop's own ++k passes the last word, so a formula of four words adds three here.
            k += taken - 1;
            break;
        }
        }
    }
    if (!stack.isEmpty()) {
        *error = QStringLiteral("mark %1 is not closed").arg(stack.last().kind);
        return false;
    }
    if (inLine) {
        *error = QStringLiteral("line of poetry without '>>'");
        return false;
    }
    if (!pendingPrefix.isEmpty()) {
        *error = QStringLiteral("markup at the end of the text without a word");
        return false;
    }
    // An empty or blank body gets through lex with no items and is refused here.
    if (out->words.isEmpty()) {
        *error = QStringLiteral("empty text");
        return false;
    }
    return true;
}

// A word of four letters with a comma gives the group "32:4,32:1". A mark word gives the head
// "<w></w>" and an empty bareHead.
EncodedWord encodeWord(const Word& w)
{
    EncodedWord e;
    // Nothing is escaped. Words from parseBody cannot hold '<' or '&', because lex refuses them;
    // words from elsewhere must keep to that.
    e.token = "<w>" + w.token.toUtf8() + "</w>";
    e.bareHead = w.head.toUtf8();
    e.head = "<w>" + e.bareHead + "</w>";
    for (int k = 0; k < w.subtokens.size(); ++k) {
        if (k)
            e.group += ',';
        e.group += QByteArray::number(w.subtokens[k].code) + ':' + QByteArray::number(w.subtokens[k].length);
    }
    return e;
}

// The pointers are only read and must not be null. Token, head and group are written for every
// word, so their positions agree; clearedText and ctHeadWords leave out words without a head. With
// a formula as word 2 of 0..3, ctHeadWords is "0,1,3".
WordDataBytes joinWords(const QVector<const EncodedWord*>& words)
{
    WordDataBytes d;
    int n = 0;
    for (int i = 0; i < words.size(); ++i) {
        const EncodedWord& w = *words[i];
        d.tokenizedWords += w.token;
        d.headWords += w.head;
        if (i)
            d.subtokens += ';';
        d.subtokens += w.group;
        if (!w.bareHead.isEmpty()) {
            // Counts the heads written, not i, so a text that opens with a formula gets no
            // separator in front.
            if (n++) {
                d.clearedText += ' ';
                d.ctHeadWords += ',';
            }
            d.clearedText += w.bareHead;
            d.ctHeadWords += QByteArray::number(i);
        }
    }
    return d;
}

WordData toWordData(const QList<Word>& words)
{
    QVector<EncodedWord> enc;
    for (const Word& w : words)
        enc << encodeWord(w);
    QVector<const EncodedWord*> ptrs;
    // Pointers are taken only once enc is complete, as appending could move its elements. enc must
    // outlive the call to joinWords.
    for (const EncodedWord& e : enc)
        ptrs << &e;
    const WordDataBytes b = joinWords(ptrs);
    return {QString::fromUtf8(b.tokenizedWords), QString::fromUtf8(b.headWords), QString::fromUtf8(b.clearedText),
            QString::fromUtf8(b.ctHeadWords), QString::fromUtf8(b.subtokens)};
}

} // namespace sampledata

/*
 * Rules are stored as trees of words: addRule follows or extends the path of a rule's words from
 * its root and marks the last node with the value and a fresh order number. The filter then
 * searches the trees from every word of the text and rewrites it rule by rule, lowest order first.
 * The nodes hash owns the nodes, while roots and the child and sibling links only point into it,
 * so clear empties them together.
 */
#include "shaper/codes/namfilter.h"

#include <QMap>

#include <atomic>

namespace RXZomelShaper {

namespace {
// Orders every node process-wide, so rules match in the order they were added.
std::atomic<int> filterCounter{0};
} // namespace

NameNode* NamFilter::createNode(const QString& word, NameNode* firstChild, NameNode* nextSibling, int depth)
{
    auto* node = new NameNode;
    node->word = word;
    node->firstChild = firstChild;
    node->nextSibling = nextSibling;
    node->depth = depth;
    node->order = filterCounter++;
    node->factory = this;
    nodes.insert(node, node);
    return node;
}

bool NamFilter::removeNode(NameNode* node)
{
    if (!nodes.remove(node))
        return false;
    delete node;
    return true;
}

void NamFilter::clear()
{
    qDeleteAll(nodes.keys());
    nodes.clear();
    roots.clear();
    ruleMatchers.clear();
}

NamFilter::~NamFilter()
{
    clear();
}

bool NamFilter::addRule(const QString& name, const QString& value, RuleErrorSink* sink)
{
    const QStringList words = name.split(QLatin1Char(' '));
    NameNode* current = roots.value(words.first());
    if (!current) {
        current = createNode(words.first(), nullptr, nullptr, 0);
        roots.insert(words.first(), current);
    }
    for (int j = 1; j < words.size(); ++j) {
        NameNode* child = current->firstChild;
        NameNode* last = nullptr;
        while (child && child->word != words[j]) {
            last = child;
            child = child->nextSibling;
        }
        if (!child) {
            child = createNode(words[j], nullptr, nullptr, current->depth + 1);
            if (last)
                last->nextSibling = child;
            else
                current->firstChild = child;
        }
        current = child;
    }
    // When the path already ends a rule, the loop above has created nothing, so the refusal leaves
    // the tree as it was and the earlier rule keeps its value.
    if (current->isRuleEnd) {
        if (sink)
            sink->report(QStringLiteral("Failed to add rule \n") + name + QStringLiteral(" = ") + value);
        return false;
    }
    current->isRuleEnd = true;
    current->value = value;
    current->ruleName = name;
    // The order is renewed because the node may be older than its rule: with "a b c" added before
    // "a b", the node of "b" already exists but must rank after the longer rule.
    current->order = filterCounter++;
    ruleMatchers.append(QStringMatcher(name));
    return true;
}

// Only the last word of a rule may match as a prefix; the words before it must be equal. The root
// is looked up by the whole word, so a rule of one word needs an exact match.
void NamFilter::search(const NameNode* node, const QStringList& words, int position, int start, int threshold,
                       QList<Occurrence>& found) const
{
    const QString& word = words.at(position);
    const bool last = position + 1 >= words.size();
    if (node->isRuleEnd) {
        if (!word.startsWith(node->word))
            return;
        if (node->order > threshold)
            found.append(Occurrence{node, start});
        // A rule end can also be an inner word of a longer rule, so the search goes on below it
        // while words remain.
        if (word != node->word || last)
            return;
    } else if (last || word != node->word) {
        return;
    }
    for (const NameNode* child = node->firstChild; child; child = child->nextSibling)
        search(child, words, position + 1, start, threshold, found);
}

QString NamFilter::filter(QString& text) const
{
    text = text.trimmed();
    if (text.isEmpty() || !mayMatch(text))
        return text;
    QStringList words = text.split(QLatin1Char(' '));
    int threshold = -1;
    for (;;) {
        QList<Occurrence> found;
        for (int s = 0; s < words.size(); ++s) {
            const NameNode* root = roots.value(words.at(s));
            if (root)
                search(root, words, s, s, threshold, found);
        }
        if (found.isEmpty())
            break;
        const NameNode* first = found.first().end;
        for (const Occurrence& o : found)
            if (o.end->order < first->order)
                first = o.end;
        // Later passes accept only higher orders, so a rule is applied in one pass at most and the
        // loop ends even if a value contains its own rule's words.
        threshold = first->order;
        // Going from the back keeps the start positions of the earlier occurrences valid while the
        // list changes length.
        for (int i = found.size() - 1; i >= 0; --i) {
            const Occurrence& o = found.at(i);
            if (o.end != first)
                continue;
            // With the rule "a b" = "c", the text "x a bq y" has start 1 and depth 1, so t is 2;
            // the rest "q" of the last word stays on the value, giving "x cq y".
            const int t = o.start + o.end->depth;
            // An earlier rewrite of the same rule may have shortened the list.
            if (t >= words.size())
                continue;
            const QString rewritten = (QStringList(words.mid(0, o.start)).join(QLatin1Char(' ')) + QLatin1Char(' ')
                                       + o.end->value + words.at(t).mid(o.end->word.size()) + QLatin1Char(' ')
                                       + QStringList(words.mid(t + 1)).join(QLatin1Char(' ')))
                                          .trimmed();
            text = rewritten;
            words = text.split(QLatin1Char(' '));
        }
    }
    return text;
}

bool NamFilter::mayMatch(const QString& text) const
{
    // A rule matches its words in a row, the last as a prefix: its text stands
    // in the text. Most texts hold none, and then need no splitting.
    for (const QStringMatcher& rule : ruleMatchers)
        if (rule.indexIn(text) >= 0)
            return true;
    return false;
}

int NamFilter::ruleCount() const
{
    int n = 0;
    for (const NameNode* node : nodes)
        n += node->isRuleEnd ? 1 : 0;
    return n;
}

QStringList NamFilter::rules() const
{
    QMap<int, QString> byOrder;
    for (const NameNode* node : nodes)
        if (node->isRuleEnd)
            byOrder.insert(node->order, node->ruleName + QStringLiteral(" = ") + node->value);
    return byOrder.values();
}

} // namespace RXZomelShaper

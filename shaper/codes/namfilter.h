#pragma once
// The name filter: rules that replace sequences of glyph names, kept as a graph
// of name nodes (one path per rule) and applied in the order of the rules file.
#include "shaper/host/shaperhost.h"

#include <QHash>
#include <QStringMatcher>
#include <QVector>
#include <QString>
#include <QStringList>

namespace RXZomelShaper {

class NameNode {
public:
    QString word;
    QString value;
    QString ruleName;
    NameNode* firstChild = nullptr;
    NameNode* nextSibling = nullptr;
    int depth = 0;
    bool isRuleEnd = false;
    int order = 0;
    INameNodeFactory* factory = nullptr;
};

class RuleErrorSink {
public:
    virtual void report(const QString& message) = 0;
    virtual ~RuleErrorSink() {}
};

class NamFilter : public INameNodeFactory {
public:
    NamFilter() = default;
    NameNode* createNode(const QString& word, NameNode* firstChild, NameNode* nextSibling, int depth) override;
    bool removeNode(NameNode* node) override;
    void clear() override;
    ~NamFilter() override;

    NamFilter(const NamFilter&) = delete;
    NamFilter& operator=(const NamFilter&) = delete;

    // False when the rule's words end at a node that already ends a rule.
    bool addRule(const QString& name, const QString& value, RuleErrorSink* sink);
    QString filter(QString& text) const;

    int ruleCount() const;
    // "name = value" of every rule, in the order they apply.
    QStringList rules() const;

private:
    struct Occurrence {
        const NameNode* end;
        int start;
    };
    bool mayMatch(const QString& text) const;
    void search(const NameNode* node, const QStringList& words, int position, int start, int threshold,
                QList<Occurrence>& found) const;

    QHash<QString, NameNode*> roots;
    QHash<NameNode*, NameNode*> nodes;
    QVector<QStringMatcher> ruleMatchers; // every rule's words as written
};

} // namespace RXZomelShaper

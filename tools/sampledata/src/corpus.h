// The sample corpus as read from its text files, checked for consistency.
#pragma once

#include "corpusfile.h"
#include "textmarkup.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace sampledata {

struct Book {
    int id = 0;
    QString title, access;
    int order = 0;
};
struct Node {
    int id = 0, book = 0, parent = 0;
    QString title;
    int startSerial = 0, endSerial = 0;
};
struct Person {
    int id = 0;
    QString name;
};
struct NamedEntity {
    int id = 0;
    QString name;
    QStringList forms;
};
struct StrangeWord {
    int id = 0;
    QString word, root, meaning, source;
};
struct Verse {
    int id = 0;
    QString text;
};
struct Poem {
    int id = 0;
    QString text, bahr, rhyme;
};
struct Grade {
    int id = 0;
    QString statement;
};
struct Garh {
    int id = 0, grade = 0, judger = 0, rawy = 0;
};
struct ConnIndex {
    int id = 0;
    QString title, name;
};
struct Manuscript {
    int book = 0, order = 0;
    QString name, title, info;
};
struct Takhrij {
    int index = 0;
    QString connId;
    int attached = 0;
    int attachmentNumber = 0;
};

struct Text {
    int number = 0;
    int book = 0;
    int node = 0;   // 0: the text has no content node
    int hadith = 0; // 0: unnumbered
    bool qudsi = false;
    QList<QList<int>> chains; // person ids, nearest to the compiler first
    QString famous;
    QList<Takhrij> takhrij;
    QStringList notes;
    QList<QPair<int, QString>> speakers; // poem id, the poet it is ascribed to
    ParsedBody body;
};

struct Corpus {
    QList<Book> books;
    QList<Node> nodes; // parents before children, file order among siblings
    QList<Person> persons;
    QMap<QString, QList<NamedEntity>> named; // places, dates, communities, matenNames
    QList<StrangeWord> strangeWords;
    QList<Verse> verses;
    QList<Poem> poems;
    QList<Grade> grades;
    QList<Garh> garh;
    QList<ConnIndex> connIndexes;
    QList<Manuscript> manuscripts;
    QList<QPair<QString, QString>> properties;
    QList<Text> texts;
};

// The index names of dtIndices with their ids, in id order.
const QList<QPair<int, QString>>& indexNames();
int indexIdOf(const QString& name); // -1 when unknown

// Reads every "*.txt" file of the folder (in name order) and checks the whole.
bool loadCorpus(const QString& folder, Corpus* corpus, QString* error);
bool buildCorpus(const QList<CorpusBlock>& blocks, Corpus* corpus, QString* error);

// Start and end serials of the content nodes (pre-order per book).
void assignSerials(Corpus* corpus);

} // namespace sampledata

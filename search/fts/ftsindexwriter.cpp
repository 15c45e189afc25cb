/*
 * Gathers records in memory as strings of alphabet indexes and writes them out as tables of
 * little-endian 32-bit numbers. addText and addWords both go through addWord, which feeds the
 * dictionary shared by the collections and the word list of the current record. Word ids do not
 * exist until write sorts the dictionary and builds a trie from it; the collections' files are
 * then written in terms of those ids, so they fit only the dictionary of the same run.
 */
#include "search/fts/ftsindexwriter.h"

#include "search/fts/ftsfiles.h"

#include <QDir>
#include <QSaveFile>
#include <QTextCodec>
#include <QtEndian>
#include <algorithm>

namespace {

void putInt(QByteArray* out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, reinterpret_cast<uchar*>(b));
    out->append(b, 4);
}

bool saveFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile replaces the old file only at commit, so a failed write leaves the earlier file
    // whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = QString("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// Header of biased offsets, then the lists.
QByteArray listFile(const std::vector<std::vector<qint32>>& lists)
{
    QByteArray out;
    // The offsets count list entries but start at the header's size in bytes. Two lists of 2 and 1
    // entries give h = 12 and the header 12, 14, 15: the differences are the lengths, and taking
    // off the first value gives the entry where a list starts.
    const qint32 h = qint32(4 * (lists.size() + 1));
    qint32 offset = h;
    putInt(&out, offset);
    for (const auto& l : lists) {
        offset += qint32(l.size());
        putInt(&out, offset);
    }
    for (const auto& l : lists)
        for (qint32 v : l)
            putInt(&out, v);
    return out;
}

// Collection names come from the database and become file names in the folder.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != "." && name != ".." && name != "dic" && !name.contains('/')
           && !name.contains('\\') && !name.contains(QChar(0));
}

} // namespace

void FtsIndexWriter::addCollection(const QString& collection)
{
    collections[collection];
}

FtsIndexWriter::FtsIndexWriter()
{
    codec = QTextCodec::codecForName("windows-1256");
    if (codec)
        tokens = TokenizerTables::standard(codec, &ignorable);
}

bool FtsIndexWriter::addWord(std::vector<QByteArray>* record, const QByteArray& bytes)
{
    QByteArray key;
    key.reserve(bytes.size());
    // Bytes without an index are dropped and the rest close up into one word. An index above 127
    // may turn negative as a char, so write reads it back through quint8.
    for (char c : bytes) {
        int a = tokens.alphabetIndexOf(uchar(c));
        if (a > 0)
            key.append(char(a));
    }
    if (key.isEmpty())
        return false;
    if (key.size() > fts::WordTrie::MaxWordLength) {
        ++skipped; // longer than the engine spells
        return false;
    }
    dictionary.insert(key, 0);
    record->push_back(key);
    return true;
}

void FtsIndexWriter::addText(const QString& collection, qint32 recordId, const QString& text)
{
    if (!codec)
        return;
    // A record's subscript in both ids and words is its record index, so the two must grow
    // together. The empty list goes in first, and a record without words still keeps its place.
    Collection& c = collections[collection];
    c.ids.push_back(recordId);
    c.words.emplace_back();
    for (const QByteArray& t : tokens.tokenize(ftsEncode(codec, text)))
        if (tokens.isWordToken(t))
            addWord(&c.words.back(), t);
}

int FtsIndexWriter::addWords(const QString& collection, qint32 recordId, const QStringList& words)
{
    if (!codec)
        return 0;
    Collection& c = collections[collection];
    c.ids.push_back(recordId);
    c.words.emplace_back();
    // Encoded in one pass: the blanks between the entries stay blanks.
    QStringList entries = words;
    // A blank separates the entries after the join, so one left inside an entry would make two
    // positions of it.
    for (QString& w : entries)
        w.remove(QLatin1Char(' '));
    for (const QByteArray& w : ftsEncode(codec, entries.join(' ')).split(' '))
        addWord(&c.words.back(), w);
    return int(c.words.back().size());
}

bool FtsIndexWriter::write(const QString& folder, QString* error) const
{
    if (!codec) {
        *error = "the windows-1256 text codec is not available";
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *error = "cannot create " + folder;
        return false;
    }
    // Word ids in sorted order are the trie's preorder, so every node's words
    // are one contiguous range of ids.
    QList<QByteArray> sorted = dictionary.keys();
    std::sort(sorted.begin(), sorted.end());
    QHash<QByteArray, int> ids;
    ids.reserve(sorted.size());
    std::vector<qint32> parent{0}, firstWord{0}, subtree{0}, wordNodes;
    std::vector<quint8> character{0};
    std::vector<qint32> path; // nodes of the previous word
    QByteArray previous;
    int id = 0;
    for (auto it = sorted.constBegin(); it != sorted.constEnd(); ++it, ++id) {
        const QByteArray& w = *it;
        // Only the part not shared with the previous word gets new nodes. With ab, abc, b: ab
        // makes nodes 1 and 2, abc adds 3 below 2, and b adds 4 below the root. firstWord is then
        // 0, 0, 0, 1, 2 and subtree 3, 2, 2, 1, 1, so node 1 covers the ids 0 and 1.
        int common = 0;
        while (common < w.size() && common < previous.size() && w[common] == previous[common])
            ++common;
        path.resize(size_t(common));
        for (int k = common; k < w.size(); ++k) {
            parent.push_back(k == 0 ? 0 : path.back());
            firstWord.push_back(id);
            subtree.push_back(0);
            character.push_back(quint8(w[k]));
            path.push_back(qint32(parent.size() - 1));
        }
        // The root is not in path, so it is counted by itself.
        subtree[0]++;
        for (qint32 n : path)
            subtree[size_t(n)]++;
        wordNodes.push_back(path.back());
        ids.insert(w, id);
        previous = w;
    }
    const qint32 nodeCount = qint32(parent.size());

    QByteArray dfa;
    putInt(&dfa, nodeCount);
    putInt(&dfa, 0); // node characters are alphabet indexes as they stand
    putInt(&dfa, 0);
    putInt(&dfa, qint32(wordNodes.size()));
    for (qint32 n : wordNodes)
        putInt(&dfa, n);
    // A node takes 19 bytes: four integers, two zero bytes and its character.
    for (qint32 k = 0; k < nodeCount; ++k) {
        putInt(&dfa, parent[size_t(k)]);
        putInt(&dfa, 0);
        putInt(&dfa, firstWord[size_t(k)]);
        putInt(&dfa, subtree[size_t(k)]);
        dfa.append(2, '\0');
        dfa.append(char(character[size_t(k)]));
    }

    const qint32 b = 1, n = tokens.lastCode;
    std::vector<std::vector<qint32>> pairs(size_t(n) * size_t(n + 1));
    // Nodes are grouped by their character and the one before it, with column n for a character
    // that begins a word. With n = 3, character 2 after character 1 falls in cell 0 + 1 * 4 = 4,
    // and at the start of a word in cell 3 + 4 = 7. The root has no character and is left out.
    for (qint32 k = 1; k < nodeCount; ++k) {
        qint32 p = parent[size_t(k)];
        qint32 col = p == 0 ? n : character[size_t(p)] - b;
        pairs[size_t(col + (character[size_t(k)] - b) * (n + 1))].push_back(k);
    }
    QByteArray ind;
    putInt(&ind, n);
    putInt(&ind, b);
    ind.append(ignorable.left(256));
    qint32 start = 0;
    for (const auto& l : pairs) {
        putInt(&ind, start);
        start += qint32(l.size());
    }
    putInt(&ind, start);
    for (const auto& l : pairs)
        for (qint32 k : l)
            putInt(&ind, k);

    const QString dic = folder + "/dic";
    if (!saveFile(dic + ".ind", ind, error) || !saveFile(dic + ".dfa", dfa, error)
        || !saveFile(dic + ".tok", tokens.image(), error))
        return false;

    for (auto it = collections.constBegin(); it != collections.constEnd(); ++it) {
        if (!isPlainName(it.key())) {
            *error = QString("collection name \"%1\" is not a plain file name").arg(it.key());
            return false;
        }
    }
    for (auto it = collections.constBegin(); it != collections.constEnd(); ++it) {
        const Collection& c = it.value();
        QByteArray rid;
        for (qint32 r : c.ids)
            putInt(&rid, r);
        std::vector<std::vector<qint32>> records(c.words.size());
        // Sized by the whole dictionary, so a word that this collection lacks still has its
        // (empty) list.
        std::vector<std::vector<qint32>> postings(wordNodes.size());
        for (size_t r = 0; r < c.words.size(); ++r) {
            for (const QByteArray& w : c.words[r]) {
                const qint32 wid = ids.value(w);
                records[r].push_back(wid);
                auto& l = postings[size_t(wid)];
                // Records come in ascending order, so looking at the last entry is enough to list
                // a record once, however often it repeats the word.
                if (l.empty() || l.back() != qint32(r))
                    l.push_back(qint32(r));
            }
        }
        const QString base = folder + "/" + it.key();
        if (!saveFile(base + ".rid", rid, error) || !saveFile(base + ".rcd", listFile(records), error)
            || !saveFile(base + ".wrd", listFile(postings), error))
            return false;
    }
    return true;
}

#include "search/completion/ftshelper.h"

#include "core/checksumfile.h"
#include "core/filemodes.h"
#include "core/log.h"
#include "core/preferencesfile.h"
#include "core/progressproxy.h"
#include "query/ngram/normalise.h"
#include "query/ngram/streamcheck.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <vector>

const char* const ftsHelperSettingsKey = "FTSHSettings";

IFTSHelperHost::~IFTSHelperHost() = default;

namespace {

const QChar wordStart(0x0024); // "$" marks the start of a word in the character index

void writeInts(QDataStream& out, const QVector<int>& v)
{
    out << qint32(v.size());
    for (int x : v)
        out << qint32(x);
}

bool readInts(QDataStream& in, QVector<int>& v)
{
    qint32 n = 0;
    in >> n;
    if (!zvn::countFits(in, n, 4))
        return false;
    v.resize(n);
    for (int i = 0; i < n; ++i) {
        qint32 x = 0;
        in >> x;
        v[i] = x;
    }
    return in.status() == QDataStream::Ok;
}

// A level's keys, largest first as QDataStream writes a map.
void writeKeys(QDataStream& out, const QMap<QPair<int, int>, int>& keys)
{
    out << qint32(keys.size());
    for (auto it = keys.end(); it != keys.begin();) {
        --it;
        out << qint32(it.key().first) << qint32(it.key().second) << qint32(it.value());
    }
}

bool readKeys(QDataStream& in, QMap<QPair<int, int>, int>& keys, int runCount)
{
    qint32 n = 0;
    in >> n;
    if (!zvn::countFits(in, n, 12))
        return false;
    for (int i = 0; i < n; ++i) {
        qint32 a = 0, b = 0, run = 0;
        in >> a >> b >> run;
        if (run < 0 || run >= runCount)
            return false;
        keys.insert(qMakePair(int(a), int(b)), int(run));
    }
    return in.status() == QDataStream::Ok;
}

} // namespace

FTSHelper::FTSHelper(const QString& name, QObject* parent, IFTSHelperHost* host)
    : QObject(parent), name(name), host(host)
{
}

void FTSHelper::adoptHost(std::unique_ptr<IFTSHelperHost> owned)
{
    ownedHost = std::move(owned);
    host = ownedHost.get();
}

FTSHelper* startFtsHelper(QObject* parent, std::unique_ptr<IFTSHelperHost> host,
                          std::function<void(qint32, qint32)> progress)
{
    FTSHelper* helper = startFtsHelper(parent, host.get(), std::move(progress));
    if (helper)
        helper->adoptHost(std::move(host));
    return helper;
}

FTSHelper* startFtsHelper(QObject* parent, IFTSHelperHost* host, std::function<void(qint32, qint32)> progress)
{
    auto* helper = new FTSHelper(QStringLiteral("fth"), parent, host);
    if (progress)
        QObject::connect(helper, &FTSHelper::progress, helper, progress);
    if (!helper->initialize(-1, false)) {
        writeLog(QStringLiteral("HadithApplication::initialize() failed to initialize full text search helper."));
        delete helper;
        return nullptr;
    }
    return helper;
}

bool FTSHelper::initialize(qint32 n, bool rebuild)
{
    const int previousOrder = order;
    if (n == -1) {
        bool on = true;
        int count = 3;
        if (PreferencesFile* prefs = host->preferences())
            prefs->getFlagCount(QLatin1String(ftsHelperSettingsKey), on, count);
        order = count;
        if (!on)
            return true; // suggestions off: nothing loaded, nothing found
    } else {
        order = n;
    }
    indexPath = host->dataFile(QStringLiteral("%1.ng").arg(name));
    if (rebuild) {
        // A cancelled or failed rebuild keeps the old file and the loaded
        // index; the run length must keep matching them.
        if (build() && load())
            return true;
        order = previousOrder;
        return false;
    }
    if (load())
        return true;
    return build() && load();
}

bool FTSHelper::reportProgress(int done, int total)
{
    emit progress(done, total);
    if (!progressProxy)
        return true;
    progressProxy->updateProgress(done, total);
    return !progressProxy->wasCanceled();
}

bool FTSHelper::build()
{
    QSqlDatabase db = host->database();
    if (!db.isValid())
        return false;
    QSqlQuery countQuery(db);
    if (!countQuery.exec(QStringLiteral("select count(*) from dtXmlText")) || !countQuery.next())
        return false;
    const int total = countQuery.value(0).toInt();
    if (total == 0)
        return false;
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("select TextNumber, ClearedText from dtXmlText order by TextNumber")))
        return false;

    QMap<QString, int> wordIds;
    NGram2 model;
    NGram<QChar> chars;
    int done = 0;
    while (rows.next()) {
        const QStringList words =
            zvn::removeDiacritics(rows.value(1).toString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& w : words)
            if (w.length() >= 2 && !wordIds.contains(w))
                wordIds.insert(w, wordIds.size() + 1);
        model.add(words, order);
        if (++done % progressBatch == 0 && !reportProgress(done, total))
            return false;
    }

    done = 0;
    for (auto it = wordIds.constBegin(); it != wordIds.constEnd(); ++it) {
        QList<QChar> tokens{wordStart};
        for (const QChar c : it.key())
            tokens.append(c);
        chars.add(it.value(), tokens);
        if (++done % progressBatch == 0 && !reportProgress(done, wordIds.size()))
            return false;
    }
    QMap<qint32, QString> byId;
    for (auto it = wordIds.constBegin(); it != wordIds.constEnd(); ++it)
        byId.insert(it.value(), it.key());

    // Written aside and renamed into place, so a failed write keeps the old file.
    checksum::removeSums(indexPath);
    QSaveFile file(indexPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&file);
    zvn::setCacheStreamFormat(out);
    out << qint16(fileMagic) << qint32(order);
    out << qint32(byId.size());
    for (auto it = byId.end(); it != byId.begin();) {
        --it;
        out << qint32(it.key()) << it.value();
    }
    chars.save(out);
    out << qint32(model.levels.size());
    writeInts(out, model.unigrams.counts);
    out << qint32(model.unigrams.dictionary.size());
    for (auto it = model.unigrams.dictionary.end(); it != model.unigrams.dictionary.begin();) {
        --it;
        out << it.key() << qint32(it.value());
    }
    out << qint32(model.unigrams.tokens.size());
    for (const QString& t : model.unigrams.tokens)
        out << t;
    for (int i = 1; i < model.levels.size(); ++i) {
        writeInts(out, model.levels.at(i)->counts);
        writeKeys(out, model.levels.at(i)->keys);
    }
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    filemodes::setFileMode(indexPath);
    return checksum::sealWholeFile(indexPath);
}

bool FTSHelper::load()
{
    QFile file(indexPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size() || !checksum::wholeMatches(indexPath, bytes))
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    zvn::setCacheStreamFormat(in);
    qint16 magic = 0;
    qint32 fileOrder = 0;
    in >> magic >> fileOrder;
    if (in.status() != QDataStream::Ok || magic != fileMagic || fileOrder != order)
        return false;

    // Read into locals: a damaged file leaves the loaded indexes as they were.
    QMap<qint32, QString> byId;
    qint32 n = 0;
    in >> n;
    if (!zvn::countFits(in, n, 8))
        return false;
    for (int i = 0; i < n; ++i) {
        qint32 id = 0;
        QString word;
        in >> id >> word;
        byId.insert(id, word);
    }
    NGram<QChar> chars;
    if (in.status() != QDataStream::Ok || !chars.load(in))
        return false;

    NGram2 model;
    qint32 levelCount = 0;
    in >> levelCount;
    if (in.status() != QDataStream::Ok || levelCount < 1 || !zvn::countFits(in, levelCount - 1, 8))
        return false;
    if (!readInts(in, model.unigrams.counts))
        return false;
    in >> n;
    if (!zvn::countFits(in, n, 8))
        return false;
    for (int i = 0; i < n; ++i) {
        QString token;
        qint32 id = 0;
        in >> token >> id;
        if (id < 0 || id >= model.unigrams.counts.size())
            return false;
        model.unigrams.dictionary.insert(token, id);
    }
    in >> n;
    if (!zvn::countFits(in, n, 4))
        return false;
    model.unigrams.tokens.resize(n);
    for (int i = 0; i < n; ++i)
        in >> model.unigrams.tokens[i];
    for (int i = 1; i < levelCount; ++i) {
        auto level = std::make_shared<NGramIndex2>(i + 1, i == 1 ? nullptr : model.levels.at(i - 1));
        if (!readInts(in, level->counts) || !readKeys(in, level->keys, level->counts.size()))
            return false;
        model.levels.append(level);
    }
    if (in.status() != QDataStream::Ok)
        return false;
    wordsById = byId;
    charIndex = chars;
    wordModel = model;
    return true;
}

QStringList FTSHelper::wordsForIds(const QList<int>& ids) const
{
    QStringList out;
    out.reserve(ids.size());
    for (int id : ids)
        out << wordsById.value(id);
    return out;
}

int FTSHelper::editDistance(const QString& a, const QString& b)
{
    const int m = a.length(), n = b.length();
    std::vector<int> table(size_t(m + 1) * size_t(n + 1));
    auto at = [&](int i, int j) -> int& { return table[size_t(i) * size_t(n + 1) + size_t(j)]; };
    for (int i = 0; i <= m; ++i)
        at(i, 0) = i;
    for (int j = 0; j <= n; ++j)
        at(0, j) = j;
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j)
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1,
                                 at(i - 1, j - 1) + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
    return at(m, n);
}

QStringList FTSHelper::getSuggestions(bool completeWord, QStringList words, qint32 index, bool anywhere)
{
    if (words.isEmpty() || index < 0 || index >= words.size())
        return QStringList();
    const QString typed = words.at(index);

    if (completeWord) {
        QList<QChar> tokens;
        if (!anywhere)
            tokens.append(wordStart);
        for (const QChar c : typed)
            tokens.append(c);
        const QList<int> ids = charIndex.find(tokens);
        if (ids.isEmpty())
            return QStringList();
        const QStringList found = wordsForIds(ids);
        // Nearest to what was typed first; equal distances in string order.
        std::vector<std::pair<int, QString>> ranked;
        ranked.reserve(size_t(found.size()));
        for (const QString& w : found)
            ranked.emplace_back(editDistance(w, typed), w);
        std::sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) {
            return x.first != y.first ? x.first < y.first : QString::compare(x.second, y.second) < 0;
        });
        QStringList candidates;
        for (const auto& r : ranked)
            candidates << r.second;
        if (words.size() == 1)
            return candidates;

        // Keep the lines whose words occur together somewhere in the texts.
        const int k = words.size();
        QStringList lines;
        if (wordModel.levels.size() < k)
            return lines;
        const NGramIndex2* level = wordModel.levels.at(k - 1).get();
        for (const QString& c : candidates) {
            QStringList line = words;
            line[index] = c;
            const QList<int> lineIds = wordModel.idsOf(line);
            if (lineIds.contains(-1) || !level)
                continue;
            const int run = level->lookup(lineIds, 0);
            if (run >= 0 && level->countOf(run) > 0)
                lines << line.join(QLatin1Char(' '));
        }
        return lines;
    }

    const int k = words.size();
    if (k >= wordModel.levels.size())
        return QStringList();
    const QList<int> ids = wordModel.idsOf(words);
    if (ids.contains(-1))
        return QStringList();
    const NGramIndex2* level = wordModel.levels.at(k).get();
    QStringList next;
    for (int id : level->successors(ids, 0, maxNextWords))
        next << wordModel.unigrams.tokens.value(id);
    next.sort();
    const QString line = words.join(QLatin1Char(' '));
    QStringList out;
    for (const QString& w : next)
        out << line + QLatin1Char(' ') + w;
    return out;
}

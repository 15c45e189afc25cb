// zvn-tool text: one text of a data folder as the viewer sees it: its title,
// location and content path, its parsed word data and its notes as plain text.
// The caches are opened (built when missing) by the viewer's own steps; the
// database is read through our driver and never enciphered.
#include "toolcommand.h"

#include "core/log.h"
#include "core/digits.h"
#include "storage/cache/textdata.h"
#include "storage/db/apphost.h"
#include "storage/cache/connectionscache.h"
#include "storage/cache/contentindexcache.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/marginalia.h"
#include "storage/cache/relationscache.h"
#include "storage/cache/textlocation.h"
#include "storage/db/database.h"
#include "storage/sql/sqlitedriver.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

namespace {

class ToolTextHost : public ITextPlaces {
public:
    explicit ToolTextHost(const QString& folder) : folder(folder) {}
    ~ToolTextHost() override
    {
        for (QFuture<bool>& job : jobs)
            job.waitForFinished();
        for (const QString& name : qAsConst(names))
            QSqlDatabase::removeDatabase(name);
    }

    QSqlDatabase database() override
    {
        bool open = false;
        QSqlDatabase db = cacheDatabase(&open);
        return open ? db : QSqlDatabase();
    }
    QString dataFile(const QString& name) const override { return QDir(folder).filePath(name); }
    QSqlDatabase cacheDatabase(bool* opened)
    {
        const QString name = QStringLiteral("zvn-tool-text-%1").arg(quintptr(QThread::currentThreadId()));
        if (!QSqlDatabase::contains(name)) {
            zvn::sql::registerSqliteDriver();
            QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), name);
            db.setDatabaseName(QDir(folder).filePath(QStringLiteral("6.bin")));
            names.append(name);
        }
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen()) {
            const QString key = zvn::Database::isPlainFile(db.databaseName()) ? QString() : zvn::Database::key();
            db.open(QString(), key);
        }
        if (opened)
            *opened = db.isOpen();
        return db;
    }
    void addBackgroundTask(const QString&, const QFuture<bool>& future) override { jobs.append(future); }

    bool textPlace(qint32 textNumber, TextPlace& place) override
    {
        QSqlQuery q(cacheDatabase(nullptr));
        q.prepare(QStringLiteral("select REFID, IsHadith, ContentNodeID, CachedHNUM from dtText where TextNumber = ?"));
        q.addBindValue(textNumber);
        if (!q.exec() || !q.next())
            return false;
        place.refId = q.value(0).toInt();
        place.isHadith = q.value(1).toInt();
        place.contentNodeId = q.value(2).toInt();
        place.hadithNumber = q.value(3).toInt();
        return true;
    }
    QString bookTitle(qint32 refId) override
    {
        QSqlQuery q(cacheDatabase(nullptr));
        q.prepare(QStringLiteral("select RefTitle from dtReferences where REFID = ?"));
        q.addBindValue(refId);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }

private:
    QString folder;
    QStringList names;
    QList<QFuture<bool>> jobs;
};

int runText(const QStringList& args)
{
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    bool numberOk = false;
    const qint32 textNumber = args.size() == 2 ? parseNumber(args.at(1), &numberOk) : 0;
    if (args.size() != 2 || !QFileInfo(args.at(0)).isDir() || !numberOk) {
        QTextStream(stderr) << "usage: zvn-tool text DATAFOLDER N\n";
        return 2;
    }
    // As the viewer's entry: Arabic (Egypt) digits, no group separators.
    QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    arabic.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(arabic);
    const QDir folder(args.at(0));
    setLogFilePath(folder.filePath(QStringLiteral("zvn-tool.log")));

    ToolTextHost host(folder.path());
    bool opened = false;
    host.cacheDatabase(&opened);
    if (!opened) {
        out << "text: the database " << folder.filePath(QStringLiteral("6.bin")) << " does not open\n";
        return 1;
    }
    Ref<HadithDataCache> words(new HadithDataCache(&host, folder.filePath(QStringLiteral("2.bin"))));
    RelationsCache relations(&host, folder.filePath(QStringLiteral("4.bin")));
    ContentIndexCache contents(&host);
    ConnectionsCache connections(&host);
    const struct {
        const char* what;
        bool ok;
    } steps[] = {{"hadith data cache (2.bin)", words->open()},
                 {"relations cache (4.bin)", relations.open()},
                 {"content index", contents.loadItems()},
                 {"connections", connections.loadItems()}};
    for (const auto& s : steps) {
        if (!s.ok) {
            out << "text: the " << s.what << " failed\n";
            return 1;
        }
    }

    const QString title = textTitle(host, &contents, textNumber);
    if (title.isNull()) {
        out << "text " << textNumber << ": not in dtText\n";
        return 1;
    }
    QStringList parts;
    QList<int> ids;
    const QString location = textLocation(host, &contents, textNumber, parts, ids);
    out << "text " << textNumber << "\n";
    out << "title: " << title << "\n";
    out << "location: " << location << "\n";
    for (int i = 0; i < parts.size(); ++i)
        out << "  part " << i << ": \"" << parts.at(i) << "\" id "
            << (i < ids.size() ? QString::number(ids.at(i)) : "-") << "\n";
    out << "content path: " << textContentPath(host, &contents, textNumber).join(QStringLiteral(" / ")) << "\n";

    std::unique_ptr<TextData> data(TextData::create(words, textNumber));
    if (!data) {
        out << "word data: none in 2.bin\n";
    } else {
        out << "head words: " << data->headWords.size() << ": " << data->headWords.join(QStringLiteral(" | ")) << "\n";
        out << "tokenized words: " << data->tokenizedWords.size() << "\n";
        out << "cleared text: " << data->clearedText << "\n";
        out << "ctHeadWords: " << data->ctHeadWords.size() << "\n";
        out << "sub-tokens: " << data->subtokenCode.size() << " in " << data->subtokenStart.size() - 1 << " groups\n";
    }
    TextRelations rel;
    if (relations.getTextRelations(textNumber, rel)) {
        for (auto it = rel.relations.constBegin(); it != rel.relations.constEnd(); ++it)
            out << "relations of index " << it.key() << ": " << it.value().size() << "\n";
    }
    const Ref<TextMarginalia> notes = readTextMarginalia(host.cacheDatabase(nullptr), textNumber, true, NoteRenderer());
    if (notes.isNull()) {
        out << "notes: the query failed\n";
    } else {
        out << "notes: " << notes->notes.size() << "\n";
        for (const QString& n : notes->notes)
            out << "  " << n << "\n";
    }
    return 0;
}

} // namespace

ZVN_TOOL_COMMAND("text", "DATAFOLDER N", runText);

#include "storage/archive/archivefolder.h"

#include "storage/archive/archivefile.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <deque>

#include <QDir>
#include <QFileInfo>

namespace rxzip {

bool isSafeEntryName(const QString& name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    }
    return true;
}

QString canonicalTargetDir(const QString& dir)
{
    if (dir.isEmpty())
        return QString();
    QDir().mkpath(dir);
    return QFileInfo(dir).canonicalFilePath();
}

bool dirStaysInside(const QString& dir, const QString& base)
{
    if (base.isEmpty())
        return false;
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    if (canonical == base)
        return true;
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return canonical.startsWith(prefix);
}

bool fileTargetAllowed(const QString& path, const QString& base)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    return dirStaysInside(info.absolutePath(), base);
}

} // namespace rxzip

ArchiveFolder::ArchiveFolder(const QString& name, const Ref<IArchiveFolder>& parent, bool isRoot)
    : m_name(name), m_parent(parent), m_isRoot(isRoot)
{
}

Ref<IArchiveFolder> makeRootFolder()
{
    return Ref<IArchiveFolder>(new ArchiveFolder(QStringLiteral("root"), Ref<IArchiveFolder>(), true));
}

Ref<IArchiveFolder> ArchiveFolder::create(const QString& name, const Ref<IArchiveFolder>& parent)
{
    return Ref<IArchiveFolder>(new ArchiveFolder(name, parent, false));
}

QString ArchiveFolder::path() const
{
    if (m_isRoot)
        return QString();
    if (m_parent.isNull())
        return m_name;
    return m_parent->path() + QLatin1Char('/') + m_name;
}

Array<Ref<IArchiveFolder>> ArchiveFolder::subFolders() const
{
    return Array<Ref<IArchiveFolder>>(m_subFolders);
}

Array<Ref<IArchiveFile>> ArchiveFolder::files() const
{
    return Array<Ref<IArchiveFile>>(m_files);
}

Ref<IArchiveFile> ArchiveFolder::find(const QString& name) const
{
    for (const Ref<IArchiveFile>& f : m_files) {
        if (f->name() == name)
            return f;
    }
    return Ref<IArchiveFile>();
}

Ref<IArchiveFolder> ArchiveFolder::getOrCreateSubFolder(const QString& name)
{
    for (const Ref<IArchiveFolder>& f : m_subFolders) {
        if (f->name() == name)
            return f;
    }
    Ref<IArchiveFolder> folder(new ArchiveFolder(name, Ref<IArchiveFolder>(this, false), false));
    m_subFolders.append(folder);
    return folder;
}

bool ArchiveFolder::extract(const QString& dir, QPointer<OperationProgress> progress)
{
    QString d = dir;
    if (d.endsWith(QLatin1Char('/')) || d.endsWith(QLatin1Char('\\')))
        d.chop(1);
    if (!rxzip::isSafeEntryName(m_name))
        return false;
    const QString base = rxzip::canonicalTargetDir(d.isEmpty() ? QStringLiteral("/") : d);
    return extractInto(d + QLatin1Char('/') + m_name, progress, base);
}

bool ArchiveFolder::extractInto(const QString& path, QPointer<OperationProgress> progress)
{
    const QString base = rxzip::canonicalTargetDir(path);
    return extractInto(path, progress, base);
}

bool ArchiveFolder::extractInto(const QString& path, QPointer<OperationProgress> progress, const QString& base)
{
    QList<rxzip::ExtractTarget> plan;
    rxzip::CreatedPaths created;
    bool ok = planInto(path, base, &plan, &created);
    if (ok) {
        created.noteFiles(plan);
        ok = rxzip::extractTargets(plan, progress);
    }
    if (!ok)
        created.removeAll();
    return ok;
}

bool ArchiveFolder::planInto(const QString& path, const QString& base, QList<rxzip::ExtractTarget>* plan,
                             rxzip::CreatedPaths* created)
{
    // A link in the target folder would carry the tree elsewhere; mkpath follows links.
    if (QFileInfo(path).isSymLink())
        return false;
    if (created)
        created->noteFolder(path);
    QDir().mkpath(path);
    if (!rxzip::dirStaysInside(path, base))
        return false;
    for (const Ref<IArchiveFolder>& sub : m_subFolders) {
        auto* folder = dynamic_cast<ArchiveFolder*>(sub.get());
        if (!folder || !rxzip::isSafeEntryName(folder->name()))
            return false;
        if (!folder->planInto(path + QLatin1Char('/') + folder->name(), base, plan, created))
            return false;
    }
    // The folder itself was checked above: a file of a safe name stays in it unless
    // the name is already a link there.
    for (const Ref<IArchiveFile>& file : m_files) {
        const QString target = path + QLatin1Char('/') + file->name();
        if (!rxzip::isSafeEntryName(file->name()) || QFileInfo(target).isSymLink())
            return false;
        plan->append({file, target});
    }
    return true;
}

namespace rxzip {

void CreatedPaths::noteFolder(const QString& path)
{
    QStringList missing;
    for (QString p = QDir::cleanPath(path); !p.isEmpty() && !QFileInfo::exists(p);) {
        missing.prepend(p);
        const QString up = QFileInfo(p).path();
        if (up == p)
            break;
        p = up;
    }
    folders << missing;
}

void CreatedPaths::noteFiles(const QList<ExtractTarget>& plan)
{
    for (const ExtractTarget& t : plan)
        if (!QFileInfo::exists(t.path))
            files << t.path;
}

void CreatedPaths::removeAll()
{
    for (const QString& f : qAsConst(files))
        QFile::remove(f);
    for (int i = folders.size(); i-- > 0;)
        QDir().rmdir(folders[i]); // only when empty: what was there before stays
    files.clear();
    folders.clear();
}

namespace {
// Entries above this size stream through the ordinary path: their compressed data
// is not held in memory whole.
constexpr qint64 kParallelLimit = 4 * 1024 * 1024;

struct Pending {
    ArchiveFile* file;
    QString path;
    QList<QByteArray> chunks;
    QFuture<int> outcome;
};
} // namespace

bool extractTargets(const QList<ExtractTarget>& plan, QPointer<OperationProgress> progress)
{
    // A pool of its own, not core/workparts: this thread reads the next entries
    // and takes each outcome in order while the pool writes, where a call of
    // workparts would hold it until a whole window is written.
    QThreadPool pool;
    // More writers than this only queue on the folder's lock in the file system.
    pool.setMaxThreadCount(qBound(2, QThread::idealThreadCount(), 8));
    const int window = pool.maxThreadCount() * 4;
    std::deque<Pending> inFlight;
    bool ok = true;
    // Completes the oldest job: its reports as extraction makes them, or, when it
    // failed, the entry once more the ordinary way, so the failure is reported as ever.
    const auto finishOldest = [&]() {
        Pending& p = inFlight.front();
        const int failedAt = p.outcome.result();
        if (ok) {
            if (failedAt < 0)
                p.file->reportExtracted(progress, p.chunks.size());
            else
                ok = p.file->extract(p.path, progress);
        }
        inFlight.pop_front();
    };
    for (const ExtractTarget& t : plan) {
        if (!ok)
            break;
        auto* file = dynamic_cast<ArchiveFile*>(t.file.get());
        QList<QByteArray> chunks;
        if (!file || file->state() != ArchiveFile::Stored || file->size() > kParallelLimit
            || !file->readStoredChunks(&chunks)) {
            while (!inFlight.empty())
                finishOldest();
            if (ok)
                ok = t.file->extract(t.path, progress);
            continue;
        }
        const qint64 size = file->size();
        const QString path = t.path;
        inFlight.push_back({file, path, chunks, QtConcurrent::run(&pool, [chunks, size, path]() {
                                return ArchiveFile::inflateToFile(chunks, size, path);
                            })});
        if (int(inFlight.size()) >= window)
            finishOldest();
    }
    while (!inFlight.empty())
        finishOldest();
    return ok;
}

} // namespace rxzip

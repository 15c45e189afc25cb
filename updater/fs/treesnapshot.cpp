/*
 * Copies a folder tree into a snapshot and later brings a target back to what the snapshot holds.
 * Entries are classified with lstat(), so links are handled as links and never followed.
 * takeLevel() and restoreLevel() recurse folder by folder; restoring compares first, replaces only
 * what differs through a pending file and a rename, then removes what the snapshot lacks. Failures
 * are logged and returned as false without undoing earlier work, but a restore can be run again
 * and skips what already matches. Both directions need the same exclusions.
 */
#include "updater/fs/treesnapshot.h"

#include "core/log.h"
#include "storage/archive/operationprogress.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const PendingSuffix = ".zvnu-pending";
// Hidden and System bring in dot files and dangling links. Without them a snapshot would miss
// entries, and rmdir() in removeTree() would fail on a folder that still holds some.
const QDir::Filters EveryEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

enum class Kind { Missing, File, Folder, Link, Other };

// Any lstat() failure counts as Missing, and *st is then left unset, so callers may read it only
// after checking the kind.
Kind kindAt(const QString& path, struct stat* st = nullptr)
{
    struct stat s;
    if (::lstat(native(path).constData(), &s) != 0)
        return Kind::Missing;
    if (st)
        *st = s;
    if (S_ISLNK(s.st_mode))
        return Kind::Link;
    if (S_ISDIR(s.st_mode))
        return Kind::Folder;
    if (S_ISREG(s.st_mode))
        return Kind::File;
    return Kind::Other;
}

mode_t modeOf(const struct stat& s)
{
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100755
    // becomes 0755.
    return s.st_mode & 07777;
}

// Only an owner may chmod; a folder already in its mode is left alone, so a
// second user of a group-shared program folder can restore it too.
bool setFolderMode(const QString& path, mode_t mode)
{
    struct stat st;
    if (::lstat(native(path).constData(), &st) == 0 && modeOf(st) == mode)
        return true;
    return ::chmod(native(path).constData(), mode) == 0;
}

QByteArray linkText(const QString& path)
{
    QByteArray buffer(4096, '\0');
    const ssize_t n = ::readlink(native(path).constData(), buffer.data(), size_t(buffer.size()));
    // A completely filled buffer may mean a truncated text, so it is treated like a failed read
    // and gives an empty result.
    return n > 0 && n < buffer.size() ? buffer.left(int(n)) : QByteArray();
}

// Returns false every time, so a caller can log and leave in one statement. The reason logged is
// errno as it stands at the call.
bool fail(const char* what, const QString& path)
{
    writeLog(QStringLiteral("[TreeSnapshot] %1: %2 (%3)")
                 .arg(QLatin1String(what), path, QString::fromLocal8Bit(strerror(errno))));
    return false;
}

// Copies bytes and mode; every write checked, so a full disk fails here.
// With `durable` the bytes are on disk before it returns.
bool copyBytes(const QString& from, const QString& to, mode_t mode, bool durable = false)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly))
        return fail("cannot read", from);
    ::unlink(native(to).constData());
    // The old entry is unlinked beforehand so that this creates a new file. Opening an existing
    // link would write through it, and a read-only file would refuse to open.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail("cannot write", to);
    QByteArray block;
    while (!(block = in.read(65536)).isEmpty()) {
        if (out.write(block) != block.size()) {
            out.close();
            ::unlink(native(to).constData());
            return fail("write failed", to);
        }
    }
    // An empty read ends the loop both at the end of the file and on an error, so in.error() tells
    // them apart. flush() has to come before fsync(), which only sees bytes already handed to the
    // system.
    const bool ok = in.error() == QFileDevice::NoError && out.flush() && (!durable || ::fsync(out.handle()) == 0);
    out.close();
    if (!ok || out.error() != QFileDevice::NoError) {
        ::unlink(native(to).constData());
        return fail("write failed", to);
    }
    // The mode comes last because it may lack the write bit; chmod() also sets it exactly,
    // whatever the umask.
    if (::chmod(native(to).constData(), mode) != 0)
        return fail("cannot set mode", to);
    return true;
}

// Equal means same size, mode and bytes; times and owners are not compared. A file that cannot be
// opened counts as different, so the restore replaces it.
bool sameFile(const QString& a, const QString& b, const struct stat& sa, const struct stat& sb)
{
    if (sa.st_size != sb.st_size || modeOf(sa) != modeOf(sb))
        return false;
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    for (;;) {
        const QByteArray x = fa.read(65536);
        const QByteArray y = fb.read(65536);
        if (x != y)
            return false;
        if (x.isEmpty())
            return true;
    }
}

bool cancelled(const QPointer<OperationProgress>& p)
{
    return progress::cancelled(p);
}

bool takeLevel(const QString& from, const QString& to, const QString& relative, const QStringList& exclusions,
               const QPointer<OperationProgress>& progress)
{
    struct stat own;
    if (kindAt(from, &own) != Kind::Folder)
        return fail("not a folder", from);
    // The folder is made before the source is listed. A snapshot kept inside the source must
    // therefore be excluded, or it would be copied into itself.
    if (!QDir().mkpath(to))
        return fail("cannot make folder", to);
    for (const QString& name : QDir(from).entryList(EveryEntry, QDir::Name)) {
        // Exclusions match this path exactly, with no trailing slash: "backup" leaves out that
        // whole folder, "sub/name.ext" a single file.
        const QString rel = relative + name;
        if (exclusions.contains(rel))
            continue;
        if (cancelled(progress))
            return false;
        const QString source = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        struct stat st;
        switch (kindAt(source, &st)) {
        case Kind::Folder:
            if (!takeLevel(source, target, rel + QLatin1Char('/'), exclusions, progress))
                return false;
            break;
        case Kind::Link:
            // symlink() does not replace an existing entry, so taking into a folder that already
            // holds this name fails.
            if (::symlink(linkText(source).constData(), native(target).constData()) != 0)
                return fail("cannot make link", target);
            break;
        case Kind::File:
            progress::update(progress, 0, rel);
            if (!copyBytes(source, target, modeOf(st)))
                return false;
            break;
        default:
            break; // sockets and pipes are no part of a program
        }
    }
    // Set after the contents, since a read-only folder could not be filled.
    if (::chmod(native(to).constData(), modeOf(own)) != 0)
        return fail("cannot set mode", to);
    return true;
}

bool removeEntry(const QString& path)
{
    // An entry that is already gone counts as removed. Folders go through removeTree(), which
    // calls back here for each of its entries.
    return kindAt(path) == Kind::Folder ? TreeSnapshot::removeTree(path)
                                        : (::unlink(native(path).constData()) == 0 || errno == ENOENT);
}

// Makes the names of a folder (a rename, a removal) durable.
bool syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return fail("cannot open folder", folder);
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok || fail("cannot sync folder", folder);
}

// Writes beside the target, synced, then one rename: a kill or a power loss
// leaves either the old entry or the whole new one, and at worst a pending
// file the next pass removes.
bool placeFile(const QString& source, const QString& target, mode_t mode)
{
    // Beside the target means in the same folder, so the rename stays within one directory.
    const QString pending = target + QLatin1String(PendingSuffix);
    if (!copyBytes(source, pending, mode, true))
        return false;
    // rename() cannot put a file over a folder, so the folder goes first, and only once the new
    // bytes are safely on disk. A link at the target is replaced itself, not what it points to.
    if (kindAt(target) == Kind::Folder && !TreeSnapshot::removeTree(target))
        return false;
    if (::rename(native(pending).constData(), native(target).constData()) != 0)
        return fail("cannot rename into place", target);
    return true;
}

bool placeLink(const QByteArray& text, const QString& target)
{
    const QString pending = target + QLatin1String(PendingSuffix);
    ::unlink(native(pending).constData());
    // Any pending entry from an interrupted pass was unlinked just before, as symlink() would fail
    // on it.
    if (::symlink(text.constData(), native(pending).constData()) != 0)
        return fail("cannot make link", pending);
    if (kindAt(target) == Kind::Folder && !TreeSnapshot::removeTree(target))
        return false;
    if (::rename(native(pending).constData(), native(target).constData()) != 0)
        return fail("cannot rename into place", target);
    return true;
}

// Unlike takeLevel() this does not ask for a cancel, so a restore runs until it is done or fails.
bool restoreLevel(const QString& from, const QString& to, const QString& relative, const QStringList& exclusions,
                  const QPointer<OperationProgress>& progress)
{
    struct stat own;
    if (kindAt(from, &own) != Kind::Folder)
        return fail("snapshot folder missing", from);
    const Kind here = kindAt(to);
    // A file or link standing where a folder belongs is removed; working through a link would
    // change a tree outside the target.
    if (here != Kind::Folder && here != Kind::Missing && !removeEntry(to))
        return fail("cannot remove", to);
    // mkdir() makes one level only, so the parent of the restore target must exist. For deeper
    // levels the calling level has just made it.
    if (here != Kind::Folder && ::mkdir(native(to).constData(), 0700) != 0 && errno != EEXIST)
        return fail("cannot make folder", to);
    // Writable while it is worked on; its own mode comes back at the end.
    if (!setFolderMode(to, modeOf(own) | S_IRWXU))
        return fail("cannot set mode", to);

    const QStringList held = QDir(from).entryList(EveryEntry, QDir::Name);
    for (const QString& name : held) {
        const QString rel = relative + name;
        if (exclusions.contains(rel))
            continue;
        const QString source = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        struct stat ss;
        struct stat ts;
        const Kind kind = kindAt(source, &ss);
        // ts is filled only if the target exists; it is read below only after there == Kind::File.
        const Kind there = kindAt(target, &ts);
        switch (kind) {
        case Kind::Folder:
            // The recursive call itself deals with a missing target or one of another kind.
            if (!restoreLevel(source, target, rel + QLatin1Char('/'), exclusions, progress))
                return false;
            break;
        case Kind::Link: {
            const QByteArray text = linkText(source);
            if (there == Kind::Link && linkText(target) == text)
                break;
            if (!placeLink(text, target))
                return false;
            break;
        }
        case Kind::File:
            progress::update(progress, 0, rel);
            // Skipping equal files is what lets a repeated restore continue with only the
            // remaining work.
            if (there == Kind::File && sameFile(source, target, ss, ts))
                break;
            if (!placeFile(source, target, modeOf(ss)))
                return false;
            break;
        default:
            break;
        }
    }
    // What the update added, hidden entries and pending files included.
    for (const QString& name : QDir(to).entryList(EveryEntry, QDir::Name)) {
        const QString rel = relative + name;
        // Names alone are enough here, since the loop above has settled differing kinds. An entry
        // excluded when the snapshot was taken but not now is missing from held and would be
        // deleted.
        if (exclusions.contains(rel) || held.contains(name))
            continue;
        if (!removeEntry(to + QLatin1Char('/') + name))
            return fail("cannot remove", to + QLatin1Char('/') + name);
    }
    // Only now, because renames and removals need write permission on the folder: one saved as
    // 0555 was worked on as 0755 and gets 0555 back here.
    if (!setFolderMode(to, modeOf(own)))
        return fail("cannot set mode", to);
    // The renames and removals of this level, before the journal that
    // vouches for them can go.
    return syncFolder(to);
}

} // namespace

QString TreeSnapshot::pendingSuffix()
{
    return QLatin1String(PendingSuffix);
}

bool TreeSnapshot::take(const QString& source, const QString& snapshot, const QStringList& exclusions,
                        QPointer<OperationProgress> progress)
{
    progress::caption(progress, QStringLiteral("نسخ الملفات"));
    progress::update(progress, 0, QString());
    // cleanPath() drops a trailing separator, as each level adds its own "/" before a name.
    const bool ok = takeLevel(QDir::cleanPath(source), QDir::cleanPath(snapshot), QString(), exclusions, progress);
    // 100 is reported after a failure or a cancel too; only the return value tells the outcome.
    progress::update(progress, 100, QString());
    return ok;
}

bool TreeSnapshot::restore(const QString& snapshot, const QString& target, const QStringList& exclusions,
                           QPointer<OperationProgress> progress)
{
    progress::caption(progress, QStringLiteral("استعادة الملفات"));
    progress::update(progress, 0, QString());
    const bool ok = restoreLevel(QDir::cleanPath(snapshot), QDir::cleanPath(target), QString(), exclusions, progress);
    progress::update(progress, 100, QString());
    return ok;
}

bool TreeSnapshot::removeTree(const QString& path)
{
    const Kind kind = kindAt(path);
    if (kind == Kind::Missing)
        return true;
    // A link given as the path is unlinked itself and its target stays.
    if (kind != Kind::Folder)
        return ::unlink(native(path).constData()) == 0 || errno == ENOENT;
    ::chmod(native(path).constData(), S_IRWXU);
    // The folder was made writable for its owner just before, since a read-only one would not let
    // its entries go. That chmod() is not checked; if it failed and mattered, a removal here fails
    // and is logged.
    for (const QString& name : QDir(path).entryList(EveryEntry))
        if (!removeEntry(path + QLatin1Char('/') + name))
            return fail("cannot remove", path + QLatin1Char('/') + name);
    if (::rmdir(native(path).constData()) != 0 && errno != ENOENT)
        return fail("cannot remove folder", path);
    return true;
}

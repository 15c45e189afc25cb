// zvn-tool rxzip: make and inspect archives by hand.
#include "toolcommand.h"

#include "storage/archive/archivetree.h"
#include "storage/archive/rxzip.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

// Returns the exit status, so a caller can report and leave in one statement. Usage errors end
// with 1 here too.
int fail(const QString& message)
{
    QTextStream(stderr) << "rxzip: " << message << "\n";
    return 1;
}

// Descends one name at a time, each folder being the parent for the next: "a/b" asks for a under a
// null parent, then for b under a. Empty parts are skipped, so "/a//b/" gives the same folder, and
// an empty path gives a null reference.
Ref<IArchiveFolder> folderFor(RXZip& zip, const QString& path)
{
    Ref<IArchiveFolder> folder;
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        folder = zip.getFolder(name, folder);
    return folder;
}

void removeTree(RXZip& zip, const Ref<IArchiveFolder>& folder)
{
    // Files one by one, so their chunks are freed at the save.
    for (const auto& entry : rxzip::listFiles(folder))
        zip.removeFile(entry.second);
    // Comes last, because the files were listed through this folder.
    zip.removeFolder(folder);
}

int create(const QStringList& args)
{
    if (args.size() != 2)
        return fail("usage: rxzip create ARCHIVE DIR");
    QString error;
    if (!rxzip::createFromDir(args[0], args[1], &error))
        return fail(error);
    return 0;
}

int add(const QStringList& args)
{
    if (args.size() < 2)
        return fail("usage: rxzip add ARCHIVE FILE|DIR... [--to FOLDER]");
    // The search for the option starts behind the archive name, so "--to" may stand before,
    // between or after the sources.
    QStringList sources = args.mid(1);
    QString to;
    const int at = sources.indexOf("--to");
    if (at >= 0) {
        if (at + 1 >= sources.size())
            return fail("--to needs a folder");
        to = sources.at(at + 1);
        // Cuts out the option with its value, which would otherwise be taken for sources: from x,
        // --to, docs, y with at = 1 the elements 1 and 2 go, leaving x and y. Only the first
        // "--to" is handled; a second one is treated as a path.
        sources.erase(sources.begin() + at, sources.begin() + at + 2);
    }
    RXZip zip;
    if (!zip.open(args[0], RXZip::ReadWrite))
        return fail(QStringLiteral("cannot open %1").arg(args[0]));
    const Ref<IArchiveFolder> folder = folderFor(zip, to);
    // Any source that fails returns from here, so save() is reached only when all of them were
    // added.
    for (const QString& source : sources) {
        const QFileInfo info(source);
        QString error;
        if (info.isDir()) {
            // A directory goes in under its own name, not as loose contents: pics added with "--to
            // a" lands in a/pics.
            if (!rxzip::addTree(zip, source, zip.getFolder(info.fileName(), folder), &error))
                return fail(error);
        } else if (info.isFile()) {
            if (zip.addFile(source, folder).isNull())
                return fail(QStringLiteral("cannot add %1 (a file of that name is there)").arg(source));
        } else {
            return fail(QStringLiteral("%1 does not exist").arg(source));
        }
    }
    if (!zip.save())
        return fail(zip.errorString().isEmpty() ? QStringLiteral("cannot save %1").arg(args[0])
                                                : QStringLiteral("cannot save %1: %2").arg(args[0], zip.errorString()));
    return 0;
}

int remove(const QStringList& args)
{
    if (args.size() < 2)
        return fail("usage: rxzip rm ARCHIVE PATH...");
    RXZip zip;
    if (!zip.open(args[0], RXZip::ReadWrite))
        return fail(QStringLiteral("cannot open %1").arg(args[0]));
    // Each path is tried as a file first and as a folder second, so a file wins if both carry the
    // name. One path that is not found ends the command before save().
    for (const QString& path : args.mid(1)) {
        const Ref<IArchiveFile> file = rxzip::findPath(zip, path);
        if (!file.isNull()) {
            zip.removeFile(file);
            continue;
        }
        const Ref<IArchiveFolder> folder = rxzip::findFolderPath(zip, path);
        // The root is refused like an unknown path, since removing it would empty the whole
        // archive. The pointers are compared, as this is about the same object and not an equal
        // name.
        if (folder.isNull() || folder.get() == zip.rootFolder().get())
            return fail(QStringLiteral("%1 is not in the archive").arg(path));
        removeTree(zip, folder);
    }
    if (!zip.save())
        return fail(zip.errorString().isEmpty() ? QStringLiteral("cannot save %1").arg(args[0])
                                                : QStringLiteral("cannot save %1: %2").arg(args[0], zip.errorString()));
    return 0;
}

// Prints depth first, with a folder's subfolders before its own files. The prefix is empty or ends
// in a slash, so names can be appended directly. A root with file g (3 bytes) and folder a holding
// f (5 bytes) gives "-  a/", "5  a/f", "3  g", with tabs between the columns.
void listFolders(const Ref<IArchiveFolder>& folder, const QString& prefix, QTextStream& out)
{
    const Array<Ref<IArchiveFolder>> subs = folder->subFolders();
    for (int i = 0; i < subs.size(); ++i) {
        const QString path = prefix + subs[i]->name() + QLatin1Char('/');
        out << "-\t" << path << "\n";
        listFolders(subs[i], path, out);
    }
    const Array<Ref<IArchiveFile>> files = folder->files();
    for (int i = 0; i < files.size(); ++i)
        out << files[i]->size() << "\t" << prefix << files[i]->name() << "\n";
}

int list(const QStringList& args)
{
    if (args.size() != 1)
        return fail("usage: rxzip ls ARCHIVE");
    RXZip zip;
    if (!zip.open(args[0]))
        return fail(QStringLiteral("cannot open %1").arg(args[0]));
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    listFolders(zip.rootFolder(), QString(), out);
    return 0;
}

int extract(const QStringList& args)
{
    if (args.size() != 2)
        return fail("usage: rxzip extract ARCHIVE OUTDIR");
    RXZip zip;
    if (!zip.open(args[0]))
        return fail(QStringLiteral("cannot open %1").arg(args[0]));
    if (!zip.extractAll(args[1]))
        return fail(QStringLiteral("extraction into %1 failed").arg(args[1]));
    return 0;
}

int run(const QStringList& args)
{
    // value(0) and mid(1) are harmless on an empty list: with no arguments sub is empty, matches
    // no command and ends at the usage text.
    const QString sub = args.value(0);
    const QStringList rest = args.mid(1);
    if (sub == "create")
        return create(rest);
    if (sub == "add")
        return add(rest);
    if (sub == "rm")
        return remove(rest);
    if (sub == "ls")
        return list(rest);
    if (sub == "extract")
        return extract(rest);
    return fail("usage: rxzip create ARCHIVE DIR | add ARCHIVE FILE... [--to FOLDER] | rm ARCHIVE PATH... | "
                "ls ARCHIVE | extract ARCHIVE OUTDIR");
}

} // namespace

ZVN_TOOL_COMMAND("rxzip",
                 "create ARCHIVE DIR | add ARCHIVE FILE... [--to FOLDER] | rm ARCHIVE PATH... | ls ARCHIVE | "
                 "extract ARCHIVE OUTDIR",
                 run);

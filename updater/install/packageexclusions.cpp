/*
 * Reads a downloaded package's instruction file without installing the package. Both public
 * methods go through one helper, which checks the package, extracts index.xml and parses it; they
 * then walk the children of the updateSet root. One looks for the version that the update blocks
 * name, the other for the paths listed as excluded. Results come back through out, so a caller has
 * to look at the return value first.
 */
#include "updater/install/updateinstaller.h"

#include "core/log.h"
#include "storage/archive/rxzip.h"
#include "updater/download/safefile.h"
#include "updater/package/updatepackage.h"

#include <QDir>
#include <QDomElement>

namespace {
// The signed instruction file of a downloaded package, parsed.
bool readInstructions(const Ref<Update>& update, QDomDocument& document)
{
    if (update.isNull())
        return false;
    const PackagePaths paths(*update);
    if (!paths.isValid())
        return false;
    // Exclusions decide what the restore leaves alone: only a signed list counts.
    if (SafeFile::verifyWithTable(paths.packageFile, update->chunkTable) < 0
        || !UpdateInstaller::checkPackageSignature(paths.packageFile))
        return false;

    bool found = false;
    {
        RXZip archive(nullptr);
        if (!archive.open(paths.packageFile))
            return false;
        // Only the first folder of the archive is searched; an index.xml in a later folder is not
        // found.
        const Array<Ref<IArchiveFolder>> folders = archive.folders();
        if (folders.size() == 0)
            return false;
        const Array<Ref<IArchiveFile>> files = folders[0]->files();
        for (int i = 0; i < files.size(); ++i) {
            if (files[i]->name() != QLatin1String("index.xml"))
                continue;
            // The updater's file extraction makes the folder that holds it.
            QDir().mkpath(paths.extractFolder);
            if (!files[i]->extract(paths.instructionFile, QPointer<OperationProgress>()))
                return false;
            found = true;
        }
        archive.close();
    }
    if (!found)
        return false;
    return readScrambledXml(paths.instructionFile, document);
}
} // namespace

// Damaged means that the file could not be checked, read or recognised; Unclear means that it was
// read but names no single usable version. out is written only for Found.
UpdateInstaller::PackageVersion UpdateInstaller::readPackageVersion(Ref<Update> update, Version& out)
{
    QDomDocument document;
    if (!readInstructions(update, document) || document.documentElement().nodeName() != QLatin1String("updateSet"))
        return PackageVersion::Damaged;
    QStringList versions;
    const QString product = update->settings->softwareID.toLower();
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement block = node.toElement();
        if (block.isNull() || block.nodeName() != QLatin1String("update")
            || block.attribute(QStringLiteral("softwareID")).toLower() != product)
            continue;
        // A version is kept once however many blocks carry it: blocks with 1.0.1, 1.0.1 and 1.0.2
        // give two entries, and so Unclear. No block for this product gives none, with the same
        // result.
        const QString v = block.attribute(QStringLiteral("version"));
        if (!versions.contains(v))
            versions << v;
    }
    if (versions.size() != 1)
        return PackageVersion::Unclear;
    const Version parsed = Version::fromText(versions.first());
    // Only the plain text form counts: "1.0.1.9" or "01.0.1" would match no block.
    if (parsed.versionString() != versions.first())
        return PackageVersion::Unclear;
    out = parsed;
    return PackageVersion::Found;
}

// Paths are appended to out, so entries already there stay. Only the first befs element is read; a
// package without one returns true and adds nothing, and a bf that does not start with text is
// left out.
bool UpdateInstaller::readPackageExclusions(Ref<Update> update, QStringList& out)
{
    QDomDocument document;
    if (!readInstructions(update, document))
        return false;
    const QDomElement root = document.documentElement();
    if (root.nodeName() != QLatin1String("updateSet"))
        return false;

    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement() || node.nodeName() != QLatin1String("befs"))
            continue;
        const QDomNodeList children = node.childNodes();
        writeLog(QStringLiteral("bfs.count=%1").arg(children.count()));
        for (int i = 0; i < children.count(); ++i) {
            const QDomNode bf = children.at(i);
            if (bf.isElement() && bf.nodeName() == QLatin1String("bf") && bf.firstChild().isText())
                out << bf.firstChild().toText().data();
        }
        break;
    }
    return true;
}

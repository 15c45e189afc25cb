#include "updater/install/updateinstaller.h"

#include "core/log.h"
#include "storage/archive/rxzip.h"
#include "updater/download/safefile.h"
#include "updater/package/updatepackage.h"

#include <QDir>
#include <QDomElement>

bool UpdateInstaller::readPackageExclusions(Ref<Update> update, QStringList& out)
{
    if (update.isNull())
        return false;
    const PackagePaths paths(*update);
    if (!paths.isValid())
        return false;
    // Exclusions decide what the restore leaves alone: only a signed list counts.
    if (SafeFile::verifyWithTable(paths.packageFile, update->chunkTable) < 0 || !checkPackageSignature(paths.packageFile))
        return false;

    bool found = false;
    {
        RXZip archive(nullptr);
        if (!archive.open(paths.packageFile))
            return false;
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

    QDomDocument document;
    if (!readScrambledXml(paths.instructionFile, document))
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

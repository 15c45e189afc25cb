#pragma once
// The staged shaper package, and packages made from its entries with some left
// out, for the renderer tests.
#include "core/ref.h"
#include "tests/testutil/testdata.h"
#include "shaper/renderer/zomelprocessor.h"
#include "storage/archive/rxzip.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

inline QString stagedPackage()
{
    return QDir(testutil::sampleData()).filePath(QStringLiteral("1.bin"));
}

// The entries of the staged package's first folder, extracted once per process.
inline QString extractedEntries()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (!done) {
        RXZip zip;
        if (zip.open(stagedPackage()) && zip.folders().size() > 0)
            zip.folders()[0]->extract(dir.path(), QPointer<OperationProgress>());
        done = true;
    }
    return dir.path();
}

// Writes a package at path with one folder holding every staged entry except `without`.
inline bool makePackage(const QString& path, const QStringList& without, bool withFolder = true)
{
    QStringList files;
    QDirIterator it(extractedEntries(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!without.contains(QFileInfo(file).fileName()))
            files << file;
    }
    RXZip zip;
    if (!zip.create(path, true))
        return false;
    if (withFolder) {
        const Ref<IArchiveFolder> folder = zip.getFolder(QStringLiteral("shaper"));
        for (const QString& file : files)
            if (zip.addFile(file, folder).isNull())
                return false;
    }
    return zip.save();
}

// One renderer over the staged package for the whole test program.
inline ZomelProcessor& sharedRenderer()
{
    static ZomelProcessor renderer(stagedPackage());
    return renderer;
}

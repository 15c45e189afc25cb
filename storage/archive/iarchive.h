/*
 * Declares the interfaces through which an archive's tree is walked and unpacked; a folder hands
 * out its children as Ref handles, and either level can be extracted.
 */
#pragma once
// What callers see of an archive's tree: folders and files behind shared handles.
#include "core/array.h"
#include "core/ref.h"

#include <QPointer>
#include <QString>

class QIODevice;
class OperationProgress;

class IArchiveFile {
public:
    virtual ~IArchiveFile() {}
    virtual QString name() const = 0;
    virtual QString path() const = 0;
    virtual qint64 size() const = 0;
    // The QPointer turns null when its object is destroyed, even during a long extraction, so an
    // implementation must test it before use.
    virtual bool extract(const QString& path, QPointer<OperationProgress> progress) = 0;
    virtual bool extract(QIODevice* device, QPointer<OperationProgress> progress) = 0;
};

class IArchiveFolder {
public:
    virtual ~IArchiveFolder() {}
    virtual QString name() const = 0;
    virtual QString path() const = 0;
    virtual Array<Ref<IArchiveFolder>> subFolders() const = 0;
    virtual Array<Ref<IArchiveFile>> files() const = 0;
    virtual Ref<IArchiveFile> find(const QString& name) const = 0;
    virtual bool extract(const QString& dir, QPointer<OperationProgress> progress) = 0;
};

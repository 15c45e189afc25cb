#pragma once
// Folder entry of an archive's tree. A folder owns its sub-folders and files;
// entries point back at it through non-owning handles.
#include "storage/archive/iarchive.h"

#include <QList>
#include <QPointer>

namespace rxzip {
struct ExtractTarget {
    Ref<IArchiveFile> file;
    QString path;
};

// The folders and files an extraction creates, noted before it creates them,
// so a failed extraction removes what it wrote (files it replaced stay).
class CreatedPaths {
public:
    // Notes path and its missing ancestors; call before making it.
    void noteFolder(const QString& path);
    // Notes the targets that do not exist yet.
    void noteFiles(const QList<ExtractTarget>& plan);
    // Removes the noted files, then the noted folders that are left empty.
    void removeAll();

private:
    QStringList folders;
    QStringList files;
};
} // namespace rxzip

class ArchiveFolder : public IArchiveFolder {
public:
    ArchiveFolder(const QString& name, const Ref<IArchiveFolder>& parent, bool isRoot);

    QString name() const override { return m_name; }
    QString path() const override;
    Array<Ref<IArchiveFolder>> subFolders() const override;
    Array<Ref<IArchiveFile>> files() const override;
    Ref<IArchiveFile> find(const QString& name) const override;
    bool extract(const QString& dir, QPointer<OperationProgress> progress) override;

    static Ref<IArchiveFolder> create(const QString& name, const Ref<IArchiveFolder>& parent);
    Ref<IArchiveFolder> getOrCreateSubFolder(const QString& name);
    // Writes this folder's subtree into path, which is also the folder it must stay in.
    bool extractInto(const QString& path, QPointer<OperationProgress> progress);
    // As above, with every target checked to stay inside base (a canonical path).
    bool extractInto(const QString& path, QPointer<OperationProgress> progress, const QString& base);

    // Makes the folders of this subtree under path and lists its files with their
    // targets, each checked as extraction checks it; false on the first refusal.
    bool planInto(const QString& path, const QString& base, QList<rxzip::ExtractTarget>* plan,
                  rxzip::CreatedPaths* created = nullptr);

    Ref<IArchiveFolder> parent() const { return m_parent; }
    void setParent(const Ref<IArchiveFolder>& parent) { m_parent = parent; }
    bool isRoot() const { return m_isRoot; }
    QList<Ref<IArchiveFolder>>& subFolderList() { return m_subFolders; }
    QList<Ref<IArchiveFile>>& fileList() { return m_files; }

private:
    QString m_name;
    Ref<IArchiveFolder> m_parent;
    QList<Ref<IArchiveFolder>> m_subFolders;
    QList<Ref<IArchiveFile>> m_files;
    bool m_isRoot;
};

Ref<IArchiveFolder> makeRootFolder();

namespace rxzip {
// Names come from archives that arrive over the network: one path component only.
bool isSafeEntryName(const QString& name);
// Creates dir when needed; its canonical path, or "" when it cannot be made.
QString canonicalTargetDir(const QString& dir);
// The folder exists, is no link out, and resolves inside base.
bool dirStaysInside(const QString& dir, const QString& base);
// A file target is refused when it is a link, wherever that points.
bool fileTargetAllowed(const QString& path, const QString& base);
// Writes the planned files in order. Small stored files are inflated and written on
// worker threads while the archive is read here; the progress reports and the
// outcome are those of extracting them one by one.
bool extractTargets(const QList<ExtractTarget>& plan, QPointer<OperationProgress> progress);
} // namespace rxzip

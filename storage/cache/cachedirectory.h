#pragma once
// The directory of a derived cache file ("2.bin", "4.bin"): checked at the
// start-up step (the file is built again when missing or refused), kept
// mapped and binary-searched in place by text number on every look-up.
#include "core/checksumfile.h"
#include "storage/cache/directoryfile.h"
#include "storage/db/apphost.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QVector>

#include <QDebug>

#include <functional>
#include <thread>

namespace cachefile {

// The layout checks a whole file, its entries in ascending text number, or
// gives the reason of a refusal; `decode` makes an Entry of a mapped one.
// Beside the file, its checksums: of the count and directory, checked with
// it, and of each entry's record, checked by the caller on every read.
template <typename Entry> class Directory {
public:
    using Decode = Entry (*)(const char* entry);

    // The host (borrowed) takes the log lines of refused files; the layout
    // is borrowed too.
    Directory(IAppHost* host, const DirectoryLayout& layout, Decode decode, const char* openPlace,
              const char* lookupPlace)
        : host(host), layout(layout), decode(decode), openPlace(openPlace), lookupPlace(lookupPlace)
    {
    }

    // An existing file that passes the check is kept as it is; a missing or
    // damaged one goes to `build`. False when the file exists but cannot be
    // opened, or the build fails.
    ~Directory()
    {
        if (ahead.joinable())
            ahead.join();
    }

    // Starts the check that openOrBuild makes on a thread of its own, so that
    // other start-up steps run meanwhile; openOrBuild then waits for it and
    // takes its answer. Nothing starts for a missing file.
    void checkAhead(const QString& path)
    {
        if (ahead.joinable() || !QFileInfo::exists(path))
            return;
        aheadPath = path;
        ahead = std::thread([this]() { aheadOk = readChecked(aheadPath, &aheadRead, &aheadWhy); });
    }

    bool openOrBuild(const QString& path, const std::function<bool()>& build, QString* failure = nullptr)
    {
        bool checked = false, passed = false;
        QString why;
        MappedDirectory read;
        if (ahead.joinable()) {
            ahead.join();
            if (aheadPath == path) {
                checked = true;
                passed = aheadOk;
                why = aheadWhy;
                read = std::move(aheadRead);
            }
            aheadRead.clear();
        }
        if (QFileInfo::exists(path)) {
            QFile probe(path);
            if (!probe.open(QIODevice::ReadOnly)) {
                if (failure)
                    *failure = QStringLiteral("%1: cannot be opened for reading (%2)").arg(path, probe.errorString());
                return false;
            }
            probe.close();
            if (!checked)
                passed = readChecked(path, &read, &why);
            if (passed) {
                // Kept for the look-ups, so the file is not checked twice.
                QMutexLocker lock(&mutex);
                current = std::move(read);
                isRead = isValid = true;
                return true;
            }
            log(openPlace, QStringLiteral("%1 is damaged (%2); building it again").arg(path, why));
        }
        return build();
    }

    // The file was written again: the next look-up reads it anew.
    void forget()
    {
        QMutexLocker lock(&mutex);
        isRead = false;
        current.clear();
        ++generation;
    }

    // A record of the file read under `seen` (the generation find() gave)
    // failed its check. Its checksum file goes first, so that the next start
    // builds it again whatever happens now; the host is told, and `build`
    // runs, once for all the readers that met the same damage. True when the
    // file was built again, by this call or by another since `seen`.
    bool repair(const QString& path, int seen, const std::function<bool()>& build) const
    {
        QMutexLocker once(&repairing);
        {
            QMutexLocker lock(&mutex);
            if (generation != seen)
                return true;
        }
        if (failedAt == seen)
            return false; // tried on this file already; the next start builds it
        checksum::removeSums(path);
        log(lookupPlace, QStringLiteral("%1 has a damaged record; building it again").arg(path));
        if (host)
            host->rebuildingDerivedFile(path);
        if (build())
            return true;
        log(lookupPlace, QStringLiteral("%1 could not be built again; it is built at the next start").arg(path));
        failedAt = seen;
        return false;
    }

    // Copies the entry of `textNumber` and the checksum of its record,
    // reading the directory on first use. False when the file is missing,
    // refused, or does not hold the text.
    bool find(const QString& path, qint32 textNumber, Entry* found, quint32* recordSum,
              int* seenGeneration = nullptr) const
    {
        // Held for the search too: a rebuild may replace the entries meanwhile.
        QMutexLocker lock(&mutex);
        if (seenGeneration)
            *seenGeneration = generation;
        if (!readLocked(path))
            return false;
        const qint32 at = current.find(textNumber);
        if (at < 0)
            return false;
        *found = decode(current.entry(at));
        *recordSum = current.recordSums.at(at);
        return true;
    }

    // The directory was read and passed its checks: a text it does not hold is
    // then one without entries, not a failure.
    bool readable(const QString& path) const
    {
        QMutexLocker lock(&mutex);
        return readLocked(path);
    }

private:
    bool readLocked(const QString& path) const
    {
        if (!isRead) {
            if (!QFileInfo::exists(path)) {
                qDebug() << "failed to open file for reading.\r\n";
                return false; // not remembered: a later build may create it
            }
            QString why;
            isValid = readChecked(path, &current, &why);
            isRead = true;
            if (!isValid)
                log(lookupPlace, QStringLiteral("%1 refused: %2").arg(path, why));
        }
        return isValid;
    }

    bool readChecked(const QString& path, MappedDirectory* read, QString* why) const
    {
        return checkDirectory(path, layout, checkThreads(), read, why);
    }

    void log(const char* place, const QString& message) const
    {
        if (host)
            host->logMessage(QLatin1String(place), message);
    }

    IAppHost* host;
    const DirectoryLayout& layout;
    Decode decode;
    const char* openPlace;
    const char* lookupPlace;
    mutable QMutex mutex;
    mutable QMutex repairing;
    mutable int failedAt = -1;  // the generation whose repair failed
    mutable int generation = 0; // builds seen through forget()
    mutable bool isRead = false;
    mutable bool isValid = false;
    mutable MappedDirectory current;
    std::thread ahead;
    QString aheadPath;
    bool aheadOk = false;
    QString aheadWhy;
    MappedDirectory aheadRead;
};

} // namespace cachefile

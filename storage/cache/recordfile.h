#pragma once
// A derived cache file ("2.bin", "4.bin") kept open for reading its records:
// one handle for every thread, read at an explicit offset (pread), so a read
// costs one system call and keeps no seek state to share. A rebuild of the
// file closes the handle first (`replacing`), so the next read opens the new
// file rather than going on with the old one.
#include <QByteArray>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>

#include <atomic>

namespace cachefile {

class RecordFile {
public:
    explicit RecordFile(const QString& path);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // While one lives the file is not replaced: a directory entry looked up
    // and the bytes read under the same Reading belong to one file.
    class Reading {
    public:
        ~Reading() { file->gate.unlock(); }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

        // `length` bytes at `offset`, opening the file on first use. False
        // when it cannot be opened or ends before them.
        bool read(qint64 offset, qint64 length, QByteArray* bytes) const;

    private:
        friend class RecordFile;
        explicit Reading(const RecordFile* file) : file(file) { file->gate.lockForRead(); }
        const RecordFile* file;
    };
    Reading reading() const { return Reading(this); }

    // While one lives no read runs and the handle is closed; it waits for
    // the reads under way, and reads that come after it wait for it.
    class Replacing {
    public:
        ~Replacing() { file->gate.unlock(); }
        Replacing(const Replacing&) = delete;
        Replacing& operator=(const Replacing&) = delete;

    private:
        friend class RecordFile;
        explicit Replacing(RecordFile* file);
        RecordFile* file;
    };
    Replacing replacing() { return Replacing(this); }

private:
    static constexpr qintptr kClosed = -1;
    qintptr openHandle() const;
    void close();

    QString path;
    // Qt's lock lets a waiting writer go before new readers: a rebuild is
    // not held off by readers that keep coming.
    mutable QReadWriteLock gate;
    mutable QMutex opening;
    mutable std::atomic<qintptr> handle{kClosed};
};

} // namespace cachefile

#pragma once
// A file opened read-only with its first bytes mapped into memory, so that a
// directory of tens of megabytes is searched in place instead of parsed into
// arrays. The pages are the file's own: they are not the process's memory
// until touched, and release() gives them back after a pass over them. The
// derived files are replaced by a rename, never rewritten in place, so a
// mapping stays on the file it was made of.
#include <QString>

#include <memory>
#include <utility>

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { close(); }
    MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The whole file mapped, for readers that keep sections of a loaded
    // index in its pages and share it with them (an empty file maps nothing);
    // null when it cannot be opened or mapped.
    static std::shared_ptr<const MappedFile> mapWhole(const QString& path);

    // False when the file cannot be opened.
    bool open(const QString& path);
    bool isOpen() const { return fd >= 0; }
    qint64 fileSize() const { return size; }
    // `length` bytes at `offset` through the open handle; false when the
    // file ends before them.
    bool readAt(qint64 offset, qint64 length, char* into) const;
    // Maps the first `length` bytes (at most the file's size); false when
    // the mapping fails.
    bool map(qint64 length);
    // Closes the handle; the mapping stays (for a reader that keeps the
    // file's handles counted).
    void closeHandle();
    const char* data() const { return mapped; }
    const uchar* bytes() const { return reinterpret_cast<const uchar*>(mapped); }
    qint64 mappedLength() const { return length; }
    // Do the `n` bytes at `offset` lie inside the mapping?
    bool covers(qint64 offset, qint64 n) const { return offset >= 0 && n >= 0 && offset <= length - n; }
    // The pages wholly inside [offset, offset + count) leave the process's
    // memory; they are read again from the file when next touched.
    void release(qint64 offset, qint64 count) const;
    void close();

private:
    int fd = -1;
    qint64 size = 0;
    const char* mapped = nullptr;
    qint64 length = 0;
};

/*
 * Owns a file descriptor and a read-only mapping of the same file. open() must succeed before
 * readAt() or map(); closeHandle() then drops the descriptor alone, while close() ends both and
 * resets the object, so it may be called repeatedly.
 */
#include "core/mappedfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd = other.fd;
        size = other.size;
        mapped = other.mapped;
        length = other.length;
        // Emptied so that the source's destructor does not close or unmap what moved here.
        other.fd = -1;
        other.size = 0;
        other.mapped = nullptr;
        other.length = 0;
    }
    return *this;
}

std::shared_ptr<const MappedFile> MappedFile::mapWhole(const QString& path)
{
    auto file = std::make_shared<MappedFile>();
    // map() refuses zero bytes, so an empty file skips it and data() stays null.
    if (!file->open(path) || (file->fileSize() > 0 && !file->map(file->fileSize())))
        return nullptr;
    file->closeHandle();
    return file;
}

bool MappedFile::open(const QString& path)
{
    close();
    int h;
    do
        h = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    while (h < 0 && errno == EINTR);
    if (h < 0)
        return false;
    struct stat st;
    // A folder can be opened read-only too; only regular files pass.
    if (::fstat(h, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(h);
        return false;
    }
    fd = h;
    size = qint64(st.st_size);
    return true;
}

bool MappedFile::readAt(qint64 offset, qint64 count, char* into) const
{
    // Compared with size - count because offset + count could overflow.
    if (fd < 0 || offset < 0 || count < 0 || offset > size - count)
        return false;
    qint64 done = 0;
    // pread may return fewer bytes than asked; a 0 here means the file has shrunk since open().
    while (done < count) {
        const ssize_t got = ::pread(fd, into + done, size_t(count - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

bool MappedFile::map(qint64 count)
{
    if (fd < 0 || count <= 0 || count > size || mapped)
        return false;
    void* p = ::mmap(nullptr, size_t(count), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED)
        return false;
    mapped = static_cast<const char*>(p);
    length = count;
    return true;
}

void MappedFile::release(qint64 offset, qint64 count) const
{
    if (!mapped)
        return;
    const qint64 page = qint64(::sysconf(_SC_PAGESIZE));
    // The start rounds up and the end down, so neighbouring bytes keep their pages: with 4096-byte
    // pages, offset 5000 and count 10000 release only 8192 to 12288.
    const qint64 first = (offset + page - 1) / page * page;
    const qint64 last = qMin(offset + count, length) / page * page;
    if (last > first)
        ::madvise(const_cast<char*>(mapped) + first, size_t(last - first), MADV_DONTNEED);
}

void MappedFile::closeHandle()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void MappedFile::close()
{
    if (mapped)
        ::munmap(const_cast<char*>(mapped), size_t(length));
    if (fd >= 0)
        ::close(fd);
    mapped = nullptr;
    length = 0;
    fd = -1;
    size = 0;
}

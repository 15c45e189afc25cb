#pragma once
// A forward reader that takes its device's bytes in large pieces: a stream
// of small fields over an unbuffered device (the summing reader of a derived
// file) would otherwise pay a device call and a checksum step per field. Its
// position is the count of bytes handed on, so it stays the place in the file.
#include <QIODevice>

#include <algorithm>
#include <vector>

namespace zvn {

class BufferedReader : public QIODevice {
public:
    explicit BufferedReader(QIODevice* source, int chunk = 1 << 16)
        : source(source), length(source->size()), buffer(size_t(chunk))
    {
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    // Taken once: the readers bound every count by the bytes left, and a
    // file's size is a system call each time.
    qint64 size() const override { return length; }
    bool seek(qint64) override { return false; } // forward only, as its source

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 done = 0;
        while (done < maxSize) {
            if (from == filled) {
                if (maxSize - done >= qint64(buffer.size())) {
                    // Large reads go straight through.
                    const qint64 n = source->read(data + done, maxSize - done);
                    if (n <= 0)
                        break;
                    done += n;
                    continue;
                }
                const qint64 n = source->read(buffer.data(), qint64(buffer.size()));
                if (n <= 0)
                    break;
                from = 0;
                filled = size_t(n);
            }
            const size_t n = std::min(filled - from, size_t(maxSize - done));
            std::copy(buffer.data() + from, buffer.data() + from + n, data + done);
            from += n;
            done += qint64(n);
        }
        return done > 0 || maxSize == 0 ? done : -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice* source;
    qint64 length;
    std::vector<char> buffer;
    size_t from = 0, filled = 0;
};

} // namespace zvn

#include "storage/cache/cachefile.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace cachefile {

Writer::Writer(const QString& path) : file(path) {}

Writer::~Writer()
{
    if (file.isOpen())
        file.cancelWriting();
}

bool Writer::open()
{
    broken = !file.open(QIODevice::WriteOnly);
    return !broken;
}

bool Writer::writeInt32(qint32 v)
{
    QByteArray b;
    putInt32(b, v);
    return write(b);
}

bool Writer::write(const QByteArray& bytes)
{
    if (broken)
        return false;
    if (file.write(bytes) != bytes.size())
        broken = true;
    return !broken;
}

bool Writer::writeAt(qint64 position, const QByteArray& bytes)
{
    if (broken)
        return false;
    const qint64 end = file.pos();
    if (!file.seek(position) || file.write(bytes) != bytes.size() || !file.seek(end))
        broken = true;
    return !broken;
}

bool Writer::commit()
{
    if (broken || !file.flush()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        file.commit();
        return false;
    }
#endif
    return file.commit();
}

bool putString(QByteArray& out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > 0xffff)
        return false;
    out.append(char(bytes.size() & 0xff)).append(char(bytes.size() >> 8));
    out.append(bytes);
    return true;
}

} // namespace cachefile

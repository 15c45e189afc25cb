#include "programrun.h"

#include "tests/testutil/testdata.h"

#include <QDir>
#include <QStringList>

namespace programrun {

QString readText(const QString& path)
{
    return QString::fromUtf8(testutil::fileBytes(path));
}

qint64 updaterChildOf(qint64 parent)
{
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 id = pid.toLongLong(&ok);
        if (!ok)
            continue;
        const QString stat = readText("/proc/" + pid + "/stat");
        const int close = stat.lastIndexOf(')');
        const QString name = stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1);
        const QStringList rest = stat.mid(close + 2).split(' ');
        if (name == "ZVNU" && rest.value(1).toLongLong() == parent)
            return id;
    }
    return 0;
}

} // namespace programrun

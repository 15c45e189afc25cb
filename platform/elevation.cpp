#include "platform/elevation.h"

#include <QProcess>
#include <QStringList>

namespace platform {

Elevation::~Elevation() = default;

// This system has no Windows version to report, so the token is never
// queried on the way to a relaunch.
bool Elevation::windowsMajorVersion(int* major) const
{
    if (major)
        *major = 0;
    return false;
}

// A Linux process token is never a filtered administrator token.
qint32 Elevation::getTokenElevationType(quint32* value) const
{
    if (!value)
        return E_FAIL_RESULT;
    *value = TokenElevationTypeDefault;
    return 0;
}

// There is no elevation prompt here: the copy starts with the same rights,
// as one argument, never a command line split at spaces.
bool Elevation::runElevated(const QString& file, const QString& parameters) const
{
    QStringList args;
    if (!parameters.isEmpty())
        args << parameters;
    return QProcess::startDetached(file, args);
}

const Elevation& Elevation::system()
{
    static const Elevation instance;
    return instance;
}

} // namespace platform

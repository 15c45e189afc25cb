#include "controller/elevationstep.h"

#include "platform/elevation.h"

bool relaunchElevatedIfLimited(const QStringList& arguments, const platform::Elevation& elevation)
{
    // Our own elevated copy carries the flag; only the first argument counts.
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("--elevated"))
        return false;

    int major = 0;
    if (!elevation.windowsMajorVersion(&major) || major <= 5)
        return false;

    quint32 type = 0;
    if (elevation.getTokenElevationType(&type) < 0)
        return false;
    if (type != platform::TokenElevationTypeLimited)
        return false;

    const QString self = arguments.isEmpty() ? QString() : arguments.first();
    elevation.runElevated(self, QStringLiteral("--elevated"));
    return true;
}

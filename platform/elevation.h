#pragma once
// Elevation of the controller. On Windows a limited administrator token is
// swapped for a full one by starting the program again through "runas"; the
// queries behind that sit here so the decision can be tested with a fake.
#include <QString>
#include <QtGlobal>

namespace platform {

constexpr qint32 E_FAIL_RESULT = qint32(0x80004005u);

enum TokenElevationType { TokenElevationTypeDefault = 1, TokenElevationTypeFull = 2, TokenElevationTypeLimited = 3 };

class Elevation {
public:
    virtual ~Elevation();

    // Major version of Windows; false when the system gives none.
    virtual bool windowsMajorVersion(int* major) const;
    // The current process token's elevation type: 0 on success, E_FAIL_RESULT
    // on any failure.
    virtual qint32 getTokenElevationType(quint32* value) const;
    // Starts file with parameters under the "runas" verb, no working folder,
    // default show state. True when the system accepted the start.
    virtual bool runElevated(const QString& file, const QString& parameters) const;

    // The layer of the running system.
    static const Elevation& system();
};

} // namespace platform

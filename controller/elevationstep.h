#pragma once
// The controller's first decision: whether this run hands over to an elevated
// copy of itself (and then ends) or goes on in place.
#include <QStringList>

namespace platform {
class Elevation;
}

// arguments are the command line as main got it, program path first. Returns
// true when the elevated copy was asked for; the caller then ends with 0,
// whether or not the system started it.
bool relaunchElevatedIfLimited(const QStringList& arguments, const platform::Elevation& elevation);

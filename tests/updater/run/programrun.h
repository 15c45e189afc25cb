#pragma once
// Helpers of the tests that run the staged ZVNC and ZVNU in a folder.
#include <QString>

namespace programrun {

QString readText(const QString& path);
// The id of the child named ZVNU of process parent, 0 when there is none.
qint64 updaterChildOf(qint64 parent);

} // namespace programrun

#pragma once
#include <QString>

// The program folder: the executable's path cut before its last "/", so no
// trailing "/"; empty when the path holds none.
QString applicationDirPath();

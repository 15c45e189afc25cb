#pragma once
// Installs downloaded update packages: checks and extracts a package into the
// temp folder, carries out the commands of its applying instruction blocks
// on the program folder and reads its backup exclusions. Stateless.
#include "core/ref.h"
#include "storage/archive/operationprogress.h"
#include "updater/records/updaterecords.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class UpdateInstaller
{
public:
    // Appends the texts of the package's first "befs" list; true when its
    // "index.xml" was found and read with the root "updateSet".
    static bool readPackageExclusions(Ref<Update> update, QStringList& out);
};

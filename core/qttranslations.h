#pragma once
// Qt's own texts (standard buttons, file, print and colour dialogs, context
// menus of line edits) in Arabic, like the rest of the programs' windows.
// Each program calls this once, right after making its application object.
#include <QString>

// Installs Qt's Arabic catalogue from Qt's translations folder on the running
// application; false, with nothing installed, when there is no application or
// the catalogue is missing (Qt's texts then stay English).
bool installQtTranslations();

// Where Qt's catalogues are looked for.
QString qtTranslationsFolder();

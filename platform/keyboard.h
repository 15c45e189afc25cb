#pragma once
// Switches the keyboard to the first installed Arabic layout. Desktop Linux
// leaves layouts to the session, so this returns false there.
bool activateArabicKeyboardLayout();

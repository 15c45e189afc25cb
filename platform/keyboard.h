#pragma once
// Switches the keyboard to the first installed Arabic layout; true when one
// was switched on. On Windows that is the first Arabic (Saudi Arabia) layout
// of the installed list. On X11 the installed layouts are the groups of the
// keymap: the first Arabic group is locked, which changes the layout for every
// program on the display, so the viewer puts the earlier group back when it
// quits (restoreKeyboardLayout). Elsewhere, or without an Arabic group, it
// returns false and changes nothing.
bool activateArabicKeyboardLayout();

// Locks the group that was in effect before activateArabicKeyboardLayout
// changed it; nothing when it changed none. Only X11 needs it.
void restoreKeyboardLayout();

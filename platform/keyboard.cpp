#include "platform/keyboard.h"

bool activateArabicKeyboardLayout()
{
    return false;
}

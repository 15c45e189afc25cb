// Switches the keyboard as the viewer does at its start, says so on standard
// output, and puts the layout back when its standard input says "quit", as the
// viewer does when it quits. The keyboard tests run it on a display of their own.
#include "platform/keyboard.h"

#include <QGuiApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bool activated = activateArabicKeyboardLayout();
    std::printf("activated %d\n", activated ? 1 : 0);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    restoreKeyboardLayout();
    return line == "quit" ? 0 : 2;
}

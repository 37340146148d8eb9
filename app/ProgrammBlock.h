#pragma once
// The program block of Tarvion26 as a routine, so that the tools beside the program run the very same
// start: application object, single instance, formats, the global objects, the main window, the loop.

#include <functional>

struct TProgrammBlockOptionen {
    // Called once the global objects exist, before the message loop runs.
    std::function<void()> ObjekteErzeugt;
};

// Runs the program until its message loop ends; the result is the process's exit code.
int ProgrammBlock(int& argc, char** argv, const TProgrammBlockOptionen& opt = {});

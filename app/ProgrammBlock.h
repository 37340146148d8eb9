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

// Ends the program from whatever state it is in. The dialogs open are cancelled from the one in front
// on, each one's caller running on before the next is cancelled (as when the user cancels one after the
// other); a run in progress stops at its next step first. Then, with bSchliessen, the main window
// closes as its close box does (context and settings stored; before the start is complete the start
// stops and only the window's place is stored). The message loop ends with iCode.
void ProgrammBeenden(int iCode, bool bSchliessen = true);
// True once ProgrammBeenden was called.
bool ProgrammEndet();

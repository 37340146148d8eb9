#pragma once
// Creation and release of the program's global objects in the program block's order.

// Creates, after the library bindings, the main window (when `bMainWindow`) and then Vars, Main_DM,
// DM_2, U1_DM, U2_DM, DM_3 and, with `bDialoge`, the global dialogs.
void mGlobaleObjekteErzeugen(bool bMainWindow, bool bDialoge);
// Frees whatever of them exists, in reverse order, and releases the library bindings.
void mGlobaleObjekteFreigeben();

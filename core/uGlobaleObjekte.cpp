/*
 * Builds the program's global objects in a fixed order and deletes them in reverse, working on
 * global pointers that other code reads directly.
 */
#include "core/uGlobaleObjekte.h"

#include "core/mDM_2.h"
#include "core/mDM_3.h"
#include "core/mEinstellungenDlg.h"
#include "core/mGlobConn.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mSplashScreenForm.h"
#include "core/mU1_DM.h"
#include "core/mU2_DM.h"
#include "core/mcamain.h"

namespace {
template <class T> void release(T*& p) {
    delete p;
    // Nulling lets later code test the pointer, and a repeated release is harmless because delete
    // accepts null.
    p = nullptr;
}
} // namespace

// Objects not requested keep their pointers unchanged.
void mGlobaleObjekteErzeugen(bool bMainWindow, bool bDialoge) {
    if (bMainWindow) Main = new TMain();
    Vars = new TVars();
    Main_DM = new TMain_DM();
    DM_2 = new TDM_2();
    U1_DM = new TU1_DM();
    U2_DM = new TU2_DM();
    DM_3 = new TDM_3();
    if (bDialoge) {
        SplashScreenForm = new TSplashScreenForm();
        EinstellungenDlg = new TEinstellungenDlg();
    }
}

void mGlobaleObjekteFreigeben() {
    // The data modules' datasets use Main_DM's connection: they go first.
    release(EinstellungenDlg);
    release(SplashScreenForm);
    release(DM_3);
    release(U2_DM);
    release(U1_DM);
    release(DM_2);
    release(Main_DM);
    release(Vars);
    release(Main);
    ReleaseGlobConnection();
}

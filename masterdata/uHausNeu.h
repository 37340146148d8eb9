#pragma once
// A new house before the house dialog shows it: the OBJEKTE row with its defaults (left in edit state
// in Main_DM->ObjekteIBDataset), the cost accounts of template chart 13 and its 99 allocation keys.

// Chooses the number (first free one, written to iNeuNr and Vars.iAktObj), writes the row and creates
// the accounts and keys (committed). On a failure everything of the half-made house is removed, the
// reason is shown and the result is false.
bool mNeuesHausAnlegen(int& iNeuNr);

// The accounts of template chart 13 for a house of kind iHausArt (0 rental house; 1 owners'
// association, which also gets its reserve accounts) and the keys of chart 13; commits retaining.
void mKontenUndSchluesselAnlegen(int iONr, int iHausArt);

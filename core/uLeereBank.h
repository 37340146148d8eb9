#pragma once
// The empty bank of a new house with the cause of a failure (TVars::mLeereBankNeu without it).

#include <QString>

// A step of the house dialog's save: the bank, its booking account 1200 and the house's link to it stay
// pending for the save to commit; a failure takes back only these rows and gives False with the German
// cause in sGrund (the engine's own text goes to the service log).
bool mLeereBankNeu(int iArt, int pOnr, QString& sGrund);

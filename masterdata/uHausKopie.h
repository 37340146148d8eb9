#pragma once
// Copy of a house with everything that belongs to it under the first free house number, written in
// one transaction: on a failure nothing of the copy remains and the reason is shown.

// Copies house iAltOnr; the new number goes to iNeuNr. False (with the German message shown) when no
// number is free or the database refused a row.
bool mHausKopieren(int iAltOnr, int& iNeuNr);

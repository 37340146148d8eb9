#pragma once
// The IBAN check of the whole program (ISO 13616): the country code must be one of the registry, the
// text must have that country's length and the structure of its BBAN, and the check digits must give
// the remainder 1 (ISO 7064 MOD 97-10). The countries come from the IBAN registry at build time.

#include <QString>

struct TIBANBefund {
    // The check value: 1 for a valid IBAN; the remainder of a well-formed text with wrong check digits;
    // 0 for a text that is no IBAN of a known country.
    int iPruefwert = 0;
    // Empty for a valid IBAN, else "Die IBAN ist ungültig (" + the cause + ")."
    QString sFehler;
};

// Blanks dropped, upper case, and a leading word "IBAN" removed.
QString mIBANBereinigt(const QString& sIBAN);

// ISO 7064 MOD 97-10 remainder of a cleaned text (its first four characters moved to the end, letters
// as 10 to 35); -1 when it is empty or holds another character than A to Z and 0 to 9.
int mIBANRest(const QString& sBereinigt);

TIBANBefund mIBANPruefen(const QString& sIBAN);

// Cleaned, in groups of four (blanks inserted only while the text is shorter than 34 characters).
QString mIBANGruppiert(const QString& sIBAN);

#pragma once
// The tables and columns of the earlier version's database that the import reads.

#include <QString>
#include <vector>

// Kind of a source column: text, memo, date, amount/number (floating point in the source), whole
// number, auto-increment number; Zeit a time of day (a date-time column of the source).
enum class TQuellArt { Text, Memo, Datum, Zeit, Zahl, Ganzzahl, Zaehler };

struct TQuellSpalte {
    QString Name; // as in the source
    TQuellArt Art;
    int Breite = 0;            // characters of a text column
    bool bNurGebunden = false; // read by the earlier version but not carried over
    // The staging column: umlauts and ß written out, blanks and hyphens dropped.
    QString Staging() const;
};

namespace ImpQuelle {
inline const QString Kostenarten = QStringLiteral("Kostenarten");
inline const QString KostenartenHausnahe = QStringLiteral("KostenartenHausnahe");
inline const QString Mieter = QStringLiteral("Mieter-Stammdaten");
inline const QString MieterHausnahe = QStringLiteral("Mieter-StammdatenHausnahe");
// Import application 2 only: tenants' bank, contact and rent data; appointments.
inline const QString MieterKonten = QStringLiteral("Mieterkonten");
inline const QString Termine = QStringLiteral("tblSchedule");

const std::vector<TQuellSpalte>& SpaltenKostenarten();
const std::vector<TQuellSpalte>& SpaltenKostenartenHausnahe();
const std::vector<TQuellSpalte>& SpaltenMieter();
const std::vector<TQuellSpalte>& SpaltenMieterHausnahe();
const std::vector<TQuellSpalte>& SpaltenMieterKonten();
const std::vector<TQuellSpalte>& SpaltenTermine();
// The IMIETER column of a Mieterkonten column (Objektnummer and Mieternummer: empty).
QString MieterKontenStaging(const QString& spalte);
// The columns of one of the tables above.
const std::vector<TQuellSpalte>& Spalten(const QString& table);
} // namespace ImpQuelle

/*
 * Describes the columns of six source tables, each as an ordered list of name, type and, for text,
 * width. The small builder Liste assembles the lists; each is built at its first request, kept for
 * the rest of the program and found by table name through Spalten. Staging and MieterKontenStaging
 * turn a source column name into the name used on the staging side. The source names are therefore
 * literal keys: their spelling, odd or not, has to stay as it is.
 */
#include "import/uImpQuelle.h"

#include <QHash>
#include <QStringList>

#include <stdexcept>

// Works on a copy, so Name keeps the source spelling. Umlauts and ß are written out, blanks and
// hyphens dropped: "Kostenschlüssel1" becomes "Kostenschluessel1", "WeitereTelefon-Nr" becomes
// "WeitereTelefonNr" and "Summe von SummeMietertage" becomes "SummevonSummeMietertage".
QString TQuellSpalte::Staging() const {
    QString s = Name;
    s.replace(QStringLiteral("ä"), QStringLiteral("ae"))
        .replace(QStringLiteral("ö"), QStringLiteral("oe"))
        .replace(QStringLiteral("ü"), QStringLiteral("ue"))
        .replace(QStringLiteral("Ä"), QStringLiteral("Ae"))
        .replace(QStringLiteral("Ö"), QStringLiteral("Oe"))
        .replace(QStringLiteral("Ü"), QStringLiteral("Ue"))
        .replace(QStringLiteral("ß"), QStringLiteral("ss"))
        .remove(' ')
        .remove('-');
    return s;
}

namespace {

using A = TQuellArt;

// Each method appends at the end and returns the same object, so calls can be chained and the
// order of the calls is the order of the columns. The single-letter methods stand for one column
// type each, as their bodies show.
struct Liste {
    std::vector<TQuellSpalte> v;
    Liste& t(const QString& n, int w) {
        v.push_back({n, A::Text, w});
        return *this;
    }
    Liste& m(const QString& n) {
        v.push_back({n, A::Memo});
        return *this;
    }
    Liste& d(const QString& n) {
        v.push_back({n, A::Datum});
        return *this;
    }
    Liste& z(const QString& n) {
        v.push_back({n, A::Zahl});
        return *this;
    }
    Liste& i(const QString& n) {
        v.push_back({n, A::Ganzzahl});
        return *this;
    }
    Liste& a(const QString& n) {
        v.push_back({n, A::Zaehler});
        return *this;
    }
    // the last column is bound only
    Liste& b() {
        // Marks only the column appended last, so it must directly follow that column; on an empty
        // list back() would be undefined. In t("Periode", 2).b().texte(...) only Periode is
        // marked, not the texts after it.
        v.back().bNurGebunden = true;
        return *this;
    }
    // Appends one text column per name, all with the same width w; columns of different widths
    // need separate calls.
    Liste& texte(const QStringList& n, int w) {
        for (const QString& s : n)
            t(s, w);
        return *this;
    }
    Liste& zahlen(const QStringList& n) {
        for (const QString& s : n)
            z(s);
        return *this;
    }
};

// Both ends are included: ("ObFrei", 1, 4) gives ObFrei1, ObFrei2, ObFrei3 and ObFrei4. If von is
// greater than bis the list is empty.
QStringList nummeriert(const QString& stamm, int von, int bis, const QString& suffix = {}) {
    QStringList l;
    for (int k = von; k <= bis; ++k)
        l << stamm + QString::number(k) + suffix;
    return l;
}

std::vector<TQuellSpalte> kostenarten() {
    Liste l;
    l.t("Periode", 2).b().texte({"Auftraggeber", "Objektnummer", "Abrechnungstitel"}, 250);
    l.d("EgZeitraumvon").d("EgZeitraumbis").texte({"Vorname", "Nachname"}, 50).t("Adressevermieter", 255);
    l.texte({"Plzortvermieter", "Bankleitzahl", "Kontonummer", "NameBank"}, 50);
    l.texte({"Objektstrasse", "Plzortobjekt"}, 250);
    l.zahlen({"Gesamtwohnfläche", "Gesamtnutzfläche", "Anzahlwohnungen", "Punktegesamt", "Umsatzsteuer",
              "Umlagenausfallwagnis", "Gesamtwasserverbrauch", "HeizkostenlautAbrechnung"});
    l.t("Teilkostenart", 3);
    // Appends text and amount in pairs, kostentext1, kosten1, kostentext2, kosten2 and so on, 52
    // columns in all. Two nummeriert calls would give the same names, but in a different order.
    for (int k = 1; k <= 26; ++k)
        l.t("kostentext" + QString::number(k), 50).z("kosten" + QString::number(k));
    l.texte(nummeriert("Kostenschlüssel", 1, 26), 50);
    l.z("HeizkostenlautAbrechnungschlüssel").b().i("Tage");
    l.zahlen({"Summeanteil", "Summeanteilgesamt", "Summekosten", "Summe von Summanteil"}).m("Textbox");
    l.zahlen({"Erhöhung", "Erhöhungslimet"}).i("Summe von SummeMietertage").z("Summe von Anteiumsatzsteuer");
    l.z("Summe von AnteiUmlagenausfallwagnis").b();
    l.zahlen({"PersplusRäumalmieterstammtage", "SummePersplusRäu"}).m("Vorauszahlungstext");
    // The number stands in the middle of the name, and here the amount comes before its text, the
    // other way round from the kostentext pairs above.
    for (int k = 1; k <= 7; ++k)
        l.z("frei" + QString::number(k) + "wert").t("frei" + QString::number(k) + "text", 50);
    l.m("Bemerkung").texte({"TelefonBeruflich", "MobilesTelefon", "Faxnummer", "WeitereTelefon-Nr"}, 30);
    l.t("EmailAdresse", 50)
        .texte({"Grundbuchbezeichnung", "LastenAbteilung2", "Lastenabteilung3", "Gemarkung"}, 250);
    l.texte({"Flur", "Flurstück"}, 150).texte({"Größe", "Anzahlgaragen"}, 50).t("Baujahr", 20);
    // GKosten1bis26 is a single column with that literal name, following the 26 numbered ones; it
    // is not a range to be expanded.
    l.zahlen(nummeriert("GKosten", 1, 26)).zahlen({"GKosten1bis26", "Gesamtwohnfläche2", "Punktegesamt2"});
    l.texte(nummeriert("ObFrei", 1, 4), 250).zahlen(nummeriert("ObFreiwert", 1, 4));
    l.zahlen({"Gesamtwohnflächeausmieter", "Gesamtpunkteausmieter", "Gesamtprozentausmieter",
              "Gesamträumeausmieter"});
    l.texte({"IBAN", "BIC"}, 50).z("GesamtStromverbrauch");
    return l.v;
}

// Holds the object number and the same 26 pairs as kostenarten, 53 columns in total. A change to
// the pairs there has to be made here as well.
std::vector<TQuellSpalte> kostenartenHausnahe() {
    Liste l;
    l.t("Objektnummer", 250);
    for (int k = 1; k <= 26; ++k)
        l.t("kostentext" + QString::number(k), 50).z("kosten" + QString::number(k));
    return l.v;
}

std::vector<TQuellSpalte> mieter() {
    Liste l;
    l.t("AbrechnungsPeriode", 50).texte({"Objektnummer", "Abrechnungstitel"}, 250);
    l.zahlen({"Gesamtgrößeobjekt", "Gesamtanzahlwohnungen"})
        .texte({"Mieternummer", "Nachname1", "Nachname2"}, 50);
    l.texte({"Straße", "PLZ"}, 250).d("Zeitraumvon").d("Zeitraumbis");
    l.zahlen({"Wasserververbrauch", "Vorauszahlungbetriebskosten", "Vorauszahlungheizkosten",
              "Vorauszahlungsonderumlage"});
    l.t("Vorauszahlungsfreitext", 250).z("Vorauszahlungsfreiwert");
    l.zahlen({"Wohnfläche", "Nutzfläche", "AnzahlPersonen", "AnzahlRäume", "Zählerstandalt", "Zählerstandneu",
              "Gesamtwasserverbrauchprotag", "Gesamtwassernachbeleg", "Umlagenachprozent", "Anzahlpunkte",
              "Umsatzsteuer", "Umlagenausfallwagnis", "Grundsteuer", "HeizkostenlautAbrechnung"});
    l.z("HeizkostenlautAbrechnungschlüssel").b().zahlen(nummeriert("Anteikosten", 1, 26));
    l.t("Sonstigekostentext", 50).z("Sonstigekosten");
    // The first pair carries no number, which is why it stands on its own above and the loop
    // starts at 2.
    for (int k = 2; k <= 5; ++k)
        l.t("Sonstigekostentext" + QString::number(k), 50).z("Sonstigekosten" + QString::number(k));
    l.z("Tage").zahlen({"Guthaben", "Nachzahlung", "Erhöhung", "Erhöhungslimet"});
    l.i("SummePersonentagegesamt").i("Personenplusräume").i("SummepersonenplusRäümegesamt");
    l.z("SummeKosten").m("Besonderheiten");
    l.zahlen({"Summeper", "summeperplusräume", "objekttage", "summekostenmieter", "Kosten", "bilanz",
              "Summedirekterkosten", "AnteiUmlagenausfallwagnis", "AnteiUmsatzsteuer"});
    l.t("Freivoraustext", 250).z("Freivorauswert").m("Notiz");
    // The numbers 1 to 4 use names such as Z1alt and Z1neu, in pairs. The numbers 5 to 10 further
    // down follow another pattern, StandaltZ5 and StandneuZ5, grouped by kind, so the two ranges
    // cannot share one loop.
    for (int k = 1; k <= 4; ++k)
        l.z("Z" + QString::number(k) + "alt").z("Z" + QString::number(k) + "neu");
    l.zahlen({"Zaltges", "Zneuges"}).t("Gebucht", 4).t("Geschoss", 20).t("Anrede", 40).t("Briefanrede", 250);
    // This is the only column of type Zaehler in these lists.
    l.a("Zähler").t("Zählertext", 250).zahlen({"GesamtNutzfläche", "SummeTage2", "Einheiten", "Prozent"});
    l.t("Rechnungsnummer", 40).texte(nummeriert("ZählerNr", 1, 4), 20).zahlen(nummeriert("Z", 1, 4));
    l.zahlen({"Wohnfläche2", "AnzahlPersonen2", "Personentagegesamt2", "SummePersonentagegesamt2",
              "Summeper2", "Gesamtgrößeobjekt2"});
    l.texte(nummeriert("ZählerNr", 5, 10), 20);
    l.zahlen(nummeriert("StandaltZ", 5, 10))
        .zahlen(nummeriert("StandneuZ", 5, 10))
        .zahlen(nummeriert("Z", 5, 10));
    l.z("Anzahlpunkte2").texte(nummeriert("MiFrei", 1, 4), 250).zahlen(nummeriert("MiFreiwert", 1, 4));
    l.zahlen({"Gesamtwohnflächeausmieter", "Gesamtpunkteausmieter", "Gesamtprozentausmieter",
              "Gesamträumeausmieter"});
    l.texte({"StromZählerNr1", "StromZählerNr2"}, 20);
    l.zahlen({"StromZähler1Verbrauchalt", "StromZähler1Verbrauchneu", "StromZähler1Verbrauchgesamt",
              "StromZähler2Verbrauchalt", "StromZähler2Verbrauchneu", "StromZähler2Verbrauchgesamt",
              "StromZählerVerbrauchaltSumme", "StromZählerVerbrauchneuSumme"});
    l.z("StromZählerVerbrauchgesamtSumme").b().zahlen({"Gesamtnutzfläche2ausmieter", "Personentagegesamt"});
    return l.v;
}

// Uses the same Sonstigekosten names as mieter, but with all five texts first and the five amounts
// after them, whereas mieter alternates text and amount.
std::vector<TQuellSpalte> mieterHausnahe() {
    Liste l;
    l.t("Objektnummer", 250).t("Mieternummer", 50).t("Sonstigekostentext", 50);
    l.texte(nummeriert("Sonstigekostentext", 2, 5), 50)
        .z("Sonstigekosten")
        .zahlen(nummeriert("Sonstigekosten", 2, 5));
    return l.v;
}

// Some of these names differ on the staging side by more than spelling, for example BLZ and Bank,
// so they are translated by MieterKontenStaging.
std::vector<TQuellSpalte> mieterKonten() {
    Liste l;
    l.t("Objektnummer", 250).t("Mieternummer", 50).texte({"BLZ", "BIC", "Kontonummer", "IBAN", "Bank"}, 50);
    l.t("KontoInhaber", 60).texte({"Telefon", "Fax", "Mobil", "Email"}, 50);
    l.zahlen({"Mietesoll", "Garagenmietesoll", "VorauszahlungBetrsoll", "VorauszahlungHeizsoll"});
    return l.v;
}

std::vector<TQuellSpalte> termine() {
    Liste l;
    l.i("keySchedule").d("datScheduleDate");
    // Liste has no method for the type Zeit, so the two time columns are pushed directly. They
    // still have to stand at this point, since the position in the list counts.
    l.v.push_back({QStringLiteral("timScheduleDate"), TQuellArt::Zeit});
    l.z("intDuration").m("memRemark").texte(nummeriert("Res", 1, 4), 255).d("datScheduleDateRes1");
    l.v.push_back({QStringLiteral("timScheduleDateRes1"), TQuellArt::Zeit});
    l.z("intDurationRes1").z("Zählfeld");
    return l.v;
}

} // namespace

namespace ImpQuelle {

// The list is built at the first call, and C++ guarantees that this happens once even with several
// threads. The reference stays valid until the program ends, so callers can keep it without
// copying; the five functions below work the same way.
const std::vector<TQuellSpalte>& SpaltenKostenarten() {
    static const auto v = kostenarten();
    return v;
}
const std::vector<TQuellSpalte>& SpaltenKostenartenHausnahe() {
    static const auto v = kostenartenHausnahe();
    return v;
}
const std::vector<TQuellSpalte>& SpaltenMieter() {
    static const auto v = mieter();
    return v;
}
const std::vector<TQuellSpalte>& SpaltenMieterHausnahe() {
    static const auto v = mieterHausnahe();
    return v;
}
const std::vector<TQuellSpalte>& SpaltenMieterKonten() {
    static const auto v = mieterKonten();
    return v;
}
const std::vector<TQuellSpalte>& SpaltenTermine() {
    static const auto v = termine();
    return v;
}
// Returns the entry from the table or, if there is none, the name itself: BLZ becomes
// Bankleitzahl, while IBAN stays IBAN. Objektnummer and Mieternummer give an empty string, so a
// caller must test for that before using the result as a column name. The comparison is
// case-sensitive.
QString MieterKontenStaging(const QString& spalte) {
    static const QHash<QString, QString> anders{
        {QStringLiteral("BLZ"), QStringLiteral("Bankleitzahl")},
        {QStringLiteral("Bank"), QStringLiteral("NameBank")},
        {QStringLiteral("VorauszahlungBetrsoll"), QStringLiteral("VZBKsoll")},
        {QStringLiteral("VorauszahlungHeizsoll"), QStringLiteral("VZHKsoll")},
        {QStringLiteral("Objektnummer"), QString()},
        {QStringLiteral("Mieternummer"), QString()}};
    return anders.value(spalte, spalte);
}
// The name has to match one of the six table constants exactly. Anything else throws instead of
// returning an empty list, so a mistyped name shows up at once. A new table needs a branch here
// besides its own function.
const std::vector<TQuellSpalte>& Spalten(const QString& table) {
    if (table == Kostenarten) return SpaltenKostenarten();
    if (table == KostenartenHausnahe) return SpaltenKostenartenHausnahe();
    if (table == Mieter) return SpaltenMieter();
    if (table == MieterHausnahe) return SpaltenMieterHausnahe();
    if (table == MieterKonten) return SpaltenMieterKonten();
    if (table == Termine) return SpaltenTermine();
    throw std::invalid_argument("unknown source table");
}

} // namespace ImpQuelle

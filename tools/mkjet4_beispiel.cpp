/*
 * Builds in-memory tables that mirror the source tables of the import and fills them with a fixed
 * set of sample houses, costs and tenants. ImportTabelle turns the column list from
 * ImpQuelle::Spalten into an empty table, AddRow places values by column name through ColumnIndex,
 * and DropColumn takes a column out of the header and the rows together. BeispielTabellen builds
 * the base set of four tables, and the two variants each start from a fresh copy of it. The edited
 * variant finds its tables by position, so the order of the returned vector matters.
 */
#include "tools/mkjet4_beispiel.h"

#include "import/uImpQuelle.h"
#include "platform/db/Value.h"

#include <algorithm>
#include <stdexcept>

namespace jet4 {

JetTable ImportTabelle(const QString& name) {
    JetTable t{name, {}, {}};
    // Columns keep the order in which Spalten lists them. That order fixes the index ColumnIndex
    // returns and so the place of each value in a row.
    for (const TQuellSpalte& s : ImpQuelle::Spalten(name)) {
        JetColumn c{s.Name};
        // Only Text takes over a width: Breite 50 becomes size 50, while the other kinds leave
        // size at its default. There is no default branch, so a kind added to TQuellArt needs a
        // case here, or its column keeps the default type of JetColumn.
        switch (s.Art) {
        case TQuellArt::Text:
            c.type = JetType::Text;
            c.size = s.Breite;
            break;
        case TQuellArt::Memo:
            c.type = JetType::Memo;
            break;
        case TQuellArt::Datum:
        case TQuellArt::Zeit:
            c.type = JetType::DateTime;
            break;
        case TQuellArt::Zahl:
            c.type = JetType::Double;
            break;
        case TQuellArt::Ganzzahl:
            c.type = JetType::Long;
            break;
        case TQuellArt::Zaehler:
            c.type = JetType::Long;
            c.autoIncrement = true;
            break;
        }
        t.columns.push_back(c);
    }
    return t;
}

size_t ColumnIndex(const JetTable& t, const QString& column) {
    // The comparison is exact, so upper and lower case count: "Kosten1" does not find "kosten1".
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].name == column) return i;
    throw std::invalid_argument(("no column " + column).toStdString());
}

void AddRow(JetTable& t, const QVariantMap& values) {
    // The row gets the full table width at once and is filled as a local, so an unknown name
    // throws before t has changed. Columns must be complete before the first row, because rows
    // already stored do not grow with them.
    JetRow r(t.columns.size());
    for (auto it = values.begin(); it != values.end(); ++it)
        r[ColumnIndex(t, it.key())] = it.value();
    t.rows.push_back(r);
}

void DropColumn(JetTable& t, const QString& column) {
    // The lookup runs first, so an unknown column throws before anything is erased. The same index
    // must then go from the columns and from the rows, or later values would slide under the wrong
    // column.
    const size_t i = ColumnIndex(t, column);
    t.columns.erase(t.columns.begin() + long(i));
    for (JetRow& r : t.rows)
        r.erase(r.begin() + long(i));
}

std::vector<JetTable> BeispielTabellen() {
    JetTable ko = ImportTabelle(QStringLiteral("Kostenarten"));
    const QDate von(2023, 1, 1), bis(2023, 12, 31);
    AddRow(ko, {{"Objektnummer", "Lindenstraße 12"},
                {"Abrechnungstitel", "Betriebskostenabrechnung 2023"},
                {"EgZeitraumvon", von},
                {"EgZeitraumbis", bis},
                {"Vorname", "Hausverwaltung Berger"},
                {"Nachname", "Anna Berger"},
                {"Adressevermieter", "Marktplatz 1"},
                {"Plzortvermieter", "12345 Musterstadt"},
                {"NameBank", "Sparkasse Musterstadt"},
                {"IBAN", "DE89370400440532013000"},
                {"BIC", "COBADEFFXXX"},
                {"Objektstrasse", "Lindenstraße 12"},
                {"Plzortobjekt", "12345 Musterstadt"},
                {"Gesamtwohnfläche", 210.0},
                {"Anzahlwohnungen", 3.0},
                {"kostentext1", "Grundsteuer"},
                {"kosten1", 480.0},
                {"Kostenschlüssel1", "Wohnfläche"},
                {"kostentext2", "Wasser"},
                {"kosten2", 1200.0},
                {"Kostenschlüssel2", "Verbrauch"},
                {"kostentext3", "Müllabfuhr"},
                {"kosten3", 360.0},
                {"Kostenschlüssel3", "Personenanteile"},
                {"kostentext4", "Hausreinigung"},
                {"kosten4", 600.0},
                {"Kostenschlüssel4", "Einheiten"},
                {"Textbox", "Sehr geehrte Mieter, anbei die Abrechnung."},
                {"Bemerkung", "Übernommen aus der früheren Version."}});
    // Columns not named here, such as BIC and kostentext2, stay NULL, which gives the set a
    // sparsely filled house beside the full one.
    AddRow(ko, {{"Objektnummer", "Gartenweg 3"},
                {"EgZeitraumvon", von},
                {"EgZeitraumbis", bis},
                {"Vorname", "Hausverwaltung Berger"},
                {"Nachname", "Anna Berger"},
                {"NameBank", "Volksbank Musterstadt"},
                {"IBAN", "DE02120300000000202051"},
                {"Objektstrasse", "Gartenweg 3"},
                {"Plzortobjekt", "12345 Musterstadt"},
                {"Gesamtwohnfläche", 140.0},
                {"Anzahlwohnungen", 2.0},
                {"kostentext1", "Versicherung"},
                {"kosten1", 700.0},
                {"Kostenschlüssel1", "Wohnfläche"}});
    JetTable kh = ImportTabelle(QStringLiteral("KostenartenHausnahe"));
    // Objektnummer ties this row to its house. It repeats the text of cost slot 4 from
    // Kostenarten, with 450.0 here against 600.0 there.
    AddRow(kh, {{"Objektnummer", "Lindenstraße 12"}, {"kostentext4", "Hausreinigung"}, {"kosten4", 450.0}});

    JetTable mi = ImportTabelle(QStringLiteral("Mieter-Stammdaten"));
    // Appends one row to mi per call, so the order of the calls below is the row order that
    // BeispielTabellenBearbeitet counts on.
    auto tenant = [&](const QString& obj, const QString& nr, const QString& name, const QString& geschoss,
                      double flaeche, QDate a, QDate b, double pers, double bk, double hk, bool adresse) {
        QVariantMap v{{"Objektnummer", obj},
                      {"Mieternummer", nr},
                      {"Nachname1", name},
                      {"Nachname2", "Familie"},
                      {"Geschoss", geschoss},
                      {"Wohnfläche", flaeche},
                      {"Zeitraumvon", a},
                      {"Zeitraumbis", b},
                      {"AnzahlPersonen", pers},
                      {"Einheiten", 1.0},
                      {"Vorauszahlungbetriebskosten", bk},
                      {"Vorauszahlungheizkosten", hk},
                      {"Anrede", "Familie"},
                      {"Briefanrede", "Sehr geehrte Familie " + name + ","},
                      {"ZählerNr1", "W-" + nr},
                      {"Z1alt", 100.0},
                      {"Z1neu", 130.5}};
        // Without the flag both address columns stay NULL, because AddRow fills only the names
        // present in the map.
        if (adresse) {
            v.insert("Straße", obj);
            v.insert("PLZ", "12345 Musterstadt");
        }
        AddRow(mi, v);
    };
    // The flat areas add up to the Gesamtwohnfläche of the house: 70.0 + 65.5 + 74.5 = 210.0. The
    // 65.5 counts once, since tenants 2 and 3 hold the same flat one after the other, up to 30
    // June and from 1 July.
    tenant("Lindenstraße 12", "1", "Müller", "EG", 70.0, von, bis, 2, 1200, 600, true);
    tenant("Lindenstraße 12", "2", "Schmidt", "1.OG", 65.5, von, QDate(2023, 6, 30), 1, 1100, 550, true);
    tenant("Lindenstraße 12", "3", "Weber", "1.OG", 65.5, QDate(2023, 7, 1), bis, 2, 1100, 550, true);
    // The dotless ı in this name is the character that WIN1252 cannot represent; a plain i would
    // remove that case from the example.
    tenant("Lindenstraße 12", "4", "Yılmaz", "2.OG", 74.5, von, bis, 3, 1300, 650, true);
    tenant("Gartenweg 3", "1", "Becker", "EG", 80.0, von, QDate(2023, 6, 30), 2, 1400, 700, true);
    // Continues the row above under the same Mieternummer: the second half-year has 3 persons
    // instead of 2 and no address. The house total still holds with 80.0 + 60.0 = 140.0.
    tenant("Gartenweg 3", "1", "Becker", "EG", 80.0, QDate(2023, 7, 1), bis, 3, 1400, 700, false);
    tenant("Gartenweg 3", "2", "Klein", "OG", 60.0, von, bis, 1, 1000, 500, true);

    JetTable mh = ImportTabelle(QStringLiteral("Mieter-StammdatenHausnahe"));
    AddRow(mh, {{"Objektnummer", "Lindenstraße 12"},
                {"Mieternummer", "1"},
                {"Sonstigekostentext", "Gartenpflege"},
                {"Sonstigekosten", 45.0}});
    // BeispielTabellenBearbeitet picks tables 0 and 2 by position, so a new table belongs at the
    // end.
    return {ko, kh, mi, mh};
}

std::vector<JetTable> BeispielTabellenBearbeitet() {
    std::vector<JetTable> t = BeispielTabellen();
    JetTable& ko = t[0];
    JetTable& mi = t[2];
    auto alsGeloescht = [](JetTable& tab, size_t at, const QVariantMap& values) {
        AddRow(tab, values);
        // AddRow can only append, so the rotation brings the new last row to index at and shifts
        // the rows from there on back by one. With at = 3 in mi, the new row lands between tenants
        // 3 and 4 of the first house.
        std::rotate(tab.rows.begin() + long(at), tab.rows.end() - 1, tab.rows.end());
        tab.states.resize(tab.rows.size(), RowState::Live);
        tab.states[at] = RowState::Deleted;
    };
    ko.states.assign(ko.rows.size(), RowState::Live);
    ko.states[1] = RowState::Moved;
    alsGeloescht(ko, 1, {{"Objektnummer", "Alte Gasse 1"}, {"Objektstrasse", "Alte Gasse 1"}});
    mi.states.assign(mi.rows.size(), RowState::Live);
    mi.states[1] = RowState::Moved;
    mi.states[5] = RowState::Moved;
    alsGeloescht(mi, 3,
                 {{"Objektnummer", "Lindenstraße 12"},
                  {"Mieternummer", "9"},
                  {"Nachname1", "Neumann"},
                  {"Geschoss", "DG"},
                  {"Wohnfläche", 40.0},
                  {"Straße", "Lindenstraße 12"},
                  {"PLZ", "12345 Musterstadt"}});
    return t;
}

std::vector<JetTable> BeispielTabellenZwei() {
    std::vector<JetTable> t = BeispielTabellen();
    JetTable k = ImportTabelle(QStringLiteral("Mieterkonten"));
    AddRow(k, {{"Objektnummer", "Lindenstraße 12"},
               {"Mieternummer", "1"},
               {"BLZ", "37040044"},
               {"Bank", "Commerzbank"},
               {"IBAN", "DE89370400440532013000"},
               {"KontoInhaber", "Hans Müller"},
               {"Telefon", "0123 4567"},
               {"Mietesoll", 650.0},
               {"VorauszahlungBetrsoll", 100.0},
               {"VorauszahlungHeizsoll", 50.0}});
    // two account rows of one tenant: neither is taken
    AddRow(k, {{"Objektnummer", "Gartenweg 3"}, {"Mieternummer", "1"}, {"KontoInhaber", "Becker"}});
    // Shares Objektnummer and Mieternummer with the row above and differs only in KontoInhaber;
    // AddRow does not check for duplicate keys, so both rows are stored.
    AddRow(k, {{"Objektnummer", "Gartenweg 3"}, {"Mieternummer", "1"}, {"KontoInhaber", "Becker 2"}});
    JetTable s = ImportTabelle(QStringLiteral("tblSchedule"));
    AddRow(s, {{"keySchedule", 7},
               {"datScheduleDate", QDate(2024, 3, 14)},
               {"timScheduleDate", QDateTime(kNullDatum, QTime(9, 30))},
               {"intDuration", 1.5},
               {"memRemark", "Ablesung Wasser"},
               {"Zählfeld", 3.0}});
    // Key 4 follows key 7, so the rows are not in key order, and the time, duration and Zählfeld
    // stay NULL.
    AddRow(s, {{"keySchedule", 4}, {"datScheduleDate", QDate(2024, 4, 2)}, {"memRemark", "Heizung"}});
    // Appending leaves the four base tables at their positions 0 to 3.
    t.push_back(k);
    t.push_back(s);
    return t;
}

} // namespace jet4

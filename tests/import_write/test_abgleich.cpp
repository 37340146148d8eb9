// Matching of staged tenant rows to units, tenant sequence and tenancy, and the hint list texts.

#include "tests/support/ImportEnv.h"

using namespace jet4;

namespace {

// One tenant row as a case writes it. The address is one switch, because street and postcode are
// given or left out together, and jahr falls back to 2023 when a case does not care about time.
struct Zeile {
    const char* nr;
    const char* name;
    const char* geschoss;
    double flaeche;
    bool strasse;
    int jahr = 2023;
};

// One house "Haus A" with the given tenant rows (each a whole year).
std::vector<JetTable> haus(const std::vector<Zeile>& zeilen) {
    std::vector<JetTable> t = EinHaus();
    // Drops the tenant that EinHaus brings along, while its other tables, with "Haus A" in them,
    // stay as they are for the new rows to refer to.
    t[2].rows.clear();
    for (const Zeile& z : zeilen) {
        QVariantMap v{{"Objektnummer", "Haus A"},
                      {"Mieternummer", z.nr},
                      {"Nachname1", QString::fromUtf8(z.name)},
                      {"Geschoss", z.geschoss},
                      {QString::fromUtf8("Wohnfläche"), z.flaeche},
                      {"Zeitraumvon", QDate(z.jahr, 1, 1)},
                      {"Zeitraumbis", QDate(z.jahr, 12, 31)}};
        // Without an address both keys are missing from the map, not set to empty text. The
        // continuation cases depend on this: the same name and number with a street counts as a
        // tenant change, without one as a continuation.
        if (z.strasse) {
            v.insert(QString::fromUtf8("Straße"), "Weg 1");
            v.insert("PLZ", "12345 Ort");
        }
        AddRow(t[2], v);
    }
    return t;
}

} // namespace

// Boils the staging table down to one string, so that a case can state its whole expected matching
// in a single literal.
class Abgleich : public ImportEnv {
protected:
    // ENR/Impstatus/MieterArt of the rows in load order.
    QString status() {
        // The inner select does the sorting, as list() is given no order of its own. "1/1/0 1/2/0"
        // therefore reads as two rows of unit 1 in load order, the second with IMPSTATUS 2, both
        // with MIETERART 0; a continuation ends in /1.
        return q("select list(ENR || '/' || IMPSTATUS || '/' || MIETERART, ' ') from (select * from IMIETER "
                 "order "
                 "by MNR)")
            .toString();
    }
};

TEST_F(Abgleich, UnitsTenantChangesAndContinuations) {
    struct Fall {
        const char* name;
        std::vector<Zeile> zeilen;
        // Passed to ProcessData. With 2 a detected tenant change stays open at IMPSTATUS 2, with 1
        // it is stored as 1; the first two cases use the same rows to show this difference.
        int iArt;
        const char* erwartet;
        // Expected RedCnt. It counts the detected tenant changes whatever status they were given:
        // "EG, 1.OG, EG, 2.OG" runs with iArt 1 and has no row at status 2, yet Cramer, back on
        // Adam's floor and area, makes it 1.
        int rot;
    } faelle[] = {
        {"two surnames on one floor and area, assistant",
         {{"1", "Adam", "EG", 65.5, true}, {"2", "Bauer", "EG", 65.5, true}},
         2,
         "1/1/0 1/2/0",
         1},
        {"two surnames on one floor and area, simple import",
         {{"1", "Adam", "EG", 65.5, true}, {"2", "Bauer", "EG", 65.5, true}},
         1,
         "1/1/0 1/1/0",
         1},
        {"same name and number with a street",
         {{"1", "Adam", "EG", 65.5, true}, {"1", "Adam", "EG", 65.5, true}},
         2,
         "1/1/0 1/2/0",
         1},
        {"same name and number without address: continuation",
         {{"1", "Adam", "EG", 65.5, true}, {"1", "ADAM", "EG", 65.5, false}},
         2,
         "1/1/0 1/1/1",
         0},
        {"A, B, B: the third is compared with the first",
         {{"1", "Adam", "EG", 50, true}, {"2", "Bauer", "EG", 50, true}, {"3", "Bauer", "EG", 50, true}},
         2,
         "1/1/0 1/2/0 1/2/0",
         2},
        {"EG and eg are different units",
         {{"1", "Adam", "EG", 50, true}, {"2", "Adam", "eg", 50, true}},
         2,
         "1/1/0 2/1/0",
         0},
        {"EG, 1.OG, EG, 2.OG",
         {{"1", "Adam", "EG", 50, true},
          {"2", "Bauer", "1.OG", 60, true},
          {"3", "Cramer", "EG", 50, true},
          {"4", "Dorn", "2.OG", 70, true}},
         1,
         "1/1/0 2/1/0 1/1/0 3/1/0",
         1},
        {"same floor, other area: a unit of its own",
         {{"1", "Adam", "EG", 50, true}, {"2", "Bauer", "EG", 50.01, true}},
         2,
         "1/1/0 2/1/0",
         0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // The cases share one environment and status() reads IMIETER without a filter, so the
        // expected strings hold only if load leaves no rows of the previous case behind.
        ASSERT_TRUE(load(haus(f.zeilen)));
        ASSERT_TRUE(ex->ProcessData(f.iArt));
        EXPECT_EQ(status(), f.erwartet);
        EXPECT_EQ(ex->RedCnt, f.rot);
        // A continuation counts as green: its case has two rows and rot 0, so GreenCnt must be 2.
        EXPECT_EQ(ex->GreenCnt + ex->RedCnt, int(f.zeilen.size()));
        EXPECT_EQ(ex->ObjProcessed, 1);
    }
}

// On floor EG the starts are Cramer 2019, Adam 2020 and Bauer 2021. Earlier tenants are numbered
// from 1 in that order and the last one gets 0, hence Cramer 1, Adam 2, Bauer 0. Start dates
// decide, not end dates: Adam's tenancy runs to 2022 through his continuation, but Bauer is still
// the last. Dorn is alone on OG and gets 0.
TEST_F(Abgleich, TenantSequenceInTimeOrderAndTenancy) {
    // a continuation is found only for the unit's first row (tenant 1, compared first)
    ASSERT_TRUE(load(haus({{"1", "Adam", "EG", 50, true, 2020},
                           {"2", "Bauer", "EG", 50, true, 2021},
                           {"3", "Cramer", "EG", 50, true, 2019},
                           {"1", "Adam", "EG", 50, false, 2022},
                           {"5", "Dorn", "OG", 60, true, 2021}})));
    ASSERT_TRUE(ex->ProcessData(1));
    ASSERT_TRUE(ex->SetTempMNR());
    EXPECT_EQ(
        q("select list(MIETERNUMMER || ':' || coalesce(TMNR, '-'), ' ') from (select * from IMIETER where "
          "MIETERART = 0 order by MNR)"),
        "1:2 2:0 3:1 5:0");
    // MNR is the load position, not the tenant number: row 4 is Adam's second row, whose
    // MIETERNUMMER is 1 again. Its MIETERART of 1 keeps it out of the list checked above.
    EXPECT_EQ(q("select MIETERART from IMIETER where MNR = 4"), 1);
    // Adam's tenancy reaches to the end of the continuation row
    EXPECT_EQ(q("select TMPZEITRAUMVON || ' ' || TMPZEITRAUMBIS from IMIETER where MNR = 1"),
              "2020-01-01 2022-12-31");
    EXPECT_EQ(q("select TMPZEITRAUMVON || ' ' || TMPZEITRAUMBIS from IMIETER where MNR = 2"),
              "2021-01-01 2021-12-31");
    EXPECT_EQ(ex->CheckAlleWhgBearbeitet(), 0);
}

TEST_F(Abgleich, HintTexts) {
    struct Fall {
        const char* name;
        // Laid over a complete house and a complete tenant, so a case names just the fields that
        // cause its hint.
        QVariantMap objekt, mieter;
        // One string per hint row, in table order. A number in brackets is the count of surplus
        // characters: "1234" gives (1), so three characters fit, and a bank name of 30 gives (3),
        // so 27 fit.
        QStringList erwartet; // "Art|Bez|Hinweis"
    } faelle[] = {
        {"nothing to report",
         {{"IBAN", "DE12 3456 7890 1234 5678 90"}, {"Bankleitzahl", "100 200 30"}},
         {},
         {}},
        {"tenant number of four characters",
         {},
         {{"Mieternummer", "1234"}},
         {QString::fromUtf8(
             "Wohnung|Haus A | Meier, Weg 1, 12345 Ort, EG|Zeichen-Anzahl überschritten im Feld: "
             "Mieternummer (1); .")}},
        {"tenant number with a letter",
         {},
         {{"Mieternummer", "7a"}},
         {"Wohnung|Haus A | Meier, Weg 1, 12345 Ort, EG|Mieternummer hat Sonderzeichen und/oder Buchstaben"}},
        {"IBAN with a letter after the country code",
         {{"IBAN", "DE12345678901234567A90"}},
         {},
         {"Haus|Haus A|Die IBAN ist falsch / IBAN hat Sonderzeichen und/oder Buchstaben."}},
        {"bank code, account number and a short IBAN",
         {{"Bankleitzahl", "1002A"}, {"Kontonummer", "12-34"}, {"IBAN", "DE123"}},
         {},
         {QString::fromUtf8("Haus|Haus A|Bankleitzahl hat Sonderzeichen und/oder Buchstaben. Kontonummer hat "
                            "Sonderzeichen und/oder Buchstaben. Die Länge der IBAN / Die IBAN ist falsch.")}},
        {"long bank name and landlord name",
         {{"NameBank", QString(30, 'b')}, {"Vorname", QString(40, 'v')}},
         {},
         {QString::fromUtf8(
             "Haus|Haus A|Zeichen-Anzahl überschritten im Feld: Vermieter Name (5); Bank Name (3); .")}},
        {"missing street and meter readings",
         {},
         {{QString::fromUtf8("Straße"), ""}, {"Z2alt", 10.0}, {"Z2neu", 5.0}},
         {QString::fromUtf8(
             "Wohnung|Haus A | Meier, , 12345 Ort, EG|Fehlende Daten: Straße; . Zählerstand alt größer "
             "als Zählerstand neu")}},
        {"meter 5 to 10",
         {},
         {{"StandaltZ7", 3.0}, {"StandneuZ7", 2.5}},
         {QString::fromUtf8(
             "Wohnung|Haus A | Meier, Weg 1, 12345 Ort, EG|Zählerstand alt größer als Zählerstand neu")}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        std::vector<JetTable> t = EinHaus();
        t[0].rows.clear();
        t[2].rows.clear();
        QVariantMap o{{"Objektnummer", "Haus A"}};
        // Inserting a map replaces the values of keys that are already there, so the case's values
        // win over the base row. The same holds for the tenant below, where an empty "Straße"
        // replaces "Weg 1"; inserted before the base values they would be lost.
        o.insert(f.objekt);
        AddRow(t[0], o);
        // a second house without findings after the first one's tenant finding
        AddRow(t[0], {{"Objektnummer", "Haus B"}});
        QVariantMap m{{"Objektnummer", "Haus A"},
                      {"Mieternummer", "1"},
                      {"Nachname1", "Meier"},
                      {"Geschoss", "EG"},
                      {QString::fromUtf8("Wohnfläche"), 50.0},
                      {QString::fromUtf8("Straße"), "Weg 1"},
                      {"PLZ", "12345 Ort"}};
        m.insert(f.mieter);
        AddRow(t[2], m);
        // A complete tenant that must give no hint. If text collected for Haus A were carried over
        // to the next house, it would show up here as an extra entry.
        AddRow(t[2], {{"Objektnummer", "Haus B"},
                      {"Mieternummer", "1"},
                      {"Nachname1", "Ohne"},
                      {"Geschoss", "EG"},
                      {QString::fromUtf8("Wohnfläche"), 40.0},
                      {QString::fromUtf8("Straße"), "Weg 2"},
                      {"PLZ", "12345 Ort"}});
        ASSERT_TRUE(load(t));
        ASSERT_TRUE(ex->ProcessData(1));
        ASSERT_TRUE(ex->TarvionDatenImportContinue({}, {}));
        ex->CheckImportDaten();
        QStringList got;
        TDataSet& h = ex->dxMemDataHinweise;
        for (h.First(); !h.Eof(); h.Next())
            got << h.FieldByName("Art").AsString() + '|' + h.FieldByName("Bez").AsString() + '|' +
                       h.FieldByName("IHinweis").AsString();
        // Comparing the whole list also catches surplus hints and a changed order, not just a
        // wrong text.
        EXPECT_EQ(got, f.erwartet);
    }
}

// The statements of house 997 after a real run, previewed through the template store with the shipped
// template: which texts the exported text holds for each set of dialog options and each country.
//
// Figures of the first statement (100100 Thomas und Anna Becker, see db/STARTDATEN.md): costs of the
// house 8,783.50, share 2,043.15, advance payments 2,100.00, credit 56.85; new advance payment
// 2,043.15 / 365 × 365 / 12 = 170.26, rounded up to 10: 180.00.

#include "BerichtEnv.h"

#include "platform/report/ReportOutput.h"
#include "tests/support/Warten.h"

#include <QProcess>

namespace berichttest {
namespace {

struct Fall {
    const char* name;
    // Changes of the data before the run (fixture connection) and after it (program connection).
    std::function<void(TestDatabase&)> vorher;
    std::function<void()> vorLauf, nachher;
    std::function<void(TAbrAuswDaten&)> optionen;
    QStringList vorhanden, fehlt;
    // Only the statement of this resident (empty: all statements).
    QString bewohner;
};

void PrintTo(const Fall& f, std::ostream* os) {
    *os << f.name;
}

// Resident 100200 as a commercial tenant with 19 % VAT, the payment of her advance with its rate.
void mitUst(TestDatabase& db) {
    db.exec("update BEWOHNER set BMWSTAUSW = 'J', BMWSTSATZ = 1 where ONR = 997 and KNR = 100200");
}

const Fall kFaelle[] = {
    {"Briefkopf",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) { d.BriefkopfCBox = false; },
     {"Hausverwaltung Brandt", "Telefon 0221 2345670", "Mit freundlichen Grüßen"},
     {}},
    {"OhneBriefkopf",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) { d.BriefkopfCBox = true; },
     {"Mit freundlichen Grüßen", "Claudia Brandt"},
     {"Hausverwaltung Brandt", "Telefon 0221 2345670"}},
    // A house whose manager has no data: no letterhead, no separator, no caption of its own.
    {"OhneVerwalterdaten",
     [](TestDatabase& db) {
         db.exec("update VERWALTER set VERWFIRMA = '', VERWNAME = '', VERWSTR = '', VERWORT = '', VERWTEL = "
                 "'', VERWMAIL = '' where NR = (select VERWNR from OBJEKTE where ONR = 997)");
     },
     {},
     {},
     [](TAbrAuswDaten& d) { d.BriefkopfCBox = false; },
     {"Mit freundlichen Grüßen", "Sehr geehrte"},
     {"Hausverwaltung Brandt", "Telefon", "·"}},
    // Without street and telephone: the separators stand only between the parts that are there.
    {"VerwalterOhneStrasseUndTelefon",
     [](TestDatabase& db) {
         db.exec("update VERWALTER set VERWSTR = '', VERWTEL = '' where NR = (select VERWNR from OBJEKTE "
                 "where ONR = 997)");
     },
     {},
     {},
     [](TAbrAuswDaten& d) { d.BriefkopfCBox = false; },
     {"Claudia Brandt · 50667 Köln", "info@hausverwaltung-brandt.example",
      "Hausverwaltung Brandt · 50667 Köln"},
     {"Telefon", "· ·", "Köln ·"}},
    {"Nullwerte",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) { d.NullCheckBox = true; },
     {"Ihre Kosten: 2.043,15 €", "Guthaben 56,85 €"},
     {"Gesamtkosten", "davon Betriebskosten:", "davon Heizkosten:", "Straßenreinigung"}},
    {"OhneNullwerte",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) { d.NullCheckBox = false; },
     {"Kostenart Gesamtkosten", "Gesamtkosten Haus: 8.783,50 €", "davon Betriebskosten: 8.783,50 €",
      "Straßenreinigung 0,00"},
     {}},
    {"Zaehlerstaende",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) { d.ZaehlerCBox = true; },
     {"Verbrauch und Zählerstände", "Wasserverbrauch gesamt: 440,000 m³", "Ihr Wasserverbrauch: 118,000 m³",
      "412,000", "530,000"},
     {},
     "Thomas und Anna Becker"},
    {"OhneZaehlerstaende",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) { d.ZaehlerCBox = false; },
     {},
     {"Zählerstände", "Wasserverbrauch gesamt:", "412,000"}},
    {"Festbetraege",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) { d.FestbetraegeCBox = true; },
     {"Heizkosten 0,00 Festbetrag 0,00 EUR 0,00 365 0,00"},
     {}},
    {"OhneFestbetraege",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) { d.FestbetraegeCBox = false; },
     {"Heizkosten 0,00 Festbetrag 0,00\r", "Gartenarbeiten 840,00 Wohnfläche 320,00 m² 68,50 365 179,81"},
     {"Festbetrag 0,00 EUR"}},
    {"SollVZ",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) { d.IstVZRadioButton = false; },
     {"Geforderte Betriebskosten-Vorauszahlungen für den Abrechnungszeitraum: 2.100,00 €",
      "Geforderte Heizkosten-Vorauszahlungen für den Abrechnungszeitraum:"},
     {"Ihre Betriebskosten-Vorauszahlungen"}},
    {"NurBK",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) {
         d.BKHKRButton = false;
         d.BKRButton = true;
     },
     {"Betriebskostenabrechnung",
      "Ihre Betriebskosten-Vorauszahlungen für den Abrechnungszeitraum: 2.100,00 €"},
     {"Betriebs-/Nebenkostenabrechnung", "Heizkosten-Vorauszahlungen", "davon Heizkosten"}},
    {"NeueVZ",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) { d.CheckBox1 = true; },
     {"Ihre neuen monatlichen Vorauszahlungen:", "Betriebskosten-Vorauszahlung 180,00 €"},
     {"Heizkosten-Vorauszahlung 0,00 €"},
     "Thomas und Anna Becker"},
    {"NeueVZFruehererBewohner",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) { d.CheckBox1 = true; },
     {"Jonas Hoffmann"},
     {"Ihre neuen monatlichen Vorauszahlungen:"},
     "Jonas Hoffmann"},
    {"OhneNeueVZ",
     {},
     {},
     {},
     [](TAbrAuswDaten& d) { d.CheckBox1 = false; },
     {},
     {"Ihre neuen monatlichen Vorauszahlungen:"}},
    {"Erlaeuterungen",
     {},
     {},
     {},
     {},
     {"Erläuterungen zu den Verteilerschlüsseln",
      "Personenanteile       = Kosten gesamt : Personentage gesamt x (Ihre Miettage x Ihre Personenzahl = "
      "Ihre "
      "Personentage)",
      "Wohnfläche            = Kosten gesamt : Wohnfläche gesamt : Tage gesamt x Ihre Wohnfläche x Ihre "
      "Miettage",
      "Einheiten             = Kosten gesamt : Einheiten gesamt : Tage gesamt x Ihre Einheiten x Ihre "
      "Miettage",
      "Prozentanteile        = Kosten gesamt : Kalendertage gesamt : 100 x Ihre Prozentanteile x Ihre "
      "Miettage",
      "Verbrauch             = Kosten gesamt : Wasserverbrauch gesamt x Ihr Wasserverbrauch"},
     {"Personen + Räume"}},
    // The commercial tenant's shares carry 19 % on top, line by line: 142.28, 276.00, 99.42, 37.20,
    // 69.87, 217.71, 27.81, 204.22, 173.57 (net 1,248.08) give 169.31, 328.44, 118.31, 44.27, 83.15,
    // 259.07, 33.09, 243.02, 206.55 = 1,485.21 gross; VAT 1,485.21 − 1,485.21 / 1.19 = 237.13, net
    // 1,248.08. Her advance payments 1,320.00 paid at 19 % hold 1,320.00 − 1,320.00 / 1.19 = 210.76
    // VAT, net 1,109.24.
    {"Umsatzsteuer",
     mitUst,
     [] {
         programm("update BUCHUNG set MWSTOP = 19 where ONRHABEN = 997 and KHABEN = 100200 and ARTOP = 11");
     },
     {},
     {},
     {"Ihre Betriebskosten-Vorausz. (Netto 1.109,24 €, 19% Ust. = 210,76 €): 1.320,00 €",
      "Ihre Netto-Kosten: 1.248,08 €", "zzgl. 19 % USt.: 237,13 €", "Ihre Kosten brutto: 1.485,21 €"},
     {"Ihre Betriebskosten-Vorauszahlungen für den Abrechnungszeitraum:"},
     "Elisabeth Wagner"},
    // Austria with 10 % shown on the statement: 2,100.00 / 1.1 = 1,909.09, VAT 190.91; heating at
    // 20 % of 0.00.
    {"Oesterreich",
     [](TestDatabase& db) { db.exec("update STATUS set LAND = 2"); },
     {},
     [] {
         programm("update NKMASTER set MWSTAUS = 10 where ONR = 997 and KNR = 100100");
         Vars->rMwstSatzAustria_HK = 0.2;
     },
     {},
     {"Ihre Betriebskosten-Vorauszahlungen (Netto = 1.909,09 €, 10% Ust. = 190,91 €): 2.100,00 €",
      "Ihre Heizkosten-Vorauszahlungen (Netto = 0,00 €, 20% Ust. = 0,00 €): 0,00 €", "Gesamtkosten Haus:"},
     {"für den Abrechnungszeitraum:"},
     "Thomas und Anna Becker"},
    // Switzerland rounds every share up to 0.05: 179.85, 276.00, 298.25, 37.20, 88.30, 275.20, 35.15,
    // 634.15, 219.15 = 2,043.25; credit 2,100.00 − 2,043.25 = 56.75.
    {"Schweiz",
     [](TestDatabase& db) { db.exec("update STATUS set LAND = 3, GELDSYMBOL = 'CHF'"); },
     {},
     {},
     {},
     {"Ihre Betriebskosten-Vorauszahlungen für den Abrechnungszeitraum: 2.100,00 CHF", "Guthaben 56,75 CHF",
      "Gesamtkosten Haus: 8.783,50 CHF"},
     {"€"},
     "Thomas und Anna Becker"},
};

class Optionen : public BerichtTest, public ::testing::WithParamInterface<Fall> {};

TEST_P(Optionen, TexteImExport) {
    const Fall& f = GetParam();
    aufbauen(f.vorher);
    vorlagenImportieren();
    daten.sOTyp = QStringLiteral("Haus");
    daten.NullCheckBox = false;
    daten.FestbetraegeCBox = true;
    daten.sLEVBank = QStringLiteral("IBAN DE70370501981015963478, BIC COLSDE33XXX, Sparkasse KölnBonn");
    daten.bBewBank = true;
    if (f.optionen) f.optionen(daten);
    if (f.vorLauf) f.vorLauf();
    abrechnen();
    if (f.nachher) {
        f.nachher();
        Main_DM->NKMasterIBDataSet.Close();
        Main_DM->NKMasterIBDataSet.Open();
    }
    const auto seiten = vorschau(QStringLiteral("TBewAbrPr"));
    ASSERT_TRUE(seiten) << meldungen.join('\n').toStdString();
    QStringList text = exportText(*seiten);
    ASSERT_FALSE(text.isEmpty());
    if (!f.bewohner.isEmpty()) {
        QStringList eigene;
        for (const QString& s : text)
            if (s.contains(f.bewohner)) eigene << s;
        text = eigene;
    }
    const QString alles = text.join(QLatin1Char('\f'));
    if (qEnvironmentVariableIsSet("BERICHT_TEXT")) printf("%s\n", alles.toUtf8().constData());
    ASSERT_FALSE(alles.isEmpty()) << f.bewohner.toStdString();
    for (const QString& s : f.vorhanden)
        EXPECT_TRUE(alles.contains(s)) << "fehlt: " << s.toStdString();
    for (const QString& s : f.fehlt)
        EXPECT_FALSE(alles.contains(s)) << "vorhanden: " << s.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Muster997, Optionen, ::testing::ValuesIn(kFaelle),
                         [](const ::testing::TestParamInfo<Fall>& i) { return std::string(i.param.name); });

} // namespace
} // namespace berichttest

namespace berichttest {
namespace {

// The certificate after the run: the household-services items of 2025 shared by the keys of their
// accounts. Thomas und Anna Becker: Gartenarbeiten 620.00 × 68.50 / 320 = 132.72, Hausreinigung
// 1,380.00 / 5 = 276.00, Schornsteinfeger 112.00 / 5 = 22.40, sum 431.12. Jonas Hoffmann (flat 3,
// 181 of 365 days): 620.00 × 68.50 / 320 × 181 / 365 = 65.81, 276.00 × 181 / 365 = 136.87,
// 22.40 × 181 / 365 = 11.11, sum 213.79.
TEST_F(BerichtTest, Bescheinigung) {
    aufbauen();
    vorlagenImportieren();
    abrechnen();
    ASSERT_TRUE(mHDBescheinigungVorbereiten(mAbrKontextAusVars(), daten.dtBKVon, daten.dtBKBis, Currency()));
    daten.bHDBewohner = true;
    programm("update NKMASTER set ORT_DATUM = 'München, 15.03.2026' where ONR = 997");
    oeffnen();
    const auto p = vorschau(QStringLiteral("HDBescheinigung"));
    ASSERT_TRUE(p) << meldungen.join('\n').toStdString();
    const QStringList s = exportText(*p);
    ASSERT_EQ(s.size(), 6);
    EXPECT_TRUE(s[0].contains("Bescheinigung nach § 35a EStG"));
    EXPECT_TRUE(s[0].contains("Empfänger: Thomas und Anna Becker, Lindenallee 12, 50968 Köln"));
    EXPECT_TRUE(s[0].contains("Objekt: Veilchenstr. 10, 80200 München"));
    EXPECT_TRUE(s[0].contains("Leistung Verteilung nach Gesamtbetrag davon Lohnanteil Anteil Bewohner"));
    EXPECT_TRUE(s[0].contains("Gartenarbeiten Wohnfläche 840,00 620,00 132,72\r\n"
                              "Hausreinigung Wohneinheiten 1.380,00 1.380,00 276,00\r\n"
                              "Schornsteinfeger Wohneinheiten 186,00 112,00 22,40"));
    EXPECT_TRUE(s[0].contains("Summe Ihres Anteils 431,12 €"));
    EXPECT_TRUE(s[0].contains("München, 15.03.2026"));
    const QString hoffmann = s.filter("Jonas Hoffmann").join('\f');
    EXPECT_TRUE(hoffmann.contains("Gartenarbeiten Wohnfläche 840,00 620,00 65,81"));
    EXPECT_TRUE(hoffmann.contains("Summe Ihres Anteils 213,79 €"));
    EXPECT_TRUE(s[0].contains("Hausverwaltung Brandt · Am Römerturm 3 · 50667 Köln"));

    // On the landlord's own letter paper the letterhead stays off, as on the statements.
    daten.BriefkopfCBox = true;
    const auto ohne = vorschau(QStringLiteral("HDBescheinigung"));
    ASSERT_TRUE(ohne);
    EXPECT_FALSE(ohne->Text().contains("Am Römerturm 3 · 50667 Köln"));
    EXPECT_TRUE(ohne->Text().contains("Summe Ihres Anteils 431,12 €"));
}

} // namespace
} // namespace berichttest

namespace berichttest {
namespace {

// All 37 lines of every statement: two pages each, the page line on the second page only; the PDF of
// the preview passes the PDF/A-1b check.
TEST_F(BerichtTest, ZweiseitigeAbrechnungenAlsPdf) {
    aufbauen();
    vorlagenImportieren();
    daten.sOTyp = QStringLiteral("Haus");
    daten.NullCheckBox = false;
    abrechnen();
    const auto p = vorschau(QStringLiteral("TBewAbrPr"));
    ASSERT_TRUE(p);
    const QStringList s = exportText(*p);
    ASSERT_EQ(s.size(), 12);
    for (int i = 0; i < 12; i += 2) {
        EXPECT_TRUE(s[i].contains("Sehr geehrte")) << i;
        EXPECT_FALSE(s[i].contains("- Seite")) << i;
        EXPECT_TRUE(s[i + 1].contains("- Seite 2 -")) << i + 1;
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("abrechnung.pdf"));
    WriteReportPdf(*p, pdf);
    QProcess pr;
    pr.start(QStringLiteral("bash"), {QStringLiteral(TARVION_SOURCE_DIR "/tools/check-pdfa1b.sh"), pdf});
    ASSERT_TRUE(pr.waitForFinished(testsupport::kWarteGrenzeMs));
    EXPECT_EQ(pr.exitCode(), 0) << pr.readAll().toStdString();
}

} // namespace
} // namespace berichttest

// A commercial tenant's net advance payments in a house that keeps its costs with VAT: the booking step,
// the run, the statement and the list of results of house 997, paid and demanded advances, and the same
// house without the VAT switch.

#include "BerichtEnv.h"
#include "output/uAusgabe.h"

#include <QRegularExpression>

namespace berichttest {
namespace {

// House 997 with the costs of two accounts only, every cost account by units (key 4: 1 of 5 units, each
// tenant below for the whole year), gross "Kosten" with their net amount:
//   40000 operating costs 5950.00 (net 5000.00), 40002 heating costs (KKSTNR 2) 2975.00 (net 2500.00).
// Elisabeth Wagner (100200) shows VAT at 19 % and typed net advances Z3 1200.00, Z4 600.00; the
// Beckers (100100) show no VAT and typed the same amounts.
//
// Switch ticked (INKLGEW 1: the year-end bookings carry 5950 / 5000 - 1 = 19 %):
//   Wagner  BKANT 5000 / 5 x 1.19 = 1190.00; BKVZ 1200.00 x 1.19 = 1428.00, BKVZUST 228.00,
//           BKERG 1428.00 - 1190.00 = +238.00 (booked without VAT: 1200.00 - 1190.00 = +10.00);
//           HKANT 2500 / 5 x 1.19 = 595.00; HKVZ 600.00 x 1.19 = 714.00, HKVZUST 114.00,
//           HKERG 714.00 - 595.00 = +119.00 (without VAT: +5.00); GESERG +357.00;
//           list: costs 1190.00 + 595.00 = 1785.00, advances 1428.00 + 714.00 = 2142.00, +357.00.
//   Becker  BKANT 5950 / 5 = 1190.00; BKVZ 1200.00, BKERG +10.00; HKANT 2975 / 5 = 595.00,
//           HKVZ 600.00, HKERG +5.00; GESERG +15.00; list 1785.00, 1800.00, +15.00.
// Switch not ticked (INKLGEW 0: the year-end bookings at 0 %, net = gross):
//   Wagner  BKANT 5950 / 5 x 1.19 = 1416.10; BKVZ 1200.00, BKVZUST 0.00, BKERG -216.10;
//           HKANT 595.00 x 1.19 = 708.05; HKVZ 600.00, HKVZUST 0.00, HKERG -108.05; GESERG -324.15;
//           list 2124.15, 1800.00, -324.15.
//   Becker  as with the switch.
void hausMitUst(TestDatabase& db, int iInklGew) {
    db.exec(QStringLiteral("update OBJEKTE set INKLGEW = %1 where ONR = 997").arg(iInklGew));
    db.exec("update KONTEN set KWBRUTTOALT = 0, KWBRUTTO = 0, KUST = 0, KUSCHLNR1 = 4, KUSCHLPROZ1 = 10000, "
            "KUSCHLNR2 = 0, KUSCHLPROZ2 = 0 where ONR = 997 and KNR between 40000 and 40036");
    db.exec("update KONTEN set KWBRUTTOALT = 5950, KWBRUTTO = 5000 where ONR = 997 and KNR = 40000");
    db.exec(
        "update KONTEN set KKSTNR = 2, KWBRUTTOALT = 2975, KWBRUTTO = 2500 where ONR = 997 and KNR = 40002");
    db.exec("update BEWOHNER set Z3 = 1200, Z4 = 600, BMWSTAUSW = 'J', BMWSTSATZ = 1 where ONR = 997 and "
            "KNR = 100200");
    db.exec("update BEWOHNER set Z3 = 1200, Z4 = 600 where ONR = 997 and KNR = 100100");
}

// One statement of the printed text: from its salutation to the next one.
QString brief(const QString& text, const QString& anrede) {
    const qsizetype a = text.indexOf(anrede);
    if (a < 0) return {};
    const qsizetype b = text.indexOf(QStringLiteral("Sehr geehrte"), a + anrede.size());
    return b < 0 ? text.mid(a) : text.mid(a, b - a);
}

const char* const kVZLabels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"Labels\">\n"
    "  <dataset name=\"NKMasterIBDataSet\"/>\n"
    "  <band kind=\"detail\" name=\"NKBAND5\" height=\"10\" dataset=\"NKMasterIBDataSet\">\n"
    "    <label name=\"BKVZLabel\" caption=\"x\"/><label name=\"BKVZLabelAltVer\" caption=\"x\"/>\n"
    "  </band>\n</report>\n";

struct Fall {
    const char* name; // the name of the case
    int iInklGew;
    bool bIstVZ;
    QString wagner, wagnerListe;
    QStringList wagnerText; // lines of her statement
    QString wagnerZeile;    // her row of the list of results
    const char* bkvzLabel;  // a template's other label beside her operating-cost advance
};

const Fall kFaelle[] = {
    {"SwitchTickedPaid",
     1,
     true,
     "1190|1428|228|238|595|714|114|119|357",
     "1785|2142|357",
     {"Ihre Betriebskosten-Vorausz. (Netto 1.200,00 €, 19% Ust. = 228,00 €): 1.428,00 €",
      "Ihre Heizkosten-Vorausz. (Netto 600,00 €, 19% Ust. = 114,00 €): 714,00 €", "Guthaben 357,00 €"},
     "1.785,00 2.142,00 357,00",
     "Ihre Betriebskosten-Vorauszahlungen für den Abrechnungszeitraum:"},
    {"SwitchTickedDemanded",
     1,
     false,
     "1190|1428|228|238|595|714|114|119|357",
     "1785|2142|357",
     {"Geforderte Betriebskosten-Vorausz. (Netto 1.200,00 €, 19% Ust. = 228,00 €): 1.428,00 €",
      "Geforderte Heizkosten-Vorausz. (Netto 600,00 €, 19% Ust. = 114,00 €): 714,00 €", "Guthaben 357,00 €"},
     "1.785,00 2.142,00 357,00",
     "Geforderte Betriebskosten-Vorauszahlungen für den Abrechnungszeitraum:"},
    {"SwitchNotTicked",
     0,
     true,
     "1416,1|1200|0|-216,1|708,05|600|0|-108,05|-324,15",
     "2124,15|1800|-324,15",
     {"Ihre Betriebskosten-Vorausz. (Netto 1.200,00 €, 0% Ust. = 0,00 €): 1.200,00 €",
      "Ihre Heizkosten-Vorausz. (Netto 600,00 €, 0% Ust. = 0,00 €): 600,00 €", "Nachzahlung 324,15 €"},
     "2.124,15 1.800,00 -324,15",
     "Ihre Netto-Betriebskosten-Vorauszahlungen für den Abrechnungszeitraum:"},
};

class UstVorauszahlung : public BerichtTest, public ::testing::WithParamInterface<int> {};

TEST_P(UstVorauszahlung, AdvancesOfAVatTenantAreBookedGrossAndSettledGrossAgainstGross) {
    const QString kMaster = QStringLiteral(
        "select BKANT, BKVZ, BKVZUST, BKERG, HKANT, HKVZ, HKVZUST, HKERG, GESERG from NKMASTER where ONR = "
        "997 and KNR = %1");
    const QString kListe =
        QStringLiteral("select KOSTEN, VZ, GESERG from NKGUTNA where ONR = 997 and KNR = %1");
    const QString kBecker = QStringLiteral("1190|1200|0|10|595|600|0|5|15");
    const Fall& f = kFaelle[GetParam()];
    aufbauen([&f](TestDatabase& db) { hausMitUst(db, f.iInklGew); });
    ASSERT_FALSE(HasFatalFailure());
    daten.IstVZRadioButton = f.bIstVZ;
    abrechnen();
    ASSERT_FALSE(HasFatalFailure());
    const auto zeile = [](const QString& sql) {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(sql);
        q.Open();
        return testsupport::Rows(q).join(QLatin1Char('\n'));
    };
    EXPECT_EQ(zeile(kMaster.arg(100200)), f.wagner);
    EXPECT_EQ(zeile(kListe.arg(100200)), f.wagnerListe);
    EXPECT_EQ(zeile(kMaster.arg(100100)), kBecker);
    EXPECT_EQ(zeile(kListe.arg(100100)), QStringLiteral("1785|1800|15"));

    vorlagenImportieren();
    const auto seiten = vorschau(QStringLiteral("TBewAbrPr"));
    ASSERT_TRUE(seiten);
    const QString text = exportText(*seiten).join(QLatin1Char('\n'));
    const QString wagner = brief(text, QStringLiteral("Sehr geehrte Frau Wagner,"));
    for (const QString& z : f.wagnerText)
        EXPECT_TRUE(wagner.contains(z)) << z.toStdString() << "\n" << wagner.toStdString();
    const QString becker = brief(text, QStringLiteral("Sehr geehrte Familie Becker,"));
    const QString ihre = f.bIstVZ ? QStringLiteral("Ihre ") : QStringLiteral("Geforderte ");
    for (const QString& z : {ihre + "Betriebskosten-Vorauszahlungen für den Abrechnungszeitraum: 1.200,00 €",
                             ihre + "Heizkosten-Vorauszahlungen für den Abrechnungszeitraum: 600,00 €",
                             QStringLiteral("Guthaben 15,00 €")})
        EXPECT_TRUE(becker.contains(z)) << z.toStdString() << "\n" << becker.toStdString();

    // A template that prints "BKVZLabel" beside the advance: "Netto-" only for advances without VAT.
    auto r = TReport::FromXml(QString::fromUtf8(kVZLabels), QStringLiteral("Labels"));
    const auto a = std::make_shared<TAbrBerichtAnpassung>(daten);
    a->AfterReportLoaded(*r);
    ASSERT_TRUE(Main_DM->NKMasterIBDataSet.Locate(QStringLiteral("KNR"), 100200));
    bool bDruck = false;
    a->NKBAND5BeforePrint(*r->FindBand(QStringLiteral("NKBAND5")), bDruck);
    EXPECT_EQ(r->FindElement(QStringLiteral("BKVZLabel"))->caption, QString::fromUtf8(f.bkvzLabel));

    erfasser->seiten.clear();
    mAusgabeDialogeAnmelden();
    Vars->mDruckListeGN(ONR, daten.dtAbrVon, daten.dtAbrBis);
    ASSERT_EQ(erfasser->seiten.size(), 1u) << meldungen.join("|").toStdString();
    const QString liste = exportText(*erfasser->seiten.back()).join(QLatin1Char('\n'));
    QString wZeile, bZeile;
    for (const QString& z : liste.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        if (z.contains(QStringLiteral("Wagner"))) wZeile = z;
        if (z.contains(QStringLiteral("Becker"))) bZeile = z;
    }
    EXPECT_TRUE(wZeile.endsWith(f.wagnerZeile)) << wZeile.toStdString() << "\n" << liste.toStdString();
    EXPECT_TRUE(bZeile.endsWith(QStringLiteral("1.785,00 1.800,00 15,00"))) << bZeile.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Haus, UstVorauszahlung, ::testing::Range(0, 3),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(kFaelle[i.param].name);
                         });

} // namespace
} // namespace berichttest

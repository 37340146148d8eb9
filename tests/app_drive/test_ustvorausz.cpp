// A commercial tenant who shows VAT, typed into the windows of a house kept with VAT: his net advance
// payments reach the statement gross with their VAT, a private tenant's as typed.

#include "tests/support/DriveOrdner.h"

#include <gtest/gtest.h>

namespace {

using Lauf = testsupport::DriveLauf;

class UstVorauszTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override { ASSERT_TRUE(Anlegen(true)); }

    // The statement of one recipient: from its salutation to the next one.
    static QString brief(const QString& text, const QString& anrede) {
        const qsizetype a = text.indexOf(anrede);
        if (a < 0) return {};
        const qsizetype b = text.indexOf("Sehr geehrte", a + anrede.size());
        return b < 0 ? text.mid(a) : text.mid(a, b - a);
    }
};

// The year 2025, "Inkl. Gewerbe mit Umsatzsteuer" ticked; two units of 50 m², both tenants the whole year.
//   Gartenarbeiten "Kosten" 2380.00, "Netto" 2000.00, by living area (50 of 100 m²).
//   Kurz GmbH (19 % VAT), advances typed net 1200.00 / 600.00:
//     costs 2000.00 × 50/100 = 1000.00 net, × 1.19 = 1190.00;
//     operating advances 1200.00 × 1.19 = 1428.00 (VAT 228.00), heating 600.00 × 1.19 = 714.00 (VAT 114.00);
//     credit 1428.00 − 1190.00 + 714.00 = 952.00.
//   Lang (no VAT), the same advances typed: costs 2380.00 × 50/100 = 1190.00;
//     credit 1200.00 − 1190.00 + 600.00 = 610.00.
// List of results: Kurz 1190.00, 2142.00, 952.00; Lang 1190.00, 1800.00, 610.00.
TEST_F(UstVorauszTest, TypedNetAdvancesOfAVatTenantArePrintedGrossWithTheirVat) {
    const QString s = root.path() + "/s.pdf", g = root.path() + "/g.pdf";
    const QStringList antwortet = {"command", "Hilfe / Service/Info"};
    auto mieter = [](const QString& nr, const QString& name, const QString& brief, const QString& lage,
                     const QString& ust) {
        QStringList t = testsupport::Tippen({{"DBEditMIETERNR", nr},
                                             {"DBEditBVNAME", name},
                                             {"DBEditBBRIEFANREDE_BK", brief},
                                             {"DBEditEBEZ", lage},
                                             {"DBEditS3", "50"}});
        if (!ust.isEmpty()) t << QStringList{"type", "UStEdit", ust};
        return t + QStringList{"type", "DBEditZ3", "1200", "type", "DBEditZ4", "600", "click", "OKCloseBtn"};
    };
    QStringList schritte =
        QStringList{"command", "Objektdaten/Neu"} +
        testsupport::Tippen({{"DBEditOBEZ", "Lindenhof"},
                             {"DBEditOSTRASSE", "Lindenweg 3"},
                             {"DBEditOPLZORT", "50667 Köln"},
                             {"DBEditBKVON", "01.01.2025"},
                             {"DBEditBKBIS", "31.12.2025"}}) +
        QStringList{"click", "VerwAuswahlBitBtn"} +
        testsupport::Tippen(
            {{"DBEditVERWNAME", "Petra Linde"}, {"DBEditVERWFIRMA", "Hausverwaltung Linde"}}) +
        QStringList{"click",          "OKBtn",          "set",         "InklGewCBox=J", "cell",
                    "cxGrid1",        "Gartenarbeiten", "Kosten=2380", "cell",          "cxGrid1",
                    "Gartenarbeiten", "Netto=2000",     "click",       "OKCloseBtn"};
    schritte << antwortet;
    schritte << QStringList{"command", "Mieter/Neu"}
             << mieter("1", "Kurz GmbH", "Sehr geehrte Damen und Herren der Kurz GmbH,", "EG", "19")
             << antwortet;
    schritte << QStringList{"command", "Mieter/Neu"}
             << mieter("2", "Hanna Lang", "Sehr geehrte Frau Lang,", "OG", "") << antwortet;
    schritte << testsupport::AbrechnungExportieren(s) << "close" << antwortet
             << QStringList{"command", "Abrechnung/Liste der Abrechnungsergebnisse", "export", g, "close"}
             << antwortet;
    const Lauf l = drive(schritte, {"OK", "Ja", "OK", "OK", "OK", "OK"});
    ASSERT_EQ(l.rc, 0) << l.err.toStdString() << l.out.join('\n').toStdString();

    const QString text = testsupport::PdfZeilen(s);
    const struct {
        const char* anrede;
        QStringList zeilen;
    } briefe[] = {
        {"Sehr geehrte Damen und Herren der Kurz GmbH,",
         {"Gartenarbeiten 2.000,00 Wohnfläche 100,00 m² 50,00 365 1.190,00",
          "Ihre Betriebskosten-Vorausz. (Netto 1.200,00 €, 19% Ust. = 228,00 €): 1.428,00 €",
          "Ihre Heizkosten-Vorausz. (Netto 600,00 €, 19% Ust. = 114,00 €): 714,00 €", "Guthaben 952,00 €"}},
        {"Sehr geehrte Frau Lang,",
         {"Gartenarbeiten 2.380,00 Wohnfläche 100,00 m² 50,00 365 1.190,00",
          "Ihre Betriebskosten-Vorauszahlungen für den Abrechnungszeitraum: 1.200,00 €",
          "Ihre Heizkosten-Vorauszahlungen für den Abrechnungszeitraum: 600,00 €", "Guthaben 610,00 €"}},
    };
    for (const auto& b : briefe) {
        SCOPED_TRACE(b.anrede);
        const QString teil = brief(text, b.anrede);
        ASSERT_FALSE(teil.isEmpty()) << text.toStdString();
        for (const QString& z : b.zeilen)
            EXPECT_TRUE(teil.split('\n').contains(z)) << z.toStdString() << "\n" << teil.toStdString();
    }
    const QString liste = testsupport::PdfZeilen(g);
    bool bKurz = false, bLang = false;
    for (const QString& z : liste.split('\n')) {
        if (z.contains("Kurz GmbH")) bKurz = z.endsWith("1.190,00 2.142,00 952,00");
        if (z.contains("Hanna Lang")) bLang = z.endsWith("1.190,00 1.800,00 610,00");
    }
    EXPECT_TRUE(bKurz && bLang) << liste.toStdString();
}

} // namespace

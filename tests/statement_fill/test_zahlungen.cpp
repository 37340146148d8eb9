// Advance payments at rates other than 19 % into NEUVZ5 (net) and NEUVZ6 (VAT) of the master row.

#include "FillEnv.h"

namespace filltest {

namespace {

void buchung(TestDatabase& db, const QString& spalten, const QString& werte) {
    db.exec(QStringLiteral(
                "insert into BUCHUNG (BNR, ONRSOLL, ONRHABEN, DATUM, WDATUM, NICHTUMLEGEN, GN, %1) "
                "values (gen_id(BUCHUNG_BNR_GEN, 1), 500, 500, '2023-06-15', '2023-06-15', 'N', 0, %2)")
                .arg(spalten, werte));
}

} // namespace

// D's monthly payments are booked at 19 % and stay out. Added for D, operating costs (position 11):
//   paid 116.00 at 16 %          → net 100.00, VAT 16.00
//   paid 107.00 at 7 %           → net 100.00, VAT 7.00
//   refund 58.00 at 16 % (debit) → net −50.00, VAT −8.00
//   a payment allocation (ARTOP 0) with a part of 21.00 at 5 % → net 20.00, VAT 1.00
//   a heating payment at 16 % (position 12) and one dated 2024 do not count for position 11;
//   the 25.00 of last year's arrears (0 %, 20.01.2023) counts → net 25.00, VAT 0.
//   NEUVZ5 = 100 + 100 − 50 + 20 + 25 = 195.00, NEUVZ6 = 16 + 7 − 8 + 1 = 16.00.
// Owed amounts: the debit position of 232.00 at 16 % with ARTHABEN 11 → net 200.00, VAT 32.00, less
// its reversal of 58.00 (ARTSOLL 11) → net −50.00, VAT −8.00: 150.00 and 24.00.
TEST_F(FillTest, ZahlungenZuErmaessigtenSaetzen) {
    aufbauen([](TestDatabase& db) {
        const QString h = QStringLiteral("KSOLL, KHABEN, BETRAG, MWST, ARTOP, MWSTOP, KNROP");
        buchung(db, h, QStringLiteral("1200, 100300, 116.00, 0, 11, 16, 60020"));
        buchung(db, h, QStringLiteral("1200, 100300, 107.00, 0, 11, 7, 60020"));
        buchung(db, h, QStringLiteral("100300, 1200, 58.00, 0, 11, 16, 60020"));
        buchung(db, h, QStringLiteral("1200, 100300, 58.00, 0, 12, 16, 60030"));
        db.exec(QStringLiteral(
            "insert into BUCHUNG (BNR, ONRSOLL, ONRHABEN, KSOLL, KHABEN, BETRAG, MWST, ARTOP, "
            "MWSTOP, DATUM, WDATUM, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, 500, "
            "1200, 100300, 116.00, 0, 11, 16, '2024-01-03', '2024-01-03', 'N', 0)"));
        buchung(db, QStringLiteral("KSOLL, KHABEN, BETRAG, MWST, ARTOP, MWSTOP"),
                QStringLiteral("1200, 100300, 21.00, 0, 0, 0"));
        db.exec(QStringLiteral("insert into BUCHZAHL (BNR, ARTOP, BETRAG, MWSTOP, KNR) values "
                               "(gen_id(BUCHUNG_BNR_GEN, 0), 11, 21.00, 5, 60020)"));
        buchung(db, QStringLiteral("KSOLL, KHABEN, BETRAG, MWST, ARTHABEN, OPNR, OPBETRAG"),
                QStringLiteral("100300, 60020, 232.00, 16, 11, 1, 0"));
        buchung(db, QStringLiteral("KSOLL, KHABEN, BETRAG, MWST, ARTSOLL, OPNR, OPBETRAG"),
                QStringLiteral("60020, 100300, 58.00, 16, 11, 1, 0"));
    });
    TIBDataSet& m = Main_DM->NKMasterIBDataSet;
    m.Close();
    m.ParamByName(QStringLiteral("IONR")).SetAsInteger(AbrFixture::ONR);
    m.Open();
    for (const bool bIstVZ : {true, false}) {
        SCOPED_TRACE(bIstVZ);
        AbrLauf_Typ lauf;
        lauf.Optionen = optionen();
        lauf.Optionen.bIstVZ = bIstVZ;
        m.Append();
        m.FieldByName(QStringLiteral("ONR")).SetAsInteger(AbrFixture::ONR);
        m.FieldByName(QStringLiteral("KNR")).SetAsInteger(D);
        m.FieldByName(QStringLiteral("ABRVON")).SetAsDate(AbrFixture::AbrVon());
        m.FieldByName(QStringLiteral("ABRBIS")).SetAsDate(AbrFixture::AbrBis());
        m.FieldByName(QStringLiteral("NEUVZ5")).SetAsFloat(0);
        m.FieldByName(QStringLiteral("NEUVZ6")).SetAsFloat(0);
        mZahlungenNettoUst(lauf, 11);
        EXPECT_NEAR(m.FieldByName(QStringLiteral("NEUVZ5")).AsFloat(), bIstVZ ? 195.00 : 150.00, 0.001);
        EXPECT_NEAR(m.FieldByName(QStringLiteral("NEUVZ6")).AsFloat(), bIstVZ ? 16.00 : 24.00, 0.001);
        m.Cancel();
    }
}

} // namespace filltest

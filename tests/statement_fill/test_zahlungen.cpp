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

// D's bookings at reduced rates of ZahlungenZuErmaessigtenSaetzen (without the one dated 2024).
void reduzierteBuchungen(TestDatabase& db) {
    const QString h = QStringLiteral("KSOLL, KHABEN, BETRAG, MWST, ARTOP, MWSTOP, KNROP");
    buchung(db, h, QStringLiteral("1200, 100300, 116.00, 0, 11, 16, 60020"));
    buchung(db, h, QStringLiteral("1200, 100300, 107.00, 0, 11, 7, 60020"));
    buchung(db, h, QStringLiteral("100300, 1200, 58.00, 0, 11, 16, 60020"));
    buchung(db, h, QStringLiteral("1200, 100300, 58.00, 0, 12, 16, 60030"));
    buchung(db, QStringLiteral("KSOLL, KHABEN, BETRAG, MWST, ARTOP, MWSTOP"),
            QStringLiteral("1200, 100300, 21.00, 0, 0, 0"));
    db.exec(QStringLiteral("insert into BUCHZAHL (BNR, ARTOP, BETRAG, MWSTOP, KNR) values "
                           "(gen_id(BUCHUNG_BNR_GEN, 0), 11, 21.00, 5, 60020)"));
    buchung(db, QStringLiteral("KSOLL, KHABEN, BETRAG, MWST, ARTHABEN, OPNR, OPBETRAG"),
            QStringLiteral("100300, 60020, 232.00, 16, 11, 1, 0"));
    buchung(db, QStringLiteral("KSOLL, KHABEN, BETRAG, MWST, ARTSOLL, OPNR, OPBETRAG"),
            QStringLiteral("60020, 100300, 58.00, 16, 11, 1, 0"));
}

// The master rows of the house, open.
TIBDataSet& masterOffen() {
    TIBDataSet& m = Main_DM->NKMasterIBDataSet;
    m.Close();
    m.ParamByName(QStringLiteral("IONR")).SetAsInteger(AbrFixture::ONR);
    m.Open();
    return m;
}

// A new master row of account iKNR over the statement period, both amounts 0.
void masterZeile(TDataSet& m, int iKNR) {
    m.Append();
    m.FieldByName(QStringLiteral("ONR")).SetAsInteger(AbrFixture::ONR);
    m.FieldByName(QStringLiteral("KNR")).SetAsInteger(iKNR);
    m.FieldByName(QStringLiteral("ABRVON")).SetAsDate(AbrFixture::AbrVon());
    m.FieldByName(QStringLiteral("ABRBIS")).SetAsDate(AbrFixture::AbrBis());
    m.FieldByName(QStringLiteral("NEUVZ5")).SetAsFloat(0);
    m.FieldByName(QStringLiteral("NEUVZ6")).SetAsFloat(0);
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
        reduzierteBuchungen(db);
        db.exec(QStringLiteral(
            "insert into BUCHUNG (BNR, ONRSOLL, ONRHABEN, KSOLL, KHABEN, BETRAG, MWST, ARTOP, "
            "MWSTOP, DATUM, WDATUM, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), 500, 500, "
            "1200, 100300, 116.00, 0, 11, 16, '2024-01-03', '2024-01-03', 'N', 0)"));
    });
    TIBDataSet& m = masterOffen();
    for (const bool bIstVZ : {true, false}) {
        SCOPED_TRACE(bIstVZ);
        AbrLauf_Typ lauf;
        lauf.Optionen = optionen();
        lauf.Optionen.bIstVZ = bIstVZ;
        masterZeile(m, D);
        mZahlungenNettoUst(lauf, 11, 11);
        EXPECT_NEAR(m.FieldByName(QStringLiteral("NEUVZ5")).AsFloat(), bIstVZ ? 195.00 : 150.00, 0.001);
        EXPECT_NEAR(m.FieldByName(QStringLiteral("NEUVZ6")).AsFloat(), bIstVZ ? 16.00 : 24.00, 0.001);
        m.Cancel();
    }
}

// Both positions read at once add what each adds alone, each position and rate rounded on its own.
// The data of ZahlungenZuErmaessigtenSaetzen for D and 10.00 paid at 7 % on each position:
//   paid, 11: 16 %: 116 − 58 = 58.00 → 50.00 / 8.00; 7 %: 107 + 10 = 117.00 → 109.35 / 7.65;
//             5 %: 21.00 → 20.00 / 1.00; 0 %: 25.00 → 25.00 / 0            = 204.35 / 16.65
//   paid, 12: 16 %: 58.00 → 50.00 / 8.00; 7 %: 10.00 → 9.35 / 0.65       =  59.35 /  8.65
//   both: 263.70 / 25.30 (the 7 % of both positions taken together, 127.00 → 118.69 / 8.31, would
//   give 263.69 / 25.31);
//   owed: only position 11 has debit positions: 232 − 58 = 174.00 at 16 % → 150.00 / 24.00.
TEST_F(FillTest, ZahlungenBeiderPositionenInEinemLesen) {
    aufbauen([](TestDatabase& db) {
        reduzierteBuchungen(db);
        const QString h = QStringLiteral("KSOLL, KHABEN, BETRAG, MWST, ARTOP, MWSTOP, KNROP");
        buchung(db, h, QStringLiteral("1200, 100300, 10.00, 0, 11, 7, 60020"));
        buchung(db, h, QStringLiteral("1200, 100300, 10.00, 0, 12, 7, 60030"));
    });
    TIBDataSet& m = masterOffen();
    const struct {
        bool bIstVZ;
        int iZPos, iZPos2;
        double rNetto, rUst;
    } faelle[] = {{true, 11, 11, 204.35, 16.65},  {true, 12, 12, 59.35, 8.65},
                  {true, 11, 12, 263.70, 25.30},  {true, 12, 11, 263.70, 25.30},
                  {false, 11, 12, 150.00, 24.00}, {false, 12, 12, 0, 0}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.bIstVZ << ' ' << f.iZPos << ' ' << f.iZPos2);
        AbrLauf_Typ lauf;
        lauf.Optionen = optionen();
        lauf.Optionen.bIstVZ = f.bIstVZ;
        masterZeile(m, D);
        mZahlungenNettoUst(lauf, f.iZPos, f.iZPos2);
        EXPECT_NEAR(m.FieldByName(QStringLiteral("NEUVZ5")).AsFloat(), f.rNetto, 0.001);
        EXPECT_NEAR(m.FieldByName(QStringLiteral("NEUVZ6")).AsFloat(), f.rUst, 0.001);
        m.Cancel();
    }
}

// Several accounts in one run: each gets its own figures, whether read with the house's residents who
// show VAT (C and D) or on their own (A does not show VAT). Besides the fixture's advances, paid and
// owed alike (A 1200.00 / 600.00, C 810.00 / 540.00 at 0 %, D's at 19 % out) and D's arrears paid
// (25.00 at 0 %, position 11):
//   C paid 107.00 at 7 % (11)            → net 100.00, VAT 7.00
//   A paid 116.00 at 16 % (12)           → net 100.00, VAT 16.00
//   C owes 214.00 at 7 % (ARTHABEN 12)   → net 200.00, VAT 14.00
//   A's reversal of 58.00 at 16 % (ARTSOLL 12) → net −50.00, VAT −8.00
TEST_F(FillTest, ZahlungenMehrererKontenEinesLaufs) {
    aufbauen([](TestDatabase& db) {
        db.exec(QStringLiteral(
            "update BEWOHNER set BMWSTAUSW = 'J', BMWSTSATZ = 1 where ONR = 500 and KNR = 100200"));
        const QString h = QStringLiteral("KSOLL, KHABEN, BETRAG, MWST, ARTOP, MWSTOP, KNROP");
        buchung(db, h, QStringLiteral("1200, 100200, 107.00, 0, 11, 7, 60020"));
        buchung(db, h, QStringLiteral("1200, 100100, 116.00, 0, 12, 16, 60030"));
        buchung(db, QStringLiteral("KSOLL, KHABEN, BETRAG, MWST, ARTHABEN, OPNR, OPBETRAG"),
                QStringLiteral("100200, 60030, 214.00, 7, 12, 1, 0"));
        buchung(db, QStringLiteral("KSOLL, KHABEN, BETRAG, MWST, ARTSOLL, OPNR, OPBETRAG"),
                QStringLiteral("60030, 100100, 58.00, 16, 12, 1, 0"));
    });
    TIBDataSet& m = masterOffen();
    const struct {
        bool bIstVZ;
        int iKNR, iZPos;
        double rNetto, rUst;
    } faelle[] = {
        {true, D, 11, 25.00, 0},       {true, C, 11, 910.00, 7.00},   {true, C, 12, 540.00, 0},
        {true, A, 11, 1200.00, 0},     {true, A, 12, 700.00, 16.00},  {true, D, 12, 0, 0},
        {true, C, 11, 910.00, 7.00},   {false, C, 12, 740.00, 14.00}, {false, D, 11, 0, 0},
        {false, A, 12, 550.00, -8.00}, {false, C, 11, 810.00, 0},     {false, C, 12, 740.00, 14.00}};
    AbrLauf_Typ lauf[2];
    for (AbrLauf_Typ& l : lauf)
        l.Optionen = optionen();
    lauf[1].Optionen.bIstVZ = false;
    for (const auto& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.bIstVZ << ' ' << f.iKNR << ' ' << f.iZPos);
        masterZeile(m, f.iKNR);
        mZahlungenNettoUst(lauf[f.bIstVZ ? 0 : 1], f.iZPos, f.iZPos);
        EXPECT_NEAR(m.FieldByName(QStringLiteral("NEUVZ5")).AsFloat(), f.rNetto, 0.001);
        EXPECT_NEAR(m.FieldByName(QStringLiteral("NEUVZ6")).AsFloat(), f.rUst, 0.001);
        m.Cancel();
    }
}

} // namespace filltest

/*
 * Writes a small rental house with hand-checkable figures for 2023 into a test database and sets
 * the state a statement run starts from. Build works from the referenced rows to the dependent
 * ones: landlord and bank, house and accounts, keys, flats, tenancies, shares, meters, and last
 * the bookings. Plain rows go through run as finished SQL text, while the many monthly bookings go
 * through the prepared queries of Vorauszahlungen; all of them share the connection of the
 * TestDatabase. Mark and SetContext need the rows of Build, and SetContext also needs the global
 * Vars.
 */
#include "tests/support/AbrFixture.h"

#include "core/mGlobvars.h"

#include <QStringList>

namespace testsupport {

namespace {

// Gives an amount as SQL literal text with a decimal point and two places whatever the system
// locale is: 1200 becomes "1200.00".
QString betrag(double r) {
    return QString::number(r, 'f', 2);
}

// One statement of the build; the build commits once at its end.
void run(TestDatabase& db, const QString& sql) {
    TIBQuery q(&db.db());
    q.SetSQL(sql);
    q.ExecSQL();
}

// Advance-payment bookings through prepared statements.
class Vorauszahlungen {
public:
    // All three queries sit on the same connection as run, so the bookings belong to the same unit
    // of work as the rest of the build. Their SQL is set once here; afterwards only the parameters
    // change.
    explicit Vorauszahlungen(TestDatabase& db) : m_gen(&db.db()), m_soll(&db.db()), m_zahlung(&db.db()) {
        m_gen.SetSQL(QStringLiteral("select gen_id(BUCHUNG_BNR_GEN, 1) from rdb$database"));
        // The resident account is on the debit side and the kind account on the credit side. The
        // house number is needed twice and has two parameter names, ONR and ONR2, each of which
        // must be set.
        m_soll.SetSQL(QStringLiteral(
            "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, OPBETRAG, MWST, "
            "DATUM, WDATUM, TEXT, GN, OPNR) values (:BNR, :ONR, :KNR, :ONR2, :KIND, :BETRAG, "
            ":OPBETRAG, :MWST, :DATUM, :WDATUM, :TEXT, 0, :OPNR)"));
        // Uses the parameter names of m_soll so that setzen can fill both, but some land
        // elsewhere: KNR is now the credit account, KIND goes to KNROP and MWST to MWSTOP, while
        // the column MWST itself is a fixed 0.
        m_zahlung.SetSQL(
            QStringLiteral("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, "
                           "DATUM, WDATUM, TEXT, ARTOP, KNROP, MWSTOP, OPNR, NICHTUMLEGEN, GN) values "
                           "(:BNR, :ONR, 1200, :ONR2, :KNR, :BETRAG, 0, :DATUM, :WDATUM, :TEXT, :ARTOP, "
                           ":KIND, :MWST, :OPNR, 'N', 0)"));
    }

    // A debit position of kind account `kind` on account `knr`, dated `dt`; with `bBezahlt` a payment
    // on the third of the month from the bank 1200 settles it (OPNR).
    void buchen(int knr, int kind, const QDate& dt, double r, int iMwst, bool bBezahlt,
                const QString& sText) {
        // Kept in a variable because the number is used three times: as the BNR of the debit
        // position, as its own OPNR, and as the OPNR of the payment that settles it.
        const int soll = neueBnr();
        setzen(m_soll, soll, knr, kind, dt, r, iMwst, QStringLiteral("Soll ") + sText);
        // OPBETRAG is what remains open: 0 for a position paid below, the full amount otherwise.
        // The unpaid March heating of KNR_B therefore keeps 40.00.
        m_soll.ParamByName(QStringLiteral("OPBETRAG")).SetAsCurrency(Currency::FromDouble(bBezahlt ? 0 : r));
        m_soll.ParamByName(QStringLiteral("OPNR")).SetAsInteger(soll);
        m_soll.ExecSQL();
        if (!bBezahlt) return;
        // The payment draws a number of its own. Adding two days gives the third of the month only
        // because the callers pass the first as dt.
        setzen(m_zahlung, neueBnr(), knr, kind, dt.addDays(2), r, iMwst, QStringLiteral("Zahlung ") + sText);
        // Maps the kind account to the payment's ARTOP: 60000 gives 10, 60020 gives 11. Whatever
        // else is passed gives 12, which among the calls here is only 60030, so a further kind
        // needs its own branch.
        m_zahlung.ParamByName(QStringLiteral("ARTOP"))
            .SetAsInteger(kind == 60000   ? 10
                          : kind == 60020 ? 11
                                          : 12);
        // This link ties the payment to its debit position; the payment's own BNR is a different
        // number.
        m_zahlung.ParamByName(QStringLiteral("OPNR")).SetAsInteger(soll);
        m_zahlung.ExecSQL();
    }

    // Monthly operating-cost and heating advances of one tenancy, months m1..m2 of 2023.
    void monatlich(int knr, int m1, int m2, double rBK, double rHK, int iMwst, int iOffenHKMonat = 0) {
        // Both ends count, so 4 to 12 makes nine months. iOffenHKMonat names the one month whose
        // heating position stays unpaid; its default 0 equals no month, so everything is paid.
        for (int m = m1; m <= m2; ++m) {
            const QDate dt(2023, m, 1);
            const QString mm = dt.toString(QStringLiteral("MM/yyyy"));
            buchen(knr, 60020, dt, rBK, iMwst, true, QStringLiteral("Betriebskostenvorauszahlung ") + mm);
            buchen(knr, 60030, dt, rHK, iMwst, m != iOffenHKMonat,
                   QStringLiteral("Heizkostenvorauszahlung ") + mm);
        }
    }

private:
    // Draws the next booking number. Each opening of the query runs gen_id once and moves the
    // generator on by one, so the query must be closed and reopened for a new value. The direct
    // BUCHUNG inserts in Build use the same generator, which keeps the numbers of both ways apart.
    int neueBnr() {
        m_gen.Close();
        m_gen.Open();
        const int bnr = m_gen.Fields(0).AsInteger();
        m_gen.Close();
        return bnr;
    }
    // Fills the parameters that both statements have in common. What is particular to one of them
    // (OPBETRAG, ARTOP, OPNR) is left to buchen, which must set it before ExecSQL, or the value of
    // the preceding booking would be reused.
    static void setzen(TIBQuery& q, int bnr, int knr, int kind, const QDate& dt, double r, int iMwst,
                       const QString& sText) {
        q.ParamByName(QStringLiteral("BNR")).SetAsInteger(bnr);
        q.ParamByName(QStringLiteral("ONR")).SetAsInteger(AbrFixture::ONR);
        q.ParamByName(QStringLiteral("ONR2")).SetAsInteger(AbrFixture::ONR);
        q.ParamByName(QStringLiteral("KNR")).SetAsInteger(knr);
        q.ParamByName(QStringLiteral("KIND")).SetAsInteger(kind);
        q.ParamByName(QStringLiteral("BETRAG")).SetAsCurrency(Currency::FromDouble(r));
        q.ParamByName(QStringLiteral("MWST")).SetAsInteger(iMwst);
        q.ParamByName(QStringLiteral("DATUM")).SetAsDate(dt);
        q.ParamByName(QStringLiteral("WDATUM")).SetAsDate(dt);
        q.ParamByName(QStringLiteral("TEXT")).SetAsString(sText);
    }
    TIBQuery m_gen, m_soll, m_zahlung;
};

} // namespace

// Expects a database without this house. The landlord, the bank and the address rows get generated
// numbers and are found again by name or tenant number in subselects, so each of these must match
// exactly one row; a second match would make the statement fail.
void AbrFixture::Build(TestDatabase& db) {
    const QString o = QString::number(ONR);
    auto x = [&db](const QString& sql) { run(db, sql); };

    // Landlord and bank; the house with its statement period 2023. OBJEKTE_AI gives it the template
    // advance-payment kinds (60000 rent, 60010 garage, 60020 operating costs, 60030 heating).
    x(QStringLiteral(
        "insert into VERWALTER (NR, BGRUPPE_NR, ALLEOBJEKTEZEIGEN, VERWNAME, VERWFIRMA, VERWSTR, VERWORT, "
        "VERWTEL) values (gen_id(VERWALTER_NR_GEN, 1), 0, 0, 'Vera Vogt', 'Hausverwaltung Vogt', "
        "'Marktplatz 1', '12345 Beispielstadt', '01234 5678')"));
    // The short name 'Beispielbank' is the handle by which the house, account 1200 and OBJBANKEN
    // look up the generated NR below, so this row has to come before them.
    x(QStringLiteral(
        "insert into BANKEN (NR, ART, KURZBEZ, BEZEICHNUNG, BLZ, BIC, KONTO, IBAN, INHABER, KSTAND) values "
        "(gen_id(BANKEN_NR_GEN, 1), 0, 'Beispielbank', 'Beispielbank Musterstadt', '100 100 10', "
        "'MARKDEF1100', '12345678', 'DE02100100100012345678', 'Hausverwaltung Vogt', 0)"));
    x(QStringLiteral(
          "insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT, ART, BSONST, ARCHIVIERT, OANZEINH, OFLAECHE, "
          "BKVON, BKBIS, HKVON, HKBIS, INKLGEW, ABRCBWERTE, VERWNR, LEVBANKNR, LEVBANKNR2) values "
          "(%1, 'Beispielhaus', 'Gartenweg 5', '12345 Beispielstadt', 'Haus', 0, 'N', 3, 200.00, "
          "'2023-01-01', '2023-12-31', '2023-01-01', '2023-12-31', 0, '0;0;0;0', "
          "(select NR from VERWALTER where VERWNAME = 'Vera Vogt'), "
          "(select NR from BANKEN where KURZBEZ = 'Beispielbank'), "
          "(select NR from BANKEN where KURZBEZ = 'Beispielbank'))")
          .arg(o));
    // Account 1200 is the counter account of every payment and invoice booked below.
    x(QStringLiteral("insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KKSTNR, KNRSTR, KKLASSE, EA, NEUTRAL, "
                     "BANKNR, BEW) "
                     "values (%1, 1200, 'Bank (Beispielbank)', 'N', 3, '01200', 20, 4, 0, "
                     "(select NR from BANKEN where KURZBEZ = 'Beispielbank'), 1)")
          .arg(o));
    x(QStringLiteral("insert into OBJBANKEN (ONR, KNR, BANKNR) values (%1, 1200, "
                     "(select NR from BANKEN where KURZBEZ = 'Beispielbank'))")
          .arg(o));

    // Three cost accounts of the template chart, one per key (KUSCHLPROZ1 10000 = 100 %).
    x(QStringLiteral(
          "insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KKSTNR, KUSCHLNR1, KUSCHLNR2, KUSCHLPROZ1, KBEW, "
          "KNRSTR, BFREI1, IFREI1, IHEIZK, MAWAGNIS, IHEIZEXT, SOLL_IN_NK, KKLASSE, EA, KBRUTTOWJ, RFREI1, "
          "KUST, KWBRUTTO, KWBRUTTOALT) "
          "select %1, KNR, KBEZ, KVERTEILUNG, KKSTNR, KUSCHLNR1, KUSCHLNR2, KUSCHLPROZ1, KBEW, KNRSTR, "
          "BFREI1, "
          "IFREI1, IHEIZK, MAWAGNIS, IHEIZEXT, SOLL_IN_NK, KKLASSE, EA, 0, 0, 0, 0, 0 "
          "from STAMMKTO where ONR = 13 and KNR in (40000, 40004, 40020)")
          .arg(o));
    // Account, key, amount and invoice text. The amounts divide evenly by the key totals: 1200.00
    // / 200 m² = 6.00, 1919.00 / 1919 person days = 1.00, 500.00 / 100 units = 5.00. Changing an
    // amount or a share breaks these round rates.
    const struct {
        int knr, schl;
        double r;
        const char* text;
    } kosten[] = {{40000, 3, 1200.00, "Gartenpflege 2023"},
                  {40004, 2, 1919.00, "Abfallgebühren 2023"},
                  {40020, 7, 500.00, "Wasser/Abwasser 2023"}};
    for (const auto& k : kosten) {
        // Puts the key and the year's total on the account just copied from the template. The
        // marker %2 occurs twice, so one argument fills both amount columns: for 40004 the key is
        // 2 and both columns get 1919.00.
        x(QStringLiteral("update KONTEN set KUSCHLNR1 = %1, KWBRUTTOALT = %2, KBRUTTOWJ = %2 where ONR = %3 "
                         "and KNR = %4")
              .arg(k.schl)
              .arg(betrag(k.r), o)
              .arg(k.knr));
        // The invoice runs against the direction of the residents' payments: the cost account is
        // debited and the bank 1200 credited. Its amount comes from the same table entry as
        // KWBRUTTOALT above, so booking and account total agree. The text is read as UTF-8 because
        // of its umlauts.
        x(QStringLiteral("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, "
                         "WDATUM, TEXT, "
                         "ARTSOLL, ARTHABEN, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), %1, %2, "
                         "%1, 1200, %3, "
                         "0, '2023-06-30', '2023-06-30', '%4', 1, 20, 'N', 0)")
              .arg(o)
              .arg(k.knr)
              .arg(betrag(k.r), QString::fromUtf8(k.text)));
    }

    // Keys of the house.
    const struct {
        // The numbers must cover those in kosten (3, 2 and 7) and the USCHLU1 of the meters (7).
        // Only key 7 has ZAEHLER 'J'.
        int nr;
        const char *bez, *einh;
        int art;
        const char* zaehler;
    } keys[] = {{2, "Personentage", "PxT", 2, "N"},
                {3, "Wohnfläche", "m²", 1, "N"},
                {4, "Wohneinheiten", "Einh.", 1, "N"},
                {7, "Verbrauch", "m³", 4, "J"}};
    for (const auto& k : keys)
        x(QStringLiteral(
              "insert into BUSCHLU (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) values "
              "(gen_id(BUSCHLU_LFDNR_GEN, 1), %1, %2, '%3', '%4', %5, 'N', '%6', 0)")
              .arg(k.nr)
              .arg(o, QString::fromUtf8(k.bez), QString::fromUtf8(k.einh))
              .arg(k.art)
              .arg(QString::fromLatin1(k.zaehler)));

    // Addresses of the four residents.
    const struct {
        // The number in nr becomes MIETERNR and is how the tenancy update below finds the
        // generated BEWNR; both tables must use the same four numbers.
        const char *nr, *anrede, *vname, *name;
    } adr[] = {{"501", "Herrn", "Anton", "Albers"},
               {"502", "Frau", "Berta", "Brandes"},
               {"503", "Herrn", "Carl", "Claasen"},
               {"504", "Firma", "", "Dora Dierks GmbH"}};
    for (const auto& a : adr)
        x(QStringLiteral(
              "insert into BEWADR (BEWNR, MIETERNR, ABRMIETERNR, BANREDE, BVNAME, BNAME, BSTR, BPLZORT, "
              "EINWILLIGUNG, ADR_NR_POSTANSCHRIFT, BFIRMA, ANONYM, KOMMUNIKATIONSKANAL) values "
              "(gen_id(BEWEIG_ID_GEN, 1), '%1', '%1', '%2', '%3', '%4', 'Gartenweg 5', '12345 "
              "Beispielstadt', "
              "'NNNNNN', 0, 'N', 'N', 0)")
              .arg(QString::fromLatin1(a.nr), QString::fromLatin1(a.anrede), QString::fromLatin1(a.vname),
                   QString::fromLatin1(a.name)));

    // Flats: WOHNUNG_BI makes the accounts 1xx00/2xx00, the tenancy, the ownership and the share row.
    x(QStringLiteral(
          "insert into WOHNUNG (ONR, ENR, BKNR, EKNR, ART, EBEZ) values (%1, 1, 100100, 200100, 'Wohnung', "
          "'Erdgeschoss')")
          .arg(o));
    // The base account 100200 of this flat goes to the present resident, KNR_C. The former one
    // needs an extra account, added below.
    x(QStringLiteral(
          "insert into WOHNUNG (ONR, ENR, BKNR, EKNR, ART, EBEZ) values (%1, 2, 100200, 200200, 'Wohnung', "
          "'Obergeschoss')")
          .arg(o));
    x(QStringLiteral(
          "insert into WOHNUNG (ONR, ENR, BKNR, EKNR, ART, EBEZ) values (%1, 3, 100300, 200300, 'Büro', "
          "'Dachgeschoss')")
          .arg(o));
    // The former resident of flat 2; KONTEN_AI makes its share row, the tenancy insert names it.
    x(QStringLiteral(
          "insert into KONTEN (ONR, KNR, ENR, KKLASSE, KBEZ, KKSTNR, KBEW, KUST, EA, INAKTIV) values "
          "(%1, 100201, 2, 60, 'Unbelegt', 1, 'J', 0, 1, 'N')")
          .arg(o));
    // A placeholder with empty names and no dates. The loop over bew only updates, so without this
    // row the data of KNR_B would be lost without an error.
    x(QStringLiteral(
          "insert into BEWOHNER (ONR, KNR, ENR, ID, BNAME, BVNAME, BEWSTATUS, BEWWARTE, STAFFEL, "
          "IM_ISINDEXMIETE, BLASTJA, BMAHNSPERRE, BMWSTAUSW, DAUERAUFTRAG, PFAENDUNG, SOLLTAG, BMWSTSATZ, "
          "MIETEINNAHME_ART, SEPA_LS_TEXTSCHL, EINWILLIGUNG, Z1, Z2, Z3, Z4, Z5, Z6, Z7, Z8) values "
          "(%1, 100201, 2, gen_id(BEW_EIG_ID_GEN, 1), '', '', 0, 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 1, "
          "0, 0, 5, 'NNNNNN', 0, 0, 0, 0, 0, 0, 0, 0)")
          .arg(o));

    // Tenancies; Z3/Z4 = the yearly operating-cost and heating advances.
    const struct {
        // A null bis means an open tenancy. z3 and z4 are the monthly advances times the months of
        // the tenancy in 2023 and have to follow the monatlich calls below: KNR_C has 9 × 90.00 =
        // 810.00 and 9 × 60.00 = 540.00.
        int knr;
        const char *mieternr, *von, *bis, *kbez;
        double z3, z4;
        const char* mwstausw;
        int mwstsatz;
    } bew[] = {
        {KNR_A, "501", "2020-01-01", nullptr, "Anton Albers Erdgeschoss", 1200.00, 600.00, "N", 0},
        {KNR_B, "502", "2018-01-01", "2023-03-31", "Berta Brandes Obergeschoss", 240.00, 120.00, "N", 0},
        {KNR_C, "503", "2023-04-01", nullptr, "Carl Claasen Obergeschoss", 810.00, 540.00, "N", 0},
        {KNR_D, "504", "2023-01-01", "2023-12-31", "Dora Dierks GmbH Dachgeschoss", 1428.00, 714.00, "J", 5}};
    for (const auto& b : bew) {
        // The quotes around the end date come with the argument and not from the statement, since
        // an open tenancy needs the bare word null; '%3' in quotes would send the text 'null' as a
        // date.
        x(QStringLiteral(
              "update BEWOHNER set BEWNR = (select BEWNR from BEWADR where MIETERNR = '%1'), VBEGINN = '%2', "
              "VENDE = %3, Z3 = %4, Z4 = %5, BMWSTAUSW = '%6', BMWSTSATZ = %7 where ONR = %8 and KNR = %9")
              .arg(QString::fromLatin1(b.mieternr), QString::fromLatin1(b.von),
                   b.bis ? QStringLiteral("'%1'").arg(QString::fromLatin1(b.bis)) : QStringLiteral("null"),
                   betrag(b.z3), betrag(b.z4), QString::fromLatin1(b.mwstausw))
              .arg(b.mwstsatz)
              .arg(o)
              .arg(b.knr));
        // Replaces the account name left by the flat or account insert, such as 'Unbelegt' on
        // 100201, with the resident's name.
        x(QStringLiteral("update KONTEN set KBEZ = '%1', EA = 6, INAKTIV = 'N' where ONR = %2 and KNR = %3")
              .arg(QString::fromLatin1(b.kbez), o)
              .arg(b.knr));
    }

    // Shares: living area (key 3) on the base accounts, the former resident's account still 0;
    // heating amounts of the separate heating statement.
    x(QStringLiteral("update ANTEILE set S3 = 50, HEIZK = 300 where ONR = %1 and KNR = 100100").arg(o));
    // Like the other share updates, this relies on the row made when the account was inserted. If
    // that row were absent, the update would change nothing and report nothing.
    x(QStringLiteral("update ANTEILE set S3 = 0, HEIZK = 50 where ONR = %1 and KNR = 100201").arg(o));
    x(QStringLiteral("update ANTEILE set S3 = 70, HEIZK = 200 where ONR = %1 and KNR = 100200").arg(o));
    x(QStringLiteral("update ANTEILE set S3 = 80, HEIZK = 250 where ONR = %1 and KNR = 100300").arg(o));

    // Persons (type 1).
    const struct {
        // A row has a start date but no end, so a later row of the same account takes over from
        // its date: KNR_C counts 2 persons for 91 days and then 3 for 184, 182 + 552 = 734 person
        // days.
        int knr;
        const char* ab;
        int anz;
    } pers[] = {{KNR_A, "2023-01-01", 2},
                {KNR_B, "2018-01-01", 1},
                {KNR_C, "2023-04-01", 2},
                {KNR_C, "2023-07-01", 3},
                {KNR_D, "2022-01-01", 1}};
    for (const auto& p : pers)
        x(QStringLiteral(
              "insert into PERSONEN (LFNR, ONR, KNR, AB, ANZ, PTNR) values (gen_id(PERSONEN_LFNR_GEN, 1), "
              "%1, %2, '%3', %4, 1)")
              .arg(o)
              .arg(p.knr)
              .arg(QString::fromLatin1(p.ab))
              .arg(p.anz));

    // One cold-water meter per flat (key 7, fitted 2020); flat 3's meter counts double.
    for (int enr = 1; enr <= 3; ++enr)
        x(QStringLiteral(
              "insert into ZAEHLERSTAMM (ID, ONR, ENR, ZAEHLNAM, ZAEHLNR, ZAEHLEINH, SORTIERUNG, ZUMRECH, "
              "USCHLU1, SAMMEL_ID, EINBAUDATUM) values (gen_id(ZAEHLERSTAMM_ID_GEN, 1), %1, %2, "
              "'Kaltwasser', "
              "'KW-500-%2', 'm³', 1, %3, 7, 1, '2020-01-01')")
              .arg(o)
              .arg(enr)
              .arg(enr == 3 ? 2 : 1));
    // The meter of flat 2 has two rows that meet at the change of tenant: KNR_B ends at 210 and
    // KNR_C starts there, so 10 + 30 equals the 40 units from 200 to 240. The readings of flat 3
    // are raw; its factor 2 is held in ZUMRECH.
    const struct {
        int knr, enr;
        double anf, ende;
        const char *von, *bis;
    } stand[] = {{KNR_A, 1, 100, 140, "2023-01-01", "2023-12-31"},
                 {KNR_B, 2, 200, 210, "2023-01-01", "2023-03-31"},
                 {KNR_C, 2, 210, 240, "2023-04-01", "2023-12-31"},
                 {KNR_D, 3, 300, 310, "2023-01-01", "2023-12-31"}};
    // The meter is looked up by house and flat, which works only while each flat has exactly one.
    for (const auto& s : stand)
        x(QStringLiteral(
              "insert into ZAEHLERSTAND (ONR, KNR, ID_ZAEHLER, ABLESEART, ZANF, ZENDE, ZDANF, ZDENDE) values "
              "(%1, %2, (select ID from ZAEHLERSTAMM where ONR = %1 and ENR = %3), 0, %4, %5, '%6', '%7')")
              .arg(o)
              .arg(s.knr)
              .arg(s.enr)
              .arg(s.anf)
              .arg(s.ende)
              .arg(QString::fromLatin1(s.von), QString::fromLatin1(s.bis)));

    // Advance payments 2023 (operating costs / heating per month):
    //   A Jan–Dec 100.00 / 50.00        paid 1200.00 / 600.00
    //   B Jan–Mar  80.00 / 40.00        paid  240.00 / 80.00 (March heating open), owed 240.00 / 120.00
    //   C Apr–Dec  90.00 / 60.00        paid  810.00 / 540.00
    //   D Jan–Dec 119.00 / 59.50 gross  paid 1428.00 / 714.00, net 1200.00 / 600.00 (19 %)
    Vorauszahlungen vz(db);
    vz.monatlich(KNR_A, 1, 12, 100.00, 50.00, 0);
    // The closing 3 leaves the March heating unpaid: the debit positions come to 3 × 40.00 =
    // 120.00, the payments to 80.00.
    vz.monatlich(KNR_B, 1, 3, 80.00, 40.00, 0, 3);
    vz.monatlich(KNR_C, 4, 12, 90.00, 60.00, 0);
    // Gross amounts: 119.00 / 1.19 = 100.00 and 59.50 / 1.19 = 50.00 net.
    vz.monatlich(KNR_D, 1, 12, 119.00, 59.50, 19);
    // Rent of January (kind 10, no advance payment).
    vz.buchen(KNR_A, 60000, QDate(2023, 1, 1), 400.00, 0, true, QStringLiteral("Miete 01/2023"));
    // D settles last year's operating-cost arrears (settlement, GN 1).
    x(QStringLiteral(
          "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, WDATUM, TEXT, "
          "ARTOP, KNROP, MWSTOP, NICHTUMLEGEN, GN) values (gen_id(BUCHUNG_BNR_GEN, 1), %1, 1200, %1, %2, "
          "25.00, 0, '2023-01-20', '2023-01-20', 'Nachzahlung Betriebskosten 2022', 11, 60020, 0, 'N', 1)")
          .arg(o)
          .arg(KNR_D));
    // Until this point other connections see none of the rows. The retaining form commits but
    // keeps the transaction context open for further work on this connection.
    db.tr().CommitRetaining();
}

// The periods are a fixed table and not read from BEWOHNER, so a changed tenancy date in Build has
// to be repeated here. Build must have run before: an update on a missing account would change no
// row and raise no error.
void AbrFixture::Mark(TestDatabase& db, int iMark) {
    const struct {
        int knr;
        const char *von, *bis;
    } rows[] = {{KNR_A, "2023-01-01", "2023-12-31"},
                {KNR_B, "2023-01-01", "2023-03-31"},
                {KNR_C, "2023-04-01", "2023-12-31"},
                {KNR_D, "2023-01-01", "2023-12-31"}};
    for (const auto& r : rows)
        db.exec(QStringLiteral(
                    "update KONTEN set KABRECHNEN = %1, IHRABRVON = '%2', IHRABRBIS = '%3' where ONR = %4 "
                    "and KNR = %5")
                    .arg(iMark)
                    .arg(QString::fromLatin1(r.von), QString::fromLatin1(r.bis))
                    .arg(ONR)
                    .arg(r.knr));
}

// Works on the global Vars instead of a TestDatabase, so it has to be called while a CoreEnv
// exists. The key list is loaded before the used marks of its keys are set.
void AbrFixture::SetContext() {
    Vars->iAktObj = ONR;
    Vars->UpdateUSchlList(ONR, false);
    Vars->mVZArten(ONR);
    Vars->mCheckIfVerwendet(ONR);
}

} // namespace testsupport

// The bench houses: a house of n flats with 40 cost accounts, a year of bookings and a tenant change
// in every tenth flat; the statement run and its result rows; the core of the program block.

#include "bench/BenchHaus.h"

#include "Lib/Constants.h"
#include "core/mDM_2.h"
#include "core/mDM_3.h"
#include "core/mGlobConn.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mU2_DM.h"
#include "core/uGlobaleObjekte.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrAuswDaten.h"
#include "statement/uAbrErstellen.h"
#include "statement/uAbrFuellen.h"
#include "statement/uAbrechnung.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace bench {

// The house in hand and its size.
int gONR = 600;
// Number of flats; einheitenAnlegen() numbers them from 1 to this value, and hausAnlegen() stores
// it in OANZEINH.
int gEinheiten = 500;
constexpr int kKostenkonten = 40;
// kWechsel is the new tenant's first day, so the former one ends on 30.06. The OBJEKTE insert and
// the invoice dates repeat the year as literals and must change along with these.
const QDate kVon(2023, 1, 1), kBis(2023, 12, 31), kWechsel(2023, 7, 1);

// Dereferences Main_DM, so the global objects must exist: a Kern has to be alive around every
// call.
TIBDatabase& db() {
    return Main_DM->IBDatabase1;
}
TIBTransaction& tr() {
    return Main_DM->IBTransaction1;
}

// Runs in the shared transaction and does not commit; the values already stand in the text, while
// Befehl binds them as parameters.
void exec(const QString& sql) {
    db().ExecuteImmediate(sql, &tr());
}

// A prepared statement run once per row.
struct Befehl {
    explicit Befehl(const QString& sql) : q(&db(), &tr()) {
        q.SetSQL(sql);
        q.Prepare();
    }
    // Returns the object itself so that the values of a row chain up to los(). A name used several
    // times in a statement, such as :DATUM, is set once. Each chain here sets all parameters, so
    // nothing of the previous row is relied on.
    Befehl& operator()(const char* name, const QVariant& v) {
        q.ParamByName(QString::fromLatin1(name)).SetValue(v);
        return *this;
    }
    void los() { q.ExecSQL(); }
    TIBQuery q;
};

// A generator works outside the transaction: numbers stay unique, and a rollback does not give
// them back.
int neueBnr() {
    return static_cast<int>(db().GenId(QStringLiteral("BUCHUNG_BNR_GEN"), 1));
}

// CPU seconds of the last abrechnen() or einfuegen(), which themselves return the wall time; read
// it before the next of these calls overwrites it.
double gLetzteCPU = 0;

// Counts the CPU time of all threads of the process, so a difference of two readings can exceed
// the wall time.
double Zeit::prozessCPU() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// ---- the house ------------------------------------------------------------------------------------

void hausAnlegen() {
    // The house number is also part of the manager's and the bank's name. The sub-selects below
    // find their generated numbers by that name and need exactly one match, so a house number can
    // be created once per database.
    const QString o = QString::number(gONR);
    exec(QStringLiteral(
             "insert into VERWALTER (NR, BGRUPPE_NR, ALLEOBJEKTEZEIGEN, VERWNAME, VERWFIRMA, VERWSTR, "
             "VERWORT, VERWTEL) values (gen_id(VERWALTER_NR_GEN, 1), 0, 0, 'Bruno Bauer %1', "
             "'Hausverwaltung Bauer', 'Ring 2', '54321 Großstadt', '0987 654')")
             .arg(o));
    exec(QStringLiteral(
             "insert into BANKEN (NR, ART, KURZBEZ, BEZEICHNUNG, BLZ, BIC, KONTO, IBAN, INHABER, KSTAND) "
             "values (gen_id(BANKEN_NR_GEN, 1), 0, 'Großbank %1', 'Großbank Großstadt', '100 100 10', "
             "'MARKDEF1100', '87654321', 'DE91100100100087654321', 'Hausverwaltung Bauer', 0)")
             .arg(o));
    // Comes after the manager and the bank, whose numbers it looks up. The first arg() fills all
    // four %1, the second the unit count. The 60000 heating costs are the sum abrechnen() passes
    // to the run.
    exec(QStringLiteral(
             "insert into OBJEKTE (ONR, OBEZ, OSTRASSE, OPLZORT, ART, BSONST, ARCHIVIERT, OANZEINH, "
             "OFLAECHE, BKVON, BKBIS, HKVON, HKBIS, INKLGEW, ABRCBWERTE, VERWNR, LEVBANKNR, LEVBANKNR2, "
             "HEIZEXTERN, GESHEIZK, GESHEIZKNETTO, GESWWK, GESKWKOSTEN, GESKWNETTO) values "
             "(%1, 'Wohnanlage', 'Parkallee 1', '54321 Großstadt', 'Anlage', 0, 'N', %2, 35000, "
             "'2023-01-01', '2023-12-31', '2023-01-01', '2023-12-31', 0, '0;0;0;0', "
             "(select NR from VERWALTER where VERWNAME = 'Bruno Bauer %1'), "
             "(select NR from BANKEN where KURZBEZ = 'Großbank %1'), "
             "(select NR from BANKEN where KURZBEZ = 'Großbank %1'), 'N', 60000, 60000, 0, 0, 0)")
             .arg(o)
             .arg(gEinheiten));
    // Account 1200 is the bank side of all money movements below: invoices credit it, tenants'
    // payments debit it.
    exec(QStringLiteral(
             "insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KKSTNR, KNRSTR, KKLASSE, EA, NEUTRAL, "
             "BANKNR, BEW) values (%1, 1200, 'Bank (Großbank)', 'N', 3, '01200', 20, 4, 0, "
             "(select NR from BANKEN where KURZBEZ = 'Großbank %1'), 1)")
             .arg(o));
    exec(QStringLiteral(
             "insert into OBJBANKEN (ONR, KNR, BANKNR) values (%1, 1200, (select NR from BANKEN where "
             "KURZBEZ = 'Großbank %1'))")
             .arg(o));

    // Keys: 2 person-days, 3 living area, 4 units, 7 cold water (meters).
    const struct {
        // The number the cost accounts name in KUSCHLNR1 and KUSCHLNR2, and the meters in USCHLU1.
        int nr;
        // These texts hold ä and ², so they are converted with fromUtf8; fromLatin1 would garble
        // them.
        const char *bez, *einh;
        int art;
        const char* zaehler;
    } keys[] = {{2, "Personentage", "PxT", 2, "N"},
                {3, "Wohnfläche", "m²", 1, "N"},
                {4, "Wohneinheiten", "Einh.", 1, "N"},
                {7, "Verbrauch", "m³", 4, "J"}};
    for (const auto& k : keys)
        exec(QStringLiteral(
                 "insert into BUSCHLU (LFDNR, NR, ONR, BEZ, EINHEIT, ART, WEG, ZAEHLER, ZSUMME) values "
                 "(gen_id(BUSCHLU_LFDNR_GEN, 1), %1, %2, '%3', '%4', %5, 'N', '%6', 0)")
                 .arg(k.nr)
                 .arg(o, QString::fromUtf8(k.bez), QString::fromUtf8(k.einh))
                 .arg(k.art)
                 .arg(QString::fromLatin1(k.zaehler)));

    // 40 cost accounts on the four keys in turn, the last two heating costs, the last one split 50/50
    // over living area and person-days; four quarterly invoices each.
    Befehl konto(QStringLiteral(
        "insert into KONTEN (ONR, KNR, KBEZ, KVERTEILUNG, KKSTNR, KUSCHLNR1, KUSCHLNR2, KUSCHLPROZ1, "
        "KUSCHLPROZ2, KBEW, "
        "KNRSTR, KKLASSE, EA, KBRUTTOWJ, RFREI1, KUST, KWBRUTTO, KWBRUTTOALT, MAWAGNIS) values (:ONR, :KNR, "
        ":KBEZ, "
        "'J', :KKST, :S1, :S2, :P1, :P2, 'J', :KNRSTR, 1, 1, :BETRAG, 0, 0, :BETRAG, :BETRAG, 'N')"));
    // Debits the cost account and credits bank account 1200, both in the same house, hence :ONR
    // twice.
    Befehl rechnung(QStringLiteral("insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, "
                                   "MWST, DATUM, WDATUM, TEXT, ARTSOLL, "
                                   "ARTHABEN, NICHTUMLEGEN, GN) values (:BNR, :ONR, :KNR, :ONR, 1200, "
                                   ":BETRAG, :MWST, :DATUM, :DATUM, :TEXT, 1, "
                                   "20, 'N', 0)"));
    // Taken in turn by i % 4: account 40000 gets key 3, 40001 key 2, 40002 key 4, 40003 key 7,
    // 40004 key 3 again.
    const int schluessel[4] = {3, 2, 4, 7};
    for (int i = 0; i < kKostenkonten; ++i) {
        const int knr = 40000 + i;
        // Quarterly amount from 900 for the first account to 900 + 25 * 39 = 1875 for the last, so
        // that no two accounts cost the same.
        const double rQuartal = 900 + 25 * i;
        const bool bZwei = i == kKostenkonten - 1;
        // Shares are in hundredths of a percent: 10000 is the whole, 5000 + 5000 the split. The
        // last account (i = 39, 39 % 4 = 3) has key 7 first and key 2 second; the others have -1
        // as second key. BETRAG is the year's sum and must stay equal to the four invoices below.
        konto("ONR", gONR)("KNR", knr)("KBEZ", QStringLiteral("Kostenart %1").arg(i + 1))(
            "KKST", i >= kKostenkonten - 2 ? 2 : 1)("S1", schluessel[i % 4])("S2", bZwei ? 2 : -1)(
            "P1", bZwei ? 5000 : 10000)("P2", bZwei ? 5000 : 0)("KNRSTR", QString::number(knr))("BETRAG",
                                                                                                4 * rQuartal)
            .los();
        // Dates each invoice on the last day of its quarter: for q = 1, 01.03. plus a month less a
        // day is 31.03.; for q = 4 it is 31.12.
        for (int q = 1; q <= 4; ++q)
            rechnung("BNR", neueBnr())("ONR", gONR)("KNR", knr)("BETRAG", rQuartal)(
                "MWST", i % 3 == 0 ? 19 : 0)("DATUM", QDate(2023, 3 * q, 1).addMonths(1).addDays(-1))(
                "TEXT", QStringLiteral("Rechnung Q%1").arg(q))
                .los();
    }
}

// Monthly debit positions of the operating-cost and heating advances with their payments.
struct Vorauszahlungen {
    // The debit position carries its own booking number as OPNR too, which is what the payment
    // refers to.
    Befehl soll{QStringLiteral(
        "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, OPBETRAG, MWST, DATUM, WDATUM, "
        "TEXT, GN, "
        "OPNR) values (:BNR, :ONR, :KNR, :ONR, :ART, :BETRAG, 0, 0, :DATUM, :DATUM, 'Soll', 0, :BNR)")};
    // The way back: bank account 1200 is debited and the resident's account credited, with OPNR,
    // ARTOP and KNROP naming the position that is paid.
    Befehl zahlung{QStringLiteral(
        "insert into BUCHUNG (BNR, ONRSOLL, KSOLL, ONRHABEN, KHABEN, BETRAG, MWST, DATUM, WDATUM, TEXT, "
        "ARTOP, KNROP, "
        "MWSTOP, OPNR, NICHTUMLEGEN, GN) values (:BNR, :ONR, 1200, :ONR, :KNR, :BETRAG, 0, :DATUM, :DATUM, "
        "'Zahlung', :ARTOP, :ART, 0, :OPNR, 'N', 0)")};
    // Writes four bookings a month: position and payment, each for operating costs (60020, ARTOP
    // 11) and heating (60030, ARTOP 12). A full year gives 48 per flat, so 500 flats give 24000.
    // dtVon has to be the first of a month, as the loop steps from it month by month.
    void buchen(int knr, const QDate& dtVon, const QDate& dtBis, double rBK, double rHK) {
        for (QDate m = dtVon; m <= dtBis; m = m.addMonths(1))
            for (auto [art, artop, r] : {std::tuple{60020, 11, rBK}, std::tuple{60030, 12, rHK}}) {
                // Drawn before the insert and kept, because the payment needs the same number in
                // OPNR.
                const int bnr = neueBnr();
                soll("BNR", bnr)("ONR", gONR)("KNR", knr)("ART", art)("BETRAG", r)("DATUM", m).los();
                // Paid in full two days after the due date, so on the third of the same month and
                // inside the resident's period.
                zahlung("BNR", neueBnr())("ONR", gONR)("KNR", knr)("BETRAG", r)("DATUM", m.addDays(2))(
                    "ARTOP", artop)("ART", art)("OPNR", bnr)
                    .los();
            }
    }
};

// Creates the flats, meters and residents of the house from hausAnlegen(). All amounts derive from
// the flat number, so each build of the same size gives the same figures. The statements are
// prepared once, before the loop. For the current resident only WOHNUNG is inserted; BEWOHNER,
// KONTEN and ANTEILE are just updated, so their rows have to come from the database itself.
void einheitenAnlegen() {
    Befehl wohnung(
        QStringLiteral("insert into WOHNUNG (ONR, ENR, BKNR, EKNR, ART, EBEZ) values (:ONR, :ENR, :BKNR, "
                       ":EKNR, 'Wohnung', :EBEZ)"));
    Befehl adresse(QStringLiteral("insert into BEWADR (BEWNR, MIETERNR, ABRMIETERNR, BANREDE, BVNAME, BNAME, "
                                  "BSTR, BPLZORT, EINWILLIGUNG, "
                                  "ADR_NR_POSTANSCHRIFT, BFIRMA, ANONYM, KOMMUNIKATIONSKANAL) values "
                                  "(:BEWNR, :MNR, :NR, 'Herrn', 'Max', :NAME, "
                                  "'Parkallee 1', '54321 Großstadt', 'NNNNNN', 0, 'N', 'N', 0)"));
    // Creates the former resident's account as vacant; kontoBez then gives it the tenant's name
    // and period.
    Befehl altKonto(
        QStringLiteral("insert into KONTEN (ONR, KNR, ENR, KKLASSE, KBEZ, KKSTNR, KBEW, KUST, EA, INAKTIV) "
                       "values (:ONR, :KNR, :ENR, 60, 'Unbelegt', 1, 'J', 0, 1, 'N')"));
    // An empty resident row for the former tenant, which mieter fills afterwards; it must exist by
    // then, because an update without a matching row changes nothing.
    Befehl altBewohner(QStringLiteral(
        "insert into BEWOHNER (ONR, KNR, ENR, ID, BNAME, BVNAME, BEWSTATUS, BEWWARTE, STAFFEL, "
        "IM_ISINDEXMIETE, "
        "BLASTJA, BMAHNSPERRE, BMWSTAUSW, DAUERAUFTRAG, PFAENDUNG, SOLLTAG, BMWSTSATZ, MIETEINNAHME_ART, "
        "SEPA_LS_TEXTSCHL, EINWILLIGUNG, Z1, Z2, Z3, Z4, Z5, Z6, Z7, Z8) values (:ONR, :KNR, :ENR, "
        "gen_id(BEW_EIG_ID_GEN, 1), '', '', 0, 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 1, 0, 0, 5, 'NNNNNN', "
        "0, 0, 0, "
        "0, 0, 0, 0, 0)"));
    Befehl mieter(QStringLiteral("update BEWOHNER set BEWNR = :BEWNR, VBEGINN = :VON, VENDE = :BIS, Z3 = "
                                 ":Z3, Z4 = :Z4, BMWSTAUSW = :MW, "
                                 "BMWSTSATZ = :MS where ONR = :ONR and KNR = :KNR"));
    Befehl kontoBez(
        QStringLiteral("update KONTEN set KBEZ = :KBEZ, EA = 6, INAKTIV = 'N', KABRECHNEN = 1, IHRABRVON = "
                       ":VON, IHRABRBIS = :BIS where ONR = :ONR and KNR = :KNR"));
    Befehl anteile(
        QStringLiteral("update ANTEILE set S3 = :S3, HEIZK = :HEIZK where ONR = :ONR and KNR = :KNR"));
    Befehl personen(QStringLiteral("insert into PERSONEN (LFNR, ONR, KNR, AB, ANZ, PTNR) values "
                                   "(gen_id(PERSONEN_LFNR_GEN, 1), :ONR, :KNR, :AB, :ANZ, 1)"));
    Befehl zaehler(QStringLiteral(
        "insert into ZAEHLERSTAMM (ID, ONR, ENR, ZAEHLNAM, ZAEHLNR, ZAEHLEINH, SORTIERUNG, ZUMRECH, USCHLU1, "
        "SAMMEL_ID, EINBAUDATUM) values (gen_id(ZAEHLERSTAMM_ID_GEN, 1), :ONR, :ENR, 'Kaltwasser', :NR, "
        "'m³', 1, 1, 7, "
        "1, '2020-01-01')"));
    // Finds the meter by house and flat, so the meter must be inserted first and a flat can have
    // only one.
    Befehl stand(QStringLiteral(
        "insert into ZAEHLERSTAND (ONR, KNR, ID_ZAEHLER, ABLESEART, ZANF, ZENDE, ZDANF, ZDENDE) values "
        "(:ONR, :KNR, "
        "(select ID from ZAEHLERSTAMM where ONR = :ONR and ENR = :ENR), 0, :ANF, :ENDE, :VON, :BIS)"));
    Vorauszahlungen vz;

    int iMieterNr = 0;
    // Fills one resident's period: address, tenancy, account, shares, persons, meter reading and
    // bookings. The rows it updates must exist before the call. bEnde stores the end of the
    // tenancy; rFlaeche is the living area charged to this resident.
    auto bewohner = [&](int knr, int enr, const QDate& dtVon, const QDate& dtBis, bool bEnde,
                        double rFlaeche) {
        // Links the address to the resident: adresse stores it and mieter enters it in BEWOHNER.
        const int bewnr = static_cast<int>(db().GenId(QStringLiteral("BEWEIG_ID_GEN"), 1));
        const QString sName = QStringLiteral("Mieter %1").arg(knr);
        // MIETERNR holds three characters: a house of 999 flats with tenant changes has more tenants,
        // their full number is the statement tenant number.
        ++iMieterNr;
        // Tenant 1000 gets "0" as the short number and "1000" as the full one, so short numbers
        // repeat in large houses.
        adresse("BEWNR", bewnr)("MNR", QString::number(iMieterNr % 1000))("NR", QString::number(iMieterNr))(
            "NAME", sName)
            .los();
        // % and * bind equally from left to right: flat 10 pays 150 + 3 * 10 = 180 for operating
        // costs and 60 + 0 = 60 for heating a month.
        const double rBK = 150 + enr % 7 * 10, rHK = 60 + enr % 5 * 5;
        // Counts both end months: January to June is 6 - 1 + 1 = 6. Only months are compared, so
        // both dates must lie in the same year.
        const int iMonate = dtBis.month() - dtVon.month() + 1;
        // A continuing tenancy gets a null end date. Z3 and Z4 are the monthly advances times the
        // months, the same sums vz.buchen() books as payments: 180 * 6 = 1080 for a half year in
        // flat 10.
        mieter("BEWNR", bewnr)("VON", dtVon)("BIS", bEnde ? QVariant(dtBis) : QVariant())("Z3",
                                                                                          rBK * iMonate)(
            "Z4", rHK * iMonate)("MW", enr % 25 == 0 ? QStringLiteral("J") : QStringLiteral("N"))(
            "MS", enr % 25 == 0 ? 1 : 0)("ONR", gONR)("KNR", knr)
            .los();
        // Unlike VENDE, the account's statement period always has an end, also for a tenant who
        // stays.
        kontoBez("KBEZ", sName)("VON", dtVon)("BIS", dtBis)("ONR", gONR)("KNR", knr).los();
        // The heating share grows with the months lived there: flat 10 gets 3 * 6 * (40 + 1) = 738
        // for a half year.
        anteile("S3", rFlaeche)("HEIZK", 3.0 * iMonate * (40 + enr % 9))("ONR", gONR)("KNR", knr).los();
        // One to four persons, valid from 2020, so that the count covers the whole statement
        // period.
        personen("ONR", gONR)("KNR", knr)("AB", QDate(2020, 1, 1))("ANZ", 1 + (knr + enr) % 4).los();
        // Readings start at 1000 times the flat number, and usage is 15 to 25 m³ a period: flat 1
        // goes from 1000 to 1016.
        const double rAnf = 1000.0 * enr + (dtVon == kVon ? 0 : 20);
        stand("ONR", gONR)("KNR", knr)("ENR", enr)("ANF", rAnf)("ENDE", rAnf + 15 + enr % 11)("VON", dtVon)(
            "BIS", dtBis)
            .los();
        vz.buchen(knr, dtVon, dtBis, rBK, rHK);
    };

    for (int enr = 1; enr <= gEinheiten; ++enr) {
        // Flat 10 has resident account 101000, former resident 101001 and EKNR 201000. Up to 999
        // flats the resident accounts end at 199900, below the first EKNR, 200100.
        const int bknr = 100000 + enr * 100;
        // Has to come first: the updates in bewohner() need the rows that belong to the new flat.
        wohnung("ONR", gONR)("ENR", enr)("BKNR", bknr)("EKNR", 200000 + enr * 100)(
            "EBEZ", QStringLiteral("Wohnung %1").arg(enr))
            .los();
        zaehler("ONR", gONR)("ENR", enr)("NR", QStringLiteral("KW-%1").arg(enr)).los();
        // Between 45 and 104 m², repeating every 60 flats.
        const double rFlaeche = 45 + enr % 60;
        if (enr % 10 == 0) {
            // Tenant change on 01.07.: the former resident keeps the first half of the year.
            const int altKnr = bknr + 1;
            altKonto("ONR", gONR)("KNR", altKnr)("ENR", enr).los();
            altBewohner("ONR", gONR)("KNR", altKnr)("ENR", enr).los();
            // The former resident gets area 0 and the new one the full area, so that the flat's
            // area is entered once.
            bewohner(altKnr, enr, kVon, kWechsel.addDays(-1), true, 0);
            bewohner(bknr, enr, kWechsel, kBis, false, rFlaeche);
        } else {
            bewohner(bknr, enr, kVon, kBis, false, rFlaeche);
        }
    }
}

// ---- the run ----------------------------------------------------------------------------------------

// With BENCH_PHASEN set, the start and end of each timed phase (run, inserts) are written to
// /dev/null, where `strace -e trace=pwrite64,write` shows them between the page writes, and each
// phase's process CPU and wall time go to stderr. Without it nothing changes.
class Phase {
public:
    // The clocks are read after the marker is flushed, and in the destructor before the end
    // marker, so writing the markers does not count in the phase.
    explicit Phase(const char* name) : m_name(name) {
        if (!datei()) return;
        std::fprintf(datei(), "%s_BEGINN", m_name);
        // Without the flush the marker would stay in the stdio buffer and not appear in the trace
        // at its place between the page writes.
        std::fflush(datei());
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &m_cpu);
        clock_gettime(CLOCK_MONOTONIC, &m_wand);
    }
    ~Phase() {
        if (!datei()) return;
        timespec cpu, wand;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        clock_gettime(CLOCK_MONOTONIC, &wand);
        std::fprintf(datei(), "%s_ENDE", m_name);
        std::fflush(datei());
        // Besides the durations it prints the raw monotonic clock at start and end, the difference
        // to a zero timespec, to place the phase among other records using that clock.
        std::fprintf(stderr, "%s: CPU %.3f s, Zeit %.3f s, von %.6f bis %.6f\n", m_name, sekunden(m_cpu, cpu),
                     sekunden(m_wand, wand), sekunden({}, m_wand), sekunden({}, wand));
    }
    // A copy would write the end marker and the times a second time.
    Phase(const Phase&) = delete;
    Phase& operator=(const Phase&) = delete;

private:
    // The variable is read once, at the first phase; setting it later has no effect. Null, also
    // when the open fails, turns the class off.
    static FILE* datei() {
        static FILE* f = qEnvironmentVariableIsSet("BENCH_PHASEN") ? std::fopen("/dev/null", "w") : nullptr;
        return f;
    }
    // A negative nanosecond part is fine: from 1.9 s to 2.1 s it is 1 - 0.8 = 0.2.
    static double sekunden(const timespec& a, const timespec& b) {
        return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e9;
    }
    // Only the pointer is kept, so the name must outlive the phase; the callers pass literals.
    const char* m_name;
    timespec m_cpu{}, m_wand{};
};

namespace {
// Deletes the house's rows of the tables, commits and reads the house's rows, so that the engine
// collects the deleted ones before a timed phase rather than in it. The commit ends the transaction:
// after a retaining commit the engine keeps the deleted rows (and their index entries, which every
// later read of the house's lines then walks through).
void loeschen(std::initializer_list<const char*> tabellen) {
    for (const char* t : tabellen)
        exec(QStringLiteral("delete from %1 where ONR = %2").arg(QLatin1String(t)).arg(gONR));
    // Also commits everything written before in the shared transaction, such as a house just
    // created.
    tr().Commit();
    tr().StartTransaction();
    for (const char* t : tabellen) {
        TIBQuery q(&db(), &tr());
        // The count itself is not used; counting makes the engine visit the rows.
        q.SetSQL(QStringLiteral("select count(*) from %1 where ONR = %2").arg(QLatin1String(t)).arg(gONR));
        q.Open();
    }
    tr().CommitRetaining();
}
} // namespace

// Names the same five tables as pruefsumme(); a result table added to one belongs in the other, or
// old rows enter the checksum.
void ergebnisseLoeschen() {
    loeschen({"NKDETAIL", "NKMASTER", "NKGUTNA", "NKANPASS", "ABRANTEILE"});
}

// Runs the statement for the whole year and returns its wall time in seconds. Selecting the house
// and loading its keys and advance types come before the clock starts. The results stay in the
// database for lesen() and pruefsumme().
double abrechnen() {
    Vars->iAktObj = gONR;
    Vars->UpdateUSchlList(gONR, false);
    Vars->mVZArten(gONR);
    Vars->iAbrTyp = 1;

    AbrOptionen_Typ o;
    o.iBKHK = 3;
    o.iRunden = 10;
    o.bNullWertGeskUnterdr = true;
    o.bIstVZ = true;
    o.dtAbrVon = kVon;
    o.dtAbrBis = kBis;
    // A fixed day instead of today's, so that runs on different days get the same input.
    o.HeuteMEdit = QStringLiteral("15.03.2024");
    o.sHausBericht = QStringLiteral("Parkallee 1, 54321 Großstadt");
    o.bHeizSelbst = true;

    Zeit gesamt;
    // Declared before dlg and so destroyed after it: the phase's times include the release of the
    // run's data, the returned time does not.
    const Phase phase("LAUF");
    TAbrAuswDaten dlg;
    dlg.dtAbrVon = kVon;
    dlg.dtAbrBis = kBis;
    // The separate heating statement of the house: 60000.00.
    o.rSelbstHeizk = Currency::FromInt(60000);
    o.rSelbstHeizkNetto = Currency::FromInt(60000);
    QString sFehler;
    // On failure the exception carries the run's own message, and gLetzteCPU keeps its previous
    // value.
    if (!mAbrechnungErstellen(o, dlg, sFehler)) throw EDatabaseError(sFehler);
    gLetzteCPU = gesamt.cpu();
    return gesamt.s();
}

// Holds all rows of the house in memory, values in the order of spalten. Without an order by, the
// row order is up to the engine.
Tabelle lesen(const QString& sTabelle) {
    TIBQuery q(&db(), &tr());
    q.SetSQL(QStringLiteral("select * from %1 where ONR = %2").arg(sTabelle).arg(gONR));
    q.Open();
    Tabelle t;
    t.spalten = q.FieldNames();
    for (q.First(); !q.Eof(); q.Next()) {
        std::vector<TValue> z;
        for (int i = 0; i < q.FieldCount(); ++i)
            z.push_back(q.Fields(i).value());
        t.zeilen.push_back(std::move(z));
    }
    return t;
}

// Plain prepared insert of the rows of one table.
class Einfuegen {
public:
    // Builds the statement from the table's own columns: KNR and NR give "(KNR,NR) values
    // (:KNR,:NR)". Each name occurs once, so parameter k belongs to column k, which zeile() relies
    // on.
    Einfuegen(const QString& sTabelle, const Tabelle& t) : m_t(t), m_q(&db(), &tr()) {
        QStringList params;
        for (const QString& sp : t.spalten)
            params << QLatin1Char(':') + sp;
        m_q.SetSQL(QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(sTabelle, t.spalten.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
        m_q.Prepare();
    }
    void zeile(size_t i) {
        const auto& z = m_t.zeilen[i];
        for (int k = 0; k < static_cast<int>(z.size()); ++k)
            m_q.Param(k).Assign(z[k]);
        m_q.ExecSQL();
    }

private:
    // A reference, not a copy: the table must outlive this object.
    const Tabelle& m_t;
    TIBQuery m_q;
};

// Inserts the result rows again in one transaction, the cost lines of each account before its
// master row.
double einfuegen(const Tabelle& detail, const Tabelle& master) {
    // Removes the rows before the clock starts, so detail and master must have been read
    // beforehand. The other result tables stay as they are.
    loeschen({"NKDETAIL", "NKMASTER"});
    const int iDetKNR = detail.spalten.indexOf(QStringLiteral("KNR"));
    const int iMasKNR = master.spalten.indexOf(QStringLiteral("KNR"));
    // Row indexes by account, in the order read; grouped before the timing so that only the
    // inserts are measured.
    std::map<int, std::vector<size_t>> zeilenJeKonto;
    for (size_t i = 0; i < detail.zeilen.size(); ++i)
        zeilenJeKonto[detail.zeilen[i][iDetKNR].AsInteger()].push_back(i);

    // From here the time covers preparing both statements, all inserts and the commit.
    Zeit zeit;
    const Phase phase("EINFUEGEN");
    Einfuegen det(QStringLiteral("NKDETAIL"), detail);
    Einfuegen mas(QStringLiteral("NKMASTER"), master);
    for (size_t m = 0; m < master.zeilen.size(); ++m) {
        const int iKNR = master.zeilen[m][iMasKNR].AsInteger();
        if (auto it = zeilenJeKonto.find(iKNR); it != zeilenJeKonto.end()) {
            for (size_t i : it->second)
                det.zeile(i);
            // What was written leaves the map: a second master row of the account does not insert
            // its lines again, and the loop at the end finds just the leftovers.
            zeilenJeKonto.erase(it);
        }
        mas.zeile(m);
    }
    // Lines of accounts without a master row, if any.
    for (const auto& [knr, zeilen] : zeilenJeKonto)
        for (size_t i : zeilen)
            det.zeile(i);
    tr().CommitRetaining();
    gLetzteCPU = zeit.cpu();
    return zeit.s();
}

// Checksum over every written column of the house's results but the generated numbers (NKDETAIL.NR,
// ABRANTEILE.ID), independent of the row order: equal results give equal sums.
QString pruefsumme() {
    // Unsigned, so the sum wraps on overflow without harm. Adding, unlike xor, keeps two equal
    // rows from cancelling each other.
    quint64 summe = 0;
    for (const char* t : {"NKMASTER", "NKDETAIL", "NKGUTNA", "NKANPASS", "ABRANTEILE"}) {
        const Tabelle tab = lesen(QString::fromLatin1(t));
        for (const auto& z : tab.zeilen) {
            QByteArray zeile;
            for (size_t k = 0; k < z.size(); ++k) {
                const QString& sp = tab.spalten[static_cast<int>(k)];
                // These numbers come from generators and differ from run to run even when the
                // results are equal.
                if ((QByteArray(t) == "NKDETAIL" && sp == QStringLiteral("NR")) ||
                    (QByteArray(t) == "ABRANTEILE" && sp == QStringLiteral("ID")))
                    continue;
                // The column name goes in with the value, so the same value in another column
                // changes the sum.
                zeile += sp.toUtf8() + '=' + z[k].AsString().toUtf8() + ';';
            }
            // The explicit seed 0 keeps Qt's random per-process seed out, so that sums of
            // different processes can be compared.
            summe += qHash(zeile, 0) * 0x9E3779B97F4A7C15ULL; // order-independent
        }
    }
    return QString::number(summe, 16);
}

// Builds the program's core on copies of the databases in a temporary folder, so a bench never
// changes the originals. The order counts: copies and paths, the global connection, the global
// objects, then the databases and the status that is loaded from them. An empty sBerichte leaves
// the reports database closed.
Kern::Kern(const QString& sDaten, const QString& sBerichte) {
    if (!dir.isValid()) throw EDatabaseError(QStringLiteral("Kein temporärer Ordner."));
    auto kopie = [this](const QString& sQuelle, const char* name) {
        const QString sDatei = dir.path() + QLatin1Char('/') + QLatin1String(name);
        if (!QFile::copy(sQuelle, sDatei))
            throw EDatabaseError(QStringLiteral("Datenbank %1 kann nicht kopiert werden.").arg(sQuelle));
        // A copy takes over the permissions of its source; a read-only original would otherwise
        // give a database that cannot be written.
        QFile::setPermissions(sDatei, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return sDatei;
    };
    const QString sDatei = kopie(sDaten, "TARVION.FDB");
    const QString sBerDatei = sBerichte.isEmpty() ? QString() : kopie(sBerichte, "BERICHTE.FDB");
    // Points the settings into the temporary folder as well; the path needs its closing slash.
    IniPfad = dir.path() + QLatin1Char('/');
    if (!QFileInfo::exists(TConstants::DeploymentFile()))
        TConstants::SetDeploymentFile(QStringLiteral(TARVION_PROGRAM_DIR "/deployment.ini"));
    CreateGlobConnection();
    mGlobaleObjekteErzeugen(false, false);
    AbrEngine = new TAbrEngine();
    auto verbinden = [](TIBDatabase& d, const QString& sPfad) {
        d.DatabaseName = sPfad;
        d.SetParam(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
        d.SetParam(QStringLiteral("password"), QString());
        // The connection's character set, for the umlauts in names and units.
        d.SetParam(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
        d.Open();
    };
    verbinden(db(), sDatei);
    if (!sBerDatei.isEmpty()) verbinden(Main_DM->IBDatabaseBerichte, sBerDatei);
    Vars->StatusLoad();
}

// Takes down in reverse: open transactions are committed and the databases closed before the
// engine and the global objects go. The temporary folder, a member, is removed after this body,
// when the files are no longer in use.
Kern::~Kern() {
    for (auto [d, t] : {std::pair{&Main_DM->IBDatabase1, &Main_DM->IBTransaction1},
                        std::pair{&Main_DM->IBDatabaseBerichte, &Main_DM->IBTransactionBerichte}}) {
        // The reports database is opened only when a path was given.
        if (!d->Connected()) continue;
        if (t->InTransaction()) t->Commit();
        d->Close();
    }
    delete AbrEngine;
    AbrEngine = nullptr;
    mGlobaleObjekteFreigeben();
    ReleaseGlobConnection();
}

// Takes a copy, so the caller's order stays. 3, 1, 2 gives 2; 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5;
// an empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace bench

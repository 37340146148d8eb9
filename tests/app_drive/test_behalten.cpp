// What a landlord types into the tenant and house dialogs stays his: meter readings typed a column at a
// time, a wrong pair stored before, a save the database refuses once, and Escape on a filled-in dialog.

#include "platform/ini/IniFile.h"
#include "tests/support/DriveOrdner.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using Lauf = testsupport::DriveLauf;

class BehaltenTest : public ::testing::Test, protected testsupport::TDriveOrdner {
protected:
    void SetUp() override { ASSERT_TRUE(Anlegen()); }

    // "Stand alt/Stand neu" of the first meters of an account, in the order of the grid.
    QString staende(int knr, int anzahl = 2) const {
        return scalar(QStringLiteral("select list(ZANF || '/' || ZENDE, ' ') from (select z.ZANF, z.ZENDE "
                                     "from ZAEHLERSTAND z join ZAEHLERSTAMM s on s.ID = z.ID_ZAEHLER where "
                                     "z.ONR = 997 and z.KNR = %1 and s.SORTIERUNG <= %2 order by "
                                     "s.SORTIERUNG)")
                          .arg(knr)
                          .arg(anzahl))
            .toString();
    }
    // The tenant dialog on the tenant of that number in the main window's list.
    static QStringList mieter(const QString& nr) {
        return {"command", "Mieter", "choose", "cxGridDBTableViewMieter", nr, "command", "Mieter/Bearbeiten"};
    }
};

// "Stand alt" of two meters typed first, then the "Stand neu" column: every reading stays where it was
// typed and the save stores the pairs, on a new and on a saved tenant.
TEST_F(BehaltenTest, MeterReadingsTypedColumnByColumnAreKept) {
    // clang-format off
    const QStringList spalten = {
        "key", ".", "Right",
        "type", ".", "540",
        "key", ".", "Return", "Down",
        "type", ".", "80",
        "key", ".", "Return", "Up", "Right",
        "type", ".", "600",
        "key", ".", "Return", "Down",
        "type", ".", "128,6",
        "key", ".", "Return",
        "show", "cxGridZaehler",
        "click", "OKCloseBtn"};
    // clang-format on
    const struct {
        const char* fall;
        QStringList oeffnen;
        int knr;
        const char* zeile1; // the first meter's row as shown before the save
    } faelle[] = {
        // unit 6 after units 1 to 5, its meters "Freier Zähler" 0 / 0
        {"neuer Mieter",
         {"command", "Mieter/Neu", "set", "DBEditBVNAME=Neumann", "set", "DBEditBBRIEFANREDE_BK=Hallo", "set",
          "DBEditEBEZ=DG", "choose", "cxGridZaehler", "Freier Zähler"},
         100600,
         "SHOW: cxGridZaehler: Freier Zähler | 540,000 | 600,000 | 60,000"},
        // flat 1: "Kaltwasser" 412 / 530, then a free meter 0 / 0
        {"gespeicherter Mieter", mieter("1") + QStringList{"choose", "cxGridZaehler", "Kaltwasser"}, 100100,
         "SHOW: cxGridZaehler: Kaltwasser | 540,000 | 600,000 | 60,000"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        const Lauf l = drive(f.oeffnen + spalten);
        ASSERT_EQ(l.rc, 0) << Text(l);
        EXPECT_EQ(Meldungen(l), QStringList()) << Text(l);
        EXPECT_TRUE(l.out.contains(QString::fromUtf8(f.zeile1))) << Text(l);
        // the second meter: 128,6 − 80 = 48,6
        EXPECT_TRUE(l.out.contains("SHOW: cxGridZaehler: Freier Zähler | 80,000 | 128,600 | 48,600"))
            << Text(l);
        EXPECT_EQ(staende(f.knr), "540.0000/600.0000 80.0000/128.6000");
    }
}

// A pair already wrong in the stored data (as an import writes it) is named when the tenant is saved or
// left, and the save and the move go on; a pair typed wrong here keeps the dialog on the tenant.
TEST_F(BehaltenTest, AWrongPairStoredBeforeIsNamedAndLocksNothing) {
    exec("update ZAEHLERSTAND set ZANF = 9, ZENDE = 5 where ONR = 997 and KNR = 100100 and ID_ZAEHLER = "
         "(select ID from ZAEHLERSTAMM where ONR = 997 and ENR = 1 and SORTIERUNG = 2)");
    const QString vz = "select Z3 from BEWOHNER where ONR = 997 and KNR = 100100";
    // clang-format off
    const Lauf weiter = drive(mieter("1") + QStringList{
                                  "type", "DBEditZ3", "2200",
                                  "choose", "cxGridKtoAuswDBTableView2", "2",
                                  "show", "DBEditBBRIEFANREDE_BK",
                                  "click", "OKCloseBtn"});
    // clang-format on
    ASSERT_EQ(weiter.rc, 0) << Text(weiter);
    ASSERT_EQ(Meldungen(weiter).size(), 1) << Text(weiter);
    EXPECT_TRUE(Meldungen(weiter)[0].contains("nicht in diesem Fenster eingegeben")) << Text(weiter);
    EXPECT_TRUE(Meldungen(weiter)[0].contains("Stand alt größer als Stand neu: Zähler „Freier Zähler“ "
                                              "(Zeile 2), Stand alt 9,000, Stand neu 5,000."))
        << Text(weiter);
    // the dialog moved on to the second tenant
    EXPECT_TRUE(weiter.out.contains("SHOW: DBEditBBRIEFANREDE_BK: Sehr geehrte Frau Wagner,"))
        << Text(weiter);
    EXPECT_EQ(scalar(vz).toDouble(), 2200);
    EXPECT_EQ(staende(100100), "412.0000/530.0000 9.0000/5.0000");

    // "Stand alt" 600 above the stored 530 typed here: leaving the tenant says so, the dialog stays on
    // him with the reading, and nothing is stored.
    // clang-format off
    const Lauf getippt = drive(mieter("1") + QStringList{
                                   "choose", "cxGridZaehler", "Kaltwasser",
                                   "key", ".", "Right",
                                   "type", ".", "600",
                                   "key", ".", "Return",
                                   "choose", "cxGridKtoAuswDBTableView2", "2",
                                   "focus",
                                   "show", "DBEditBBRIEFANREDE_BK",
                                   "show", "cxGridZaehler"});
    // clang-format on
    ASSERT_EQ(getippt.rc, 0) << Text(getippt);
    ASSERT_EQ(Meldungen(getippt).size(), 1) << Text(getippt);
    EXPECT_TRUE(
        Meldungen(getippt)[0].contains("Stand alt größer als Stand neu: Zähler „Kaltwasser“ (Zeile 1), "
                                       "Stand alt 600,000, Stand neu 530,000."))
        << Text(getippt);
    EXPECT_TRUE(Meldungen(getippt)[0].contains("(Zeile 2), Stand alt 9,000")) << Text(getippt);
    EXPECT_TRUE(getippt.out.contains("FOCUS: cxGridZaehler [Zeile 1, Stand alt]")) << Text(getippt);
    EXPECT_FALSE(getippt.out.contains("SHOW: DBEditBBRIEFANREDE_BK: Sehr geehrte Frau Wagner,"))
        << Text(getippt);
    EXPECT_TRUE(getippt.out.contains("SHOW: cxGridZaehler: Kaltwasser | 600,000 | 530,000 | -70,000"))
        << Text(getippt);
    EXPECT_EQ(staende(100100), "412.0000/530.0000 9.0000/5.0000");
}

// A tenant save that a rule of the database refuses once (on the tenancy or on the shares) keeps the
// advance, the area and the meter reading as typed, and the next "Speichern und Schließen" stores them.
TEST_F(BehaltenTest, ATenantSaveRefusedOnceKeepsWhatWasTyped) {
    const QString gespeichert =
        "select b.Z3 || '|' || a.S3 || '|' || z.ZENDE from BEWOHNER b join ANTEILE a on a.ONR = b.ONR and "
        "a.KNR = b.KNR join ZAEHLERSTAND z on z.ONR = b.ONR and z.KNR = b.KNR join ZAEHLERSTAMM s on s.ID "
        "= z.ID_ZAEHLER and s.SORTIERUNG = 1 where b.ONR = 997 and b.KNR = 100200";
    exec("create exception E_EINMAL 'Einmal gesperrt'");
    const struct {
        const char* tabelle;
        const char* z3;
        const char* s3;
        const char* stand;
        const char* erwartet;
    } faelle[] = {
        {"BEWOHNER", "1500", "60,5", "240,25", "1500.00|60.5000|240.2500"},
        {"ANTEILE", "1600", "61,5", "250,5", "1600.00|61.5000|250.5000"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.tabelle);
        const QString gen = QString("G_%1").arg(f.tabelle);
        exec("create generator " + gen);
        exec(QString("create trigger T_EINMAL for %1 before update as begin if (new.KNR = 100200 and "
                     "gen_id(%2, 1) = 1) then exception E_EINMAL; end")
                 .arg(f.tabelle, gen));
        const QString vorher = scalar(gespeichert).toString();
        // clang-format off
        const Lauf l = drive(mieter("2") + QStringList{
                                 "type", "DBEditZ3", f.z3,
                                 "type", "DBEditS3", f.s3,
                                 "choose", "cxGridZaehler", "Kaltwasser",
                                 "key", ".", "Right", "Right",
                                 "type", ".", f.stand,
                                 "key", ".", "Return",
                                 "click", "OKBtn",
                                 "show", "DBEditZ3",
                                 "show", "DBEditS3",
                                 "show", "cxGridZaehler",
                                 "click", "OKCloseBtn"});
        // clang-format on
        ASSERT_EQ(l.rc, 0) << Text(l);
        const QStringList m = Meldungen(l);
        ASSERT_EQ(m.size(), 1) << Text(l);
        EXPECT_TRUE(m[0].contains("Die Daten konnten nicht gespeichert werden.")) << Text(l);
        EXPECT_TRUE(m[0].contains("Einmal gesperrt")) << Text(l);
        EXPECT_TRUE(l.out.contains(QString("SHOW: DBEditZ3: %1,00").arg(QString(f.z3).insert(1, '.'))))
            << Text(l);
        EXPECT_TRUE(l.out.contains(QString("SHOW: DBEditS3: %1").arg(QString(f.s3) + "0"))) << Text(l);
        EXPECT_TRUE(l.out.filter("SHOW: cxGridZaehler: Kaltwasser | 188,500 | ")
                        .value(0)
                        .startsWith(QString("SHOW: cxGridZaehler: Kaltwasser | 188,500 | %1").arg(f.stand)))
            << Text(l);
        EXPECT_NE(vorher, f.erwartet);
        EXPECT_EQ(scalar(gespeichert).toString(), f.erwartet) << Text(l);
        exec("drop trigger T_EINMAL");
    }
}

// Escape on a filled-in house or tenant dialog asks before it throws the input away: "Speichern" stores
// it, "Abbruch" drops it; a dialog without changes closes at once.
TEST_F(BehaltenTest, EscapeAsksBeforeItThrowsTypedInputAway) {
    // clang-format off
    const QStringList haus = {"command", "Objektdaten/Neu",
                              "type", "DBEditOBEZ", "Eschenhof",
                              "type", "DBEditOSTRASSE", "Eschenweg 7",
                              "type", "DBEditOPLZORT", "80331 München",
                              "click", "VerwAuswahlBitBtn",
                              "type", "DBEditVERWNAME", "Jana Esche",
                              "click", "OKBtn",
                              "cell", "cxGrid1", "Gartenarbeiten", "Kosten=119,00",
                              "key", "DBEditOBEZ", "Escape"};
    // clang-format on
    const QString hausSql = "select count(*) from OBJEKTE o join KONTEN k on k.ONR = o.ONR and k.KBEZ = "
                            "'Gartenarbeiten' and k.KWBRUTTOALT = 119 where o.OBEZ = 'Eschenhof'";
    const QStringList mieterNeu =
        mieter("2") + QStringList{"type", "DBEditBNAME", "Zweitname", "key", "DBEditBNAME", "Escape"};
    const QString mieterSql = "select count(*) from BEWADR a join BEWOHNER b on b.BEWNR = a.BEWNR where "
                              "b.ONR = 997 and b.KNR = 100200 and a.BNAME = 'Zweitname'";
    const struct {
        const char* fall;
        QStringList schritte;
        QStringList antworten;
        int fragen; // the question of Escape (the bank question of a new house comes after it)
        QString sql;
        int erwartet;
    } faelle[] = {
        {"Haus, Abbruch", haus, {"Abbruch"}, 1, hausSql, 0},
        {"Haus, Speichern", haus, {"Speichern", "Ja"}, 1, hausSql, 1},
        {"Haus unverändert",
         {"command", "Objektdaten/Neu", "key", "DBEditOBEZ", "Escape"},
         {},
         0,
         "select count(*) from OBJEKTE where ONR > 0", // the sample house and the one saved before
         2},
        {"Mieter, Abbruch", mieterNeu, {"Abbruch"}, 1, mieterSql, 0},
        {"Mieter, Speichern", mieterNeu, {"Speichern"}, 1, mieterSql, 1},
        {"Mieter unverändert",
         mieter("2") + QStringList{"key", "DBEditBNAME", "Escape"},
         {},
         0,
         mieterSql,
         1},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // The sample house in front, also after a new house was saved.
        ASSERT_TRUE(QDir().mkpath(home + "/Tarvion"));
        TIniFile(home + "/Tarvion/TARVION.INI").WriteInteger("START", "ObjNum", 997);
        const Lauf l = drive(f.schritte + QStringList{"focus"}, f.antworten);
        ASSERT_EQ(l.rc, 0) << Text(l);
        const QStringList m = Meldungen(l);
        ASSERT_EQ(m.size(), f.antworten.size()) << Text(l);
        if (f.fragen > 0)
            EXPECT_TRUE(m[0].contains("Die Eingaben wurden noch nicht gespeichert.")) << Text(l);
        // The dialog is closed: the focus is back in the main window.
        EXPECT_FALSE(l.out.filter("FOCUS: ").value(0).contains("DBEdit")) << Text(l);
        EXPECT_EQ(scalar(f.sql).toInt(), f.erwartet) << Text(l);
    }
}

} // namespace

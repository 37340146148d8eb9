// The statement dialog on house 997: the resident list of the period, the options and their stored
// values, the confirmation, and the run to the preview for all and for part of the residents, a run
// that fails in the fill, and the certificate.

#include "AbrDlgEnv.h"

#include "platform/ini/IniFile.h"
#include "statement/uAbrLauf.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace abrdlgtest {

namespace {

// Every row of the house's result tables, as text, in a fixed order (through the fixture's own
// connection: only what is committed).
QStringList ergebnisse(TestDatabase& db, const char* tabelle = nullptr) {
    QStringList zeilen;
    auto c = db.connectAgain();
    for (const char* sql : {"select * from NKMASTER where ONR = 997 order by KNR",
                            "select * from NKDETAIL where ONR = 997 order by NR",
                            "select * from NKGUTNA where ONR = 997 order by KNR, ABRVON",
                            "select * from NKANPASS where ONR = 997 order by KNR, ART",
                            "select * from ABRANTEILE where ONR = 997 order by KNR"}) {
        if (tabelle && !QString::fromLatin1(sql).contains(QLatin1String(tabelle))) continue;
        TIBQuery q(c.db.get(), c.tr.get());
        q.SetSQL(QString::fromLatin1(sql));
        q.Open();
        zeilen << testsupport::Rows(q);
    }
    return zeilen;
}

QStringList texte(const TAuswahlListe& l) {
    QStringList t;
    for (int i = 0; i < l.RecordCount(); ++i)
        t << l.Value(i, 0).toString();
    return t;
}

void programm(const QString& sql) {
    TIBSQL q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(sql);
    q.ExecQuery();
    Main_DM->IBTransaction1.CommitRetaining();
}

} // namespace

// A tenancy ending the day before the period is not listed and keeps its mark empty; an open end runs
// to the period's end; every row keeps its account number.
TEST_F(AbrDlgTest, ResidentListOfThePeriod) {
    aufbauen([](TestDatabase& db) {
        db.exec(
            QStringLiteral("update BEWOHNER set VBEGINN = '2024-01-01', VENDE = '2024-12-31' where ONR = 997 "
                           "and KNR = 100301"));
        db.exec(QStringLiteral("update BEWOHNER set VENDE = null where ONR = 997 and KNR = 100100"));
    });
    TMsgDlgRecorder meldungen;
    TAbrAuswDlg dlg;
    dlg.show();
    EXPECT_EQ(meldungen.count(), 0) << meldungen.texts().join(" / ").toStdString();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("NK-Abrechnung Bewohner"));
    EXPECT_EQ(dlg.BKZeitLabel->text(), QStringLiteral("01.01.2025 bis 31.12.2025"));
    EXPECT_EQ(texte(dlg.Auswahl->Src()),
              (QStringList{"B.001.00 Thomas und Anna Becker EG links", "B.002.00 Elisabeth Wagner EG rechts",
                           "B.003.00 Lea Schulz 1. OG links", "B.004.00 Murat Yilmaz 1. OG rechts",
                           "B.005.00 Sabine und Peter Neumann Dachgeschoss"}));
    QList<int> knr;
    for (int i = 0; i < dlg.Auswahl->Src().RecordCount(); ++i)
        knr << dlg.Auswahl->Src().Record(i).value(6).toInt();
    EXPECT_EQ(knr, (QList<int>{100100, 100200, 100300, 100400, 100500}));
    EXPECT_EQ(dlg.iKNRList, knr);
    // Committed by the opening.
    EXPECT_FALSE(scalar("select KABRECHNEN from KONTEN where ONR = 997 and KNR = 100301").isValid());
    EXPECT_EQ(scalar("select KABRECHNEN from KONTEN where ONR = 997 and KNR = 100100").toInt(), 1);
    EXPECT_EQ(scalar("select IHRABRBIS from KONTEN where ONR = 997 and KNR = 100100").toDate(),
              QDate(2025, 12, 31));
    EXPECT_EQ(scalar("select IHRABRVON from KONTEN where ONR = 997 and KNR = 100300").toDate(),
              QDate(2025, 7, 1));
    dlg.BtnCancel->click();
}

// Every account of the house loses its mark, the listed residents get theirs with their dates: only
// the rows that differ are written, and a second opening writes none.
TEST_F(AbrDlgTest, MarksOfTheAccountsAreWrittenWhereTheyDiffer) {
    aufbauen([](TestDatabase& db) {
        db.exec(
            QStringLiteral("update BEWOHNER set VBEGINN = '2024-01-01', VENDE = '2024-12-31' where ONR = 997 "
                           "and KNR = 100301"));
        db.exec(QStringLiteral("update KONTEN set KABRECHNEN = 1 where ONR = 997 and KNR = 100301"));
        db.exec(QStringLiteral("update KONTEN set KABRECHNEN = 2 where ONR = 997 and KNR = 40000"));
        db.exec(QStringLiteral(
            "update KONTEN set KABRECHNEN = 1, IHRABRVON = '2025-02-01' where ONR = 997 and KNR = 100200"));
    });
    const QString kMarken = QStringLiteral(
        "select list(KNR || ':' || KABRECHNEN || ':' || IHRABRVON || ':' || IHRABRBIS, ' ') from (select * from "
        "KONTEN where ONR = 997 and KABRECHNEN is not null order by KNR)");
    const QString kVersionen = QStringLiteral(
        "select list(V) from (select RDB$RECORD_VERSION as V from KONTEN where ONR = 997 order by KNR)");
    auto oeffnen = [] {
        TMsgDlgRecorder meldungen;
        TAbrAuswDlg dlg;
        dlg.show();
        EXPECT_EQ(meldungen.count(), 0) << meldungen.texts().join(" / ").toStdString();
        dlg.BtnCancel->click();
    };
    oeffnen();
    // The former resident and the cost account lose their marks, flat 2 gets its start again.
    EXPECT_EQ(scalar(kMarken).toString(),
              QStringLiteral("100100:1:2025-01-01:2025-12-31 100200:1:2025-01-01:2025-12-31 "
                             "100300:1:2025-07-01:2025-12-31 100400:1:2025-01-01:2025-12-31 "
                             "100500:1:2025-01-01:2025-12-31"));
    const QString versionen = scalar(kVersionen).toString();
    oeffnen();
    EXPECT_EQ(scalar(kVersionen).toString(), versionen);
    EXPECT_EQ(scalar(kMarken).toString().count(QLatin1Char(':')), 15);
}

// 250 listed residents: all marked and committed.
TEST_F(AbrDlgTest, TwoHundredFiftyResidents) {
    aufbauen([](TestDatabase& db) {
        db.exec(
            QStringLiteral("update BEWOHNER set VBEGINN = '2024-01-01', VENDE = '2024-12-31' where ONR = 997 "
                           "and KNR = 100301"));
        for (int e = 6; e <= 250; ++e)
            db.exec(QStringLiteral(
                        "insert into WOHNUNG (ONR, ENR, BKNR, EKNR, ART, EBEZ) values (997, %1, %2, %3, "
                        "'Wohnung', 'Whg %1')")
                        .arg(e)
                        .arg(100000 + e * 100)
                        .arg(200000 + e * 100));
        db.exec(QStringLiteral(
            "update BEWOHNER set BEWNR = (select BEWNR from BEWOHNER where ONR = 997 and KNR = "
            "100100), VBEGINN = '2025-01-01' where ONR = 997 and KNR between 100600 and 125000"));
    });
    TMsgDlgRecorder meldungen;
    TAbrAuswDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.Auswahl->Src().RecordCount(), 250);
    EXPECT_EQ(anzahl("select count(*) from KONTEN where ONR = 997 and KABRECHNEN = 1"), 250);
    EXPECT_EQ(scalar("select IHRABRBIS from KONTEN where ONR = 997 and KNR = 125000").toDate(),
              QDate(2025, 12, 31));
    dlg.BtnCancel->click();
}

// The four options come from ABRCBWERTE, change through their boxes and are stored on closing; a
// column with fewer values keeps the others from the dialog before; the place loses its postcode.
TEST_F(AbrDlgTest, OptionsAndTheirStoredValues) {
    aufbauen();
    struct Fall {
        const char* vorher; // ABRCBWERTE before the opening
        const char* ort;    // ABRAUSW/ORT of the INI file
        bool boxen[5];      // Briefkopf, Null, NullWG, Zaehler, Festbetraege after the opening
        std::function<void(TAbrAuswDlg&)> klicks;
        bool danach[5];
        const char* gespeichert;
        const char* ortDanach;
    } faelle[] = {
        {"0;1;0;1",
         "  80200 München",
         {false, true, false, false, true},
         [](TAbrAuswDlg& d) { d.cbNullWGKosten->click(); },
         {false, false, true, false, true},
         "0;0;0;1",
         "München"},
        {"0;0;0;0",
         "Köln",
         {false, false, true, false, false},
         [](TAbrAuswDlg& d) { d.FestbetraegeCBox->click(); },
         {false, false, true, false, true},
         "0;0;0;1",
         "Köln"},
        // Options 3 and 4 as the dialog before left them.
        {"1;0",
         "12345 ",
         {true, false, true, false, true},
         [](TAbrAuswDlg& d) { d.ZaehlerCBox->click(); },
         {true, false, true, true, true},
         "1;0;1;1",
         ""},
        {"0;1;0;0",
         "",
         {false, true, false, false, false},
         [](TAbrAuswDlg& d) { d.NullCheckBox->click(); },
         {false, false, false, false, false},
         "0;0;0;0",
         "München"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.vorher);
        programm(QStringLiteral("update OBJEKTE set ABRCBWERTE = '%1' where ONR = 997").arg(f.vorher));
        {
            TIniFile ini(TarvionIniDatei());
            if (*f.ort)
                ini.WriteString(QStringLiteral("ABRAUSW"), QStringLiteral("ORT"), QString::fromUtf8(f.ort));
            else
                ini.DeleteKey(QStringLiteral("ABRAUSW"), QStringLiteral("ORT"));
        }
        TAbrAuswDlg dlg;
        dlg.show();
        QCheckBox* b[5] = {dlg.BriefkopfCBox, dlg.NullCheckBox, dlg.cbNullWGKosten, dlg.ZaehlerCBox,
                           dlg.FestbetraegeCBox};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(b[i]->isChecked(), f.boxen[i]) << b[i]->objectName().toStdString();
        EXPECT_EQ(dlg.OrtEdit->text(), QString::fromUtf8(f.ortDanach));
        f.klicks(dlg);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(b[i]->isChecked(), f.danach[i]) << b[i]->objectName().toStdString();
        dlg.BEinlMemo->setPlainText(QStringLiteral("Einleitung %1").arg(f.vorher));
        dlg.BtnCancel->click();
        EXPECT_EQ(scalar("select ABRCBWERTE from OBJEKTE where ONR = 997").toString(),
                  QString::fromLatin1(f.gespeichert));
        EXPECT_EQ(scalar("select ABRNKEINLTEXT from OBJEKTE where ONR = 997").toString(),
                  QStringLiteral("Einleitung %1").arg(f.vorher));
    }
}

// The INI keys of the dialog: START/OK is set when it opens, the send choice comes from
// ABRAUSW/EMAILFAXDRUCK (a value out of range gives the first choice) and goes back on closing.
TEST_F(AbrDlgTest, SendChoiceAndOpenMarkInTheIniFile) {
    aufbauen();
    struct Fall {
        const char* vorher; // EMAILFAXDRUCK before, empty: no key
        int index;          // the choice while the dialog runs
        int neu;            // the user's choice
    } faelle[] = {{"", 0, 1}, {"2", 2, 2}, {"1", 1, 0}, {"7", 0, 2}, {"-1", 0, 0}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.vorher);
        {
            TIniFile ini(TarvionIniDatei());
            ini.DeleteKey(QStringLiteral("START"), QStringLiteral("OK"));
            if (*f.vorher)
                ini.WriteString(QStringLiteral("ABRAUSW"), QStringLiteral("EMAILFAXDRUCK"),
                                QString::fromLatin1(f.vorher));
            else
                ini.DeleteKey(QStringLiteral("ABRAUSW"), QStringLiteral("EMAILFAXDRUCK"));
        }
        bool bImDialog = false;
        starten([&](TAbrAuswDlg& d) {
            bImDialog = true;
            EXPECT_EQ(
                TIniFile(TarvionIniDatei()).ReadInteger(QStringLiteral("START"), QStringLiteral("OK"), 0), 1);
            EXPECT_EQ(d.SendenCBox->currentIndex(), f.index);
            EXPECT_FALSE(d.SendenCBox->isVisibleTo(&d));
            d.SendenCBox->setCurrentIndex(f.neu);
        });
        EXPECT_TRUE(bImDialog);
        EXPECT_EQ(TIniFile(TarvionIniDatei())
                      .ReadInteger(QStringLiteral("ABRAUSW"), QStringLiteral("EMAILFAXDRUCK"), -9),
                  f.neu);
    }
    // The scaling hint: shown above scale 1 until "Nicht mehr anzeigen" turns it off.
    TIniFile(TarvionIniDatei()).DeleteKey(QStringLiteral("START"), QStringLiteral("ScaleInfo"));
    EXPECT_TRUE(TAbrAuswDlg::mSkalierungsHinweisZeigen(1.25));
    EXPECT_FALSE(TAbrAuswDlg::mSkalierungsHinweisZeigen(1.0));
    starten([](TAbrAuswDlg& d) { d.cxButton1->click(); });
    EXPECT_FALSE(TAbrAuswDlg::mSkalierungsHinweisZeigen(1.25));
}

// Confirming with an empty target list says so and keeps the dialog open; a house without a resident
// in the period says so, and no preview opens.
TEST_F(AbrDlgTest, NothingChosenAndNoResident) {
    aufbauen();
    {
        TMsgDlgRecorder meldungen;
        starten([&](TAbrAuswDlg& d) {
            d.cxPageControl1->setCurrentIndex(1);
            d.OKBtn->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.cxPageControl1->currentWidget(), d.cxTabSheetAbrechnen);
        });
        ASSERT_EQ(meldungen.count(), 1);
        EXPECT_EQ(meldungen.last().Text,
                  QStringLiteral("Drucken der Abrechnung nicht möglich.\r\rEs sind keine "
                                 "Bewohner zum Drucken einer Abrechnung ausgewählt."));
    }
    programm(
        QStringLiteral("update BEWOHNER set VBEGINN = '2024-01-01', VENDE = '2024-12-31' where ONR = 997"));
    TMsgDlgRecorder meldungen;
    starten([&](TAbrAuswDlg& d) {
        EXPECT_EQ(d.Auswahl->Src().RecordCount(), 0);
        d.IncAllBtn->click();
        d.OKBtn->click();
    });
    ASSERT_EQ(meldungen.count(), 2) << meldungen.texts().join(" / ").toStdString();
    EXPECT_EQ(
        meldungen.requests()[0].Text,
        QStringLiteral("Es sind keine Mieter im Abrechnugszeitraum vorhanden. Überprüfen Sie die Stammdaten "
                       "der Wohnung (Einzug: Beginn und Ende)."));
    EXPECT_TRUE(
        meldungen.requests()[1].Text.startsWith(QStringLiteral("Drucken der Abrechnung nicht möglich.")));
    EXPECT_TRUE(vorschau->Eintraege.empty());
}

// All residents, then two of them: the first run replaces every result of the house; the second
// settles only the two chosen accounts (one with a longer display number), replaces the master,
// detail and share rows, and keeps the credit/arrears and adjustment rows of the same period for
// the others while those of another period go.
TEST_F(AbrDlgTest, RunForAllThenForTwo) {
    aufbauen([](TestDatabase& db) {
        db.exec(QStringLiteral("update KONTEN set KNRSTR = 'B.0004.000' where ONR = 997 and KNR = 100400"));
        db.exec(QStringLiteral("insert into NKGUTNA (ONR, KNR, ABRVON, ABRBIS, GESERG) values (997, 100200, "
                               "'2024-01-01', '2024-12-31', 12.34)"));
    });
    TMsgDlgRecorder meldungen;
    starten([](TAbrAuswDlg& d) {
        d.IncAllBtn->click();
        d.OKBtn->click();
    });
    EXPECT_EQ(meldungen.count(), 0) << meldungen.texts().join(" / ").toStdString();
    ASSERT_EQ(vorschau->Eintraege.size(), 1u);
    EXPECT_EQ(vorschau->Eintraege[0].sTyp, QStringLiteral("TBewAbrPr"));
    // Results worked out by hand for 2025 (positive: credit).
    const std::pair<int, double> erg[] = {{100100, 56.85},  {100200, 71.92}, {100300, 30.24},
                                          {100301, -29.77}, {100400, 23.47}, {100500, -116.24}};
    for (auto [k, r] : erg) {
        EXPECT_NEAR(scalar(QStringLiteral("select GESERG from NKMASTER where ONR = 997 and KNR = %1").arg(k))
                        .toDouble(),
                    r, 0.001)
            << k;
        EXPECT_NEAR(scalar(QStringLiteral("select GESERG from NKGUTNA where ONR = 997 and KNR = %1").arg(k))
                        .toDouble(),
                    r, 0.001)
            << k;
    }
    // Every earlier credit row of the house went, also the one of 2024.
    EXPECT_EQ(anzahl("select count(*) from NKGUTNA where ONR = 997"), 6);
    EXPECT_EQ(anzahl("select count(*) from KONTEN where ONR = 997 and KABRECHNEN = 2"), 6);

    // The second run, for two accounts; a row of 2024 comes back before it.
    exec(QStringLiteral("insert into NKGUTNA (ONR, KNR, ABRVON, ABRBIS, GESERG) values (997, 100999, "
                        "'2024-01-01', '2024-12-31', 12.34)"));
    const QStringList gutnaVorher = ergebnisse(env->data(), "NKGUTNA");
    const QStringList anpassVorher = ergebnisse(env->data(), "NKANPASS");
    starten([](TAbrAuswDlg& d) {
        waehlen(d, {QStringLiteral("B.002.00"), QStringLiteral("B.0004.000")});
        d.OKBtn->click();
    });
    EXPECT_EQ(meldungen.count(), 0) << meldungen.texts().join(" / ").toStdString();
    ASSERT_EQ(vorschau->Eintraege.size(), 2u);
    EXPECT_EQ(anzahl("select count(*) from NKMASTER where ONR = 997"), 2);
    EXPECT_EQ(anzahl("select count(*) from ABRANTEILE where ONR = 997"), 2);
    EXPECT_EQ(anzahl("select count(*) from NKDETAIL where ONR = 997 and KNR not in (100200, 100400)"), 0);
    EXPECT_EQ(anzahl("select count(*) from KONTEN where ONR = 997 and KABRECHNEN = 2"), 2);
    EXPECT_EQ(
        anzahl("select count(*) from KONTEN where ONR = 997 and KABRECHNEN = 2 and KNR in (100200, 100400)"),
        2);
    // The key totals count every listed resident: the same results as in the run for all.
    EXPECT_NEAR(scalar("select GESERG from NKMASTER where ONR = 997 and KNR = 100200").toDouble(), 71.92,
                0.001);
    EXPECT_NEAR(scalar("select GESERG from NKMASTER where ONR = 997 and KNR = 100400").toDouble(), 23.47,
                0.001);
    // Credit rows: the 2024 row is gone, the six of 2025 stay (the two chosen rewritten alike).
    QStringList gutnaErwartet = gutnaVorher;
    gutnaErwartet.removeIf([](const QString& z) { return z.startsWith(QStringLiteral("100999|")); });
    EXPECT_EQ(gutnaErwartet.size(), 6);
    QStringList gutna = ergebnisse(env->data(), "NKGUTNA");
    EXPECT_EQ(gutna.size(), 6);
    EXPECT_EQ(gutna, gutnaErwartet);
    EXPECT_EQ(ergebnisse(env->data(), "NKANPASS"), anpassVorher);
}

// A run that fails in the fill after its deletes says so, writes the service log and leaves every
// earlier result of the house as it was; no preview opens.
TEST_F(AbrDlgTest, FailedRunKeepsTheEarlierResults) {
    aufbauen([](TestDatabase& db) {
        db.exec(QStringLiteral("create exception E_TEST_ABBRUCH 'Abbruch im Test'"));
        db.exec(
            QStringLiteral("create trigger T_TEST_ABBRUCH for NKMASTER before insert as begin "
                           "if (new.KNR = 100500 and rdb$get_context('USER_SESSION', 'ABBRUCH') = '1') then "
                           "exception E_TEST_ABBRUCH; end"));
    });
    TMsgDlgRecorder meldungen;
    starten([](TAbrAuswDlg& d) {
        d.IncAllBtn->click();
        d.OKBtn->click();
    });
    ASSERT_EQ(vorschau->Eintraege.size(), 1u);
    const QStringList vorher = ergebnisse(env->data());
    ASSERT_GT(vorher.size(), 30);

    // Other costs for the second run, so every earlier row would change.
    programm(
        QStringLiteral("update KONTEN set KWBRUTTOALT = KWBRUTTOALT + 100 where ONR = 997 and KNR = 40000"));
    TIBQuery ctx(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    ctx.SetSQL(QStringLiteral("select rdb$set_context('USER_SESSION', 'ABBRUCH', '1') from rdb$database"));
    ctx.Open();
    ctx.Close();
    starten([](TAbrAuswDlg& d) {
        d.IncAllBtn->click();
        d.OKBtn->click();
    });
    ASSERT_EQ(meldungen.count(), 1);
    EXPECT_TRUE(
        meldungen.last().Text.startsWith(QStringLiteral("Die Abrechnung konnte nicht erstellt werden.")));
    EXPECT_TRUE(meldungen.last().Text.contains(QStringLiteral("Abbruch im Test")))
        << meldungen.last().Text.toStdString();
    EXPECT_EQ(vorschau->Eintraege.size(), 1u);
    EXPECT_EQ(ergebnisse(env->data()), vorher);
    QFile log(IniPfad + QStringLiteral("service_datei.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString sLog = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(sLog.contains(QStringLiteral("Die Abrechnung konnte nicht erstellt werden.")));
    EXPECT_TRUE(sLog.contains(QStringLiteral("Abbruch im Test")));
}

// Another PC makes the statement of house 997 (its connection holds the house's row of ABRLAUF): the
// dialog does not open, the German message says so and the results stay. Another PC at the statement
// of house 1 does not stop the run of house 997; once the other PC is through, it runs.
TEST_F(AbrDlgTest, AStatementAnotherPcIsMakingIsNotStartedAgain) {
    aufbauen();
    TMsgDlgRecorder meldungen;
    starten([](TAbrAuswDlg& d) {
        d.IncAllBtn->click();
        d.OKBtn->click();
    });
    const QStringList vorher = ergebnisse(env->data());
    ASSERT_GT(vorher.size(), 30);
    auto anderer = env->data().connectAgain();
    auto halten = [&](int iONR) {
        TIBSQL q(anderer.db.get(), anderer.tr.get());
        q.SetSQL(QStringLiteral("insert into ABRLAUF (ONR) values (%1)").arg(iONR));
        q.ExecQuery();
    };
    halten(997);
    for (const int iTyp : {1, 60}) {
        SCOPED_TRACE(iTyp);
        meldungen.clear();
        bool bGezeigt = false;
        starten([&](TAbrAuswDlg&) { bGezeigt = true; }, iTyp);
        EXPECT_FALSE(bGezeigt);
        ASSERT_EQ(meldungen.count(), 1);
        EXPECT_EQ(
            meldungen.last().Text,
            QStringLiteral("Die Abrechnung des Hauses 997 Muster-Mietshaus Veilchenstr. 10 wird gerade an "
                           "einem anderen Arbeitsplatz erstellt.\r\nBitte warten Sie, bis sie dort fertig "
                           "ist, und versuchen Sie es dann erneut."));
        EXPECT_EQ(ergebnisse(env->data()), vorher);
    }
    EXPECT_EQ(vorschau->Eintraege.size(), 1u);
    anderer.tr->Rollback();
    halten(1);
    meldungen.clear();
    starten([](TAbrAuswDlg& d) {
        d.IncAllBtn->click();
        d.OKBtn->click();
    });
    EXPECT_EQ(meldungen.count(), 0) << meldungen.texts().join('\n').toStdString();
    EXPECT_EQ(vorschau->Eintraege.size(), 2u);
    EXPECT_EQ(ergebnisse(env->data()).size(), vorher.size());
    anderer.tr->Rollback();
}

// The certificate after the statement and alone; a house without household-service accounts says so.
TEST_F(AbrDlgTest, Certificate) {
    aufbauen();
    TMsgDlgRecorder meldungen;
    starten([](TAbrAuswDlg& d) {
        d.HDBescheinigungCBox->setChecked(true);
        d.IncAllBtn->click();
        d.OKBtn->click();
    });
    EXPECT_EQ(meldungen.count(), 0) << meldungen.texts().join(" / ").toStdString();
    ASSERT_EQ(vorschau->Eintraege.size(), 2u);
    EXPECT_EQ(vorschau->Eintraege[1].sTyp, QStringLiteral("HDBescheinigung"));
    // Labour parts of 2025 for Thomas and Anna Becker (68.50 of 320 m², 1 of 5 units, the whole
    // year): 620.00 × 68.5 / 320 = 132.72, 1380.00 / 5 = 276.00, 112.00 / 5 = 22.40.
    EXPECT_NEAR(scalar("select sum(BETRAG) from HDDETAIL where ONR = 997 and KNR = 100100").toDouble(),
                431.12, 0.001);

    // The certificate command: the marks of the run go back to listed, the certificate alone.
    {
        TAbrAuswDlg dlg;
        dlg.dtAbrVon = QDate(2025, 1, 1);
        dlg.dtAbrBis = QDate(2025, 12, 31);
        Vars->iAbrTyp = 60;
        dlg.mStart();
    }
    EXPECT_EQ(meldungen.count(), 0) << meldungen.texts().join(" / ").toStdString();
    ASSERT_EQ(vorschau->Eintraege.size(), 3u);
    EXPECT_EQ(vorschau->Eintraege[2].sTyp, QStringLiteral("HDBescheinigung"));
    EXPECT_EQ(anzahl("select count(*) from KONTEN where ONR = 997 and KABRECHNEN = 2"), 0);

    programm(QStringLiteral("update KONTEN set KUST = 0 where ONR = 997"));
    {
        TAbrAuswDlg dlg;
        dlg.dtAbrVon = QDate(2025, 1, 1);
        dlg.dtAbrBis = QDate(2025, 12, 31);
        Vars->iAbrTyp = 60;
        dlg.mStart();
    }
    ASSERT_EQ(meldungen.count(), 1);
    EXPECT_TRUE(meldungen.last().Text.startsWith(QStringLiteral(
        "Es wurden bisher keine Kosten nach §35a (Haushaltsnahe Dienstleistungen) eingetragen.")));
    EXPECT_EQ(vorschau->Eintraege.size(), 3u);
}

} // namespace abrdlgtest

namespace abrdlgtest {

// The bank text of the sender block: holder (when not blank), IBAN, BIC (when given) and name; nothing
// without IBAN.
TEST_F(AbrDlgTest, BankText) {
    aufbauen();
    const int nr = anzahl("select LEVBANKNR from OBJEKTE where ONR = 997");
    const QString sIban = scalar(QStringLiteral("select IBAN from BANKEN where NR = %1").arg(nr)).toString();
    ASSERT_FALSE(sIban.isEmpty());
    struct Fall {
        const char* inhaber;
        const char* iban; // nullptr: as shipped
        QString erwartet;
    } faelle[] = {
        {"Claudia Brandt", nullptr,
         "Claudia Brandt, IBAN " + sIban + ", BIC COLSDE33XXX, Sparkasse KölnBonn"},
        {"  ", nullptr, "IBAN " + sIban + ", BIC COLSDE33XXX, Sparkasse KölnBonn"},
        {"Claudia Brandt", "", QString()},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.inhaber);
        programm(QStringLiteral("update BANKEN set INHABER = '%1', IBAN = %2 where NR = %3")
                     .arg(QString::fromUtf8(f.inhaber),
                          f.iban ? QStringLiteral("'%1'").arg(f.iban) : QStringLiteral("IBAN"))
                     .arg(nr));
        EXPECT_EQ(TAbrAuswDlg::mBankText(nr), f.erwartet);
    }
    EXPECT_EQ(TAbrAuswDlg::mBankText(-5), QString());
    // An empty BIC leaves no empty "BIC ," behind.
    programm(QStringLiteral("update BANKEN set BIC = '', IBAN = '%1' where NR = %2").arg(sIban).arg(nr));
    EXPECT_EQ(TAbrAuswDlg::mBankText(nr), "Claudia Brandt, IBAN " + sIban + ", Sparkasse KölnBonn");
}

// The owners' letter texts of the dialog reach the run as lines, beside the residents' texts.
TEST_F(AbrDlgTest, OwnerLetterTextsReachTheRun) {
    aufbauen();
    TAbrAuswDlg dlg;
    dlg.EEinlMemo->setPlainText(QStringLiteral("anbei die Hausgeldabrechnung\nfür 2023"));
    dlg.ENachzMemo->setPlainText(QStringLiteral("Bitte überweisen Sie den Betrag."));
    dlg.EGuthMemo->setPlainText(QStringLiteral("Wir erstatten den Betrag."));
    dlg.BEinlMemo->setPlainText(QStringLiteral("anbei die Nebenkostenabrechnung"));
    const AbrOptionen_Typ o = dlg.mAbrOptionen();
    EXPECT_EQ(o.EEinlMemo, (QStringList{"anbei die Hausgeldabrechnung", "für 2023"}));
    EXPECT_EQ(o.ENachzMemo, QStringList{"Bitte überweisen Sie den Betrag."});
    EXPECT_EQ(o.EGuthMemo, QStringList{"Wir erstatten den Betrag."});
    EXPECT_EQ(o.BEinlMemo, QStringList{"anbei die Nebenkostenabrechnung"});
    EXPECT_EQ(dlg.mAuswDaten().EEinlMemo, o.EEinlMemo);
}

} // namespace abrdlgtest

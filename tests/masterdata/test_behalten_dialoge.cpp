// A save of a master-data dialog that the database refuses once (a rule raising an exception, a row
// another connection holds, a commit refused): the box names the cause in German, every field still
// shows what was typed, and the next save stores it (seen over a second connection).

#include "MDEnv.h"
#include "core/mDM_2.h"
#include "masterdata/mBANKED.h"
#include "masterdata/mBANKORT.h"
#include "masterdata/mBANKORTE.h"
#include "masterdata/mHSTAMM.h"
#include "masterdata/mVERWALT.h"
#include "masterdata/mverwlist.h"
#include "platform/ui/DBGrid.h"

#include <QLineEdit>
#include <QToolButton>

using mdtest::MDTest;

namespace {

enum class TWeise { Regel, Gehalten, Commit };

class Behalten;

struct Fall {
    const char* name;
    const char* tabelle; // the table the rule refuses to write; null: no such case
    const char* op;      // insert or update
    const char* halten;  // what another connection runs to hold the row; null: no such case
    QString leitsatz;    // the box begins so
    QString gespeichert; // select of the stored values
    const char* erwartet;
    std::function<void(Behalten&)> vorbereiten;
    std::function<void(Behalten&)> lauf;
    bool bCommit = false; // also a refused commit
};

class Behalten : public MDTest, public ::testing::WithParamInterface<int> {
public:
    static const std::vector<Fall>& Faelle();

protected:
    void SetUp() override {
        MDTest::SetUp();
        Haus997();
    }

public:
    // The refusal takes effect once, at the first write (or commit) after Scharf().
    void Einrichten(const Fall& f, TWeise w) {
        weise = w;
        auto& d = env->data();
        d.exec(QStringLiteral("create generator G_SCHARF"));
        d.exec(QStringLiteral("create generator G_EINMAL"));
        d.exec(QStringLiteral("create exception E_EINMAL 'Einmal gesperrt'"));
        const QString einmal = QStringLiteral(
            "as begin if (gen_id(G_SCHARF, 0) = 1) then if (gen_id(G_EINMAL, 1) = 1) then exception "
            "E_EINMAL; end");
        if (w == TWeise::Regel)
            d.exec(QStringLiteral("create trigger T_EINMAL for %1 before %2 %3")
                       .arg(QString::fromLatin1(f.tabelle), QString::fromLatin1(f.op), einmal));
        if (w == TWeise::Commit)
            d.exec(QStringLiteral("create trigger T_EINMAL on transaction commit %1").arg(einmal));
        // Rules take effect for new connections.
        env->Disconnect();
        env->Connect();
        Vars->StatusLoad();
        if (w == TWeise::Gehalten) {
            anderer = env->data().connectAgain();
            anderer.db->ExecuteImmediate(QString::fromLatin1(f.halten), anderer.tr.get());
        }
    }
    void Scharf() { env->data().scalar(QStringLiteral("select gen_id(G_SCHARF, 1) from rdb$database")); }

    // The save refused once: one box naming the cause, every field as typed; then the refusal is lifted
    // and the same save is clicked again.
    void ZweimalSpeichern(QWidget& d, const char* knopf, const QList<std::pair<const char*, QString>>& felder,
                          const std::function<void()>& auchPruefen = {}) {
        Verweigert(d, knopf, felder, auchPruefen);
        const qsizetype vorher = boxen.count();
        Klick(d, knopf);
        EXPECT_EQ(Ablehnungen(vorher), 0) << boxen.texts().join('\n').toStdString();
    }
    // The refusal alone: the box and the fields; then the refusal is lifted.
    void Verweigert(QWidget& d, const char* knopf, const QList<std::pair<const char*, QString>>& felder,
                    const std::function<void()>& auchPruefen = {}) {
        const qsizetype vorher = boxen.count();
        Scharf();
        Klick(d, knopf);
        ASSERT_EQ(Ablehnungen(vorher), 1) << boxen.texts().join('\n').toStdString();
        for (const QString& text : boxen.texts().mid(vorher))
            if (text.startsWith(leitsatz))
                EXPECT_TRUE(text.contains(weise == TWeise::Gehalten ? QStringLiteral("Ein anderer Benutzer")
                                                                    : QStringLiteral("Einmal gesperrt")))
                    << text.toStdString();
        EXPECT_TRUE(d.isVisible());
        for (const auto& [name, wert] : felder)
            if (auto* e = K<QLineEdit>(d, name)) EXPECT_EQ(e->text(), wert) << name;
        if (auchPruefen) auchPruefen();
        if (anderer.tr) anderer.tr->Rollback();
    }
    // The boxes of a refusal since the box number `ab`.
    int Ablehnungen(qsizetype ab) const {
        int n = 0;
        for (const QString& text : boxen.texts().mid(ab))
            n += text.startsWith(leitsatz) ? 1 : 0;
        return n;
    }
    static TDBTableModel* Gitter(QWidget& d, const char* name) {
        auto* g = K<TDBGrid>(d, name);
        return g ? g->Model() : nullptr;
    }
    using MDTest::Bearbeiten;
    using MDTest::boxen;
    using MDTest::env;
    using MDTest::Haus;
    using MDTest::K;
    using MDTest::Klick;
    using MDTest::Tippen;
    using MDTest::Verlassen;
    using MDTest::Vermieter;
    using MDTest::WennOffen;
    using MDTest::Wert;

    TWeise weise = TWeise::Regel;
    QString leitsatz;
    testsupport::TestDatabase::Conn anderer;
};

// The balance accounts, at the direct-debit bank of house 997.
bool Hausbank(Behalten& t) {
    TIBDataSet& b = DM_2->BankIBDataSet;
    b.Close();
    b.Open();
    return b.Locate(QStringLiteral("NR"),
                    t.Wert(QStringLiteral("select levbanknr from objekte where onr = 997")));
}

// The person-count list of tenant 100100, its entry dialog opened by `knopf`.
void Personenzahl(Behalten& t, const char* knopf) {
    t.Bearbeiten(100100, [&](QDialog& d) {
        t.WennOffen([&](QDialog& liste) {
            t.WennOffen([&](QDialog& eintrag) {
                t.Tippen(eintrag, "DBEditANZ", QStringLiteral("2,5"));
                t.Verlassen(eintrag, "DBEditANZ");
                t.Tippen(eintrag, "DBDateEditAB", QStringLiteral("01.03.2025"));
                t.ZweimalSpeichern(
                    eintrag, "OKBtn",
                    {{"DBEditANZ", QStringLiteral("2,5")}, {"DBDateEditAB", QStringLiteral("01.03.2025")}});
                EXPECT_FALSE(eintrag.isVisible());
            });
            t.Klick(liste, knopf);
            t.Klick(liste, "ZurueckBtn");
        });
        t.Klick(d, "PersZahlBtn");
        t.Klick(d, "OKCloseBtn");
        EXPECT_FALSE(d.isVisible());
    });
}

const std::vector<Fall>& Behalten::Faelle() {
    const QString bankNr = QStringLiteral("(select levbanknr from objekte where onr = 997)");
    static const std::vector<Fall> f = {
        {"Bestandskonto",
         "BANKEN",
         "update",
         "update banken set kurzbez = kurzbez where nr = (select levbanknr from objekte where onr = 997)",
         QStringLiteral("Das Bestandskonto konnte nicht gespeichert werden:\r\n\r\n"),
         QStringLiteral("select kurzbez || '|' || inhaber || '|' || (select count(*) from konten where "
                        "banknr = b.nr and kbez starting with 'Bank (Giro Neu,') from banken b where nr = ") +
             bankNr,
         "Giro Neu|Jana Birke|1",
         {},
         [](Behalten& t) {
             TBankEdDlg d;
             ASSERT_TRUE(Hausbank(t));
             t.WennOffen([&](QDialog& dlg) {
                 t.Tippen(dlg, "DBEditKURZBEZ", QStringLiteral("Giro Neu"));
                 t.Tippen(dlg, "DBEditINHABER", QStringLiteral("Jana Birke"));
                 t.ZweimalSpeichern(dlg, "OKBtn",
                                    {{"DBEditKURZBEZ", QStringLiteral("Giro Neu")},
                                     {"DBEditINHABER", QStringLiteral("Jana Birke")}});
                 EXPECT_FALSE(dlg.isVisible());
             });
             EXPECT_TRUE(d.Bearbeiten());
         },
         true},
        // Closed by the window's button after the refusal: the question saves what was typed.
        {"BestandskontoSchliessen",
         "BANKEN",
         "update",
         nullptr,
         QStringLiteral("Das Bestandskonto konnte nicht gespeichert werden:\r\n\r\n"),
         QStringLiteral(
             "select kurzbez from banken where nr = (select levbanknr from objekte where onr = 997)"),
         "Giro Neu",
         {},
         [](Behalten& t) {
             TBankEdDlg d;
             ASSERT_TRUE(Hausbank(t));
             t.WennOffen([&](QDialog& dlg) {
                 t.Tippen(dlg, "DBEditKURZBEZ", QStringLiteral("Giro Neu"));
                 t.Verweigert(dlg, "OKBtn", {{"DBEditKURZBEZ", QStringLiteral("Giro Neu")}});
                 t.boxen.answer({mrYes});
                 dlg.close();
                 EXPECT_EQ(t.boxen.last().Text, "Änderungen speichern?");
                 EXPECT_FALSE(dlg.isVisible());
             });
             EXPECT_TRUE(d.Bearbeiten());
         }},
        {"NeueKasse",
         "BANKEN",
         "insert",
         nullptr,
         QStringLiteral("Das Bestandskonto konnte nicht gespeichert werden:\r\n\r\n"),
         QStringLiteral("select bezeichnung || '|' || inhaber from banken where kurzbez = 'Handkasse'"),
         "Kasse Büro|Jana Birke",
         {},
         [](Behalten& t) {
             TBankEdDlg d;
             DM_2->BankIBDataSet.Close();
             DM_2->BankIBDataSet.Open();
             t.WennOffen([&](QDialog& dlg) {
                 t.Tippen(dlg, "DBEditKURZBEZ", QStringLiteral("Handkasse"));
                 t.Tippen(dlg, "DBEditBEZEICHNUNG", QStringLiteral("Kasse Büro"));
                 t.Tippen(dlg, "DBEditINHABER", QStringLiteral("Jana Birke"));
                 t.ZweimalSpeichern(dlg, "OKBtn",
                                    {{"DBEditKURZBEZ", QStringLiteral("Handkasse")},
                                     {"DBEditBEZEICHNUNG", QStringLiteral("Kasse Büro")},
                                     {"DBEditINHABER", QStringLiteral("Jana Birke")}});
                 EXPECT_FALSE(dlg.isVisible());
             });
             int nr = 0, art = 1;
             EXPECT_TRUE(d.Neu(nr, art));
         },
         true},
        {"Vermieter", "VERWALTER", "update", "update verwalter set verwname = verwname where nr = 500",
         QStringLiteral("Die Daten des Vermieters konnten nicht gespeichert werden:\r\n\r\n"),
         QStringLiteral("select verwname || '|' || verwort || '|' || verwtel from verwalter where nr = 500"),
         "Otto Neu|12345 Neustadt|0301234", [](Behalten& t) { t.Vermieter500(); },
         [](Behalten& t) {
             ASSERT_NO_FATAL_FAILURE(t.Vermieter500Bearbeiten());
             TVerwDatenDlg d;
             t.WennOffen([&](QDialog& dlg) {
                 t.Tippen(dlg, "DBEditVERWNAME", QStringLiteral("Otto Neu"));
                 t.Tippen(dlg, "DBEditVERWORT", QStringLiteral("12345 Neustadt"));
                 t.Tippen(dlg, "DBEditVERWTEL", QStringLiteral("0301234"));
                 t.ZweimalSpeichern(dlg, "OKBtn",
                                    {{"DBEditVERWNAME", QStringLiteral("Otto Neu")},
                                     {"DBEditVERWORT", QStringLiteral("12345 Neustadt")},
                                     {"DBEditVERWTEL", QStringLiteral("0301234")}});
                 EXPECT_FALSE(dlg.isVisible());
             });
             d.exec();
         },
         true},
        {"NeuerVermieter",
         "VERWALTER",
         "insert",
         nullptr,
         QStringLiteral("Die Daten des Vermieters konnten nicht gespeichert werden:\r\n\r\n"),
         QStringLiteral("select verwname || '|' || verwstr from verwalter where verwname = 'Ida Neu'"),
         "Ida Neu|Weg 7",
         {},
         [](Behalten& t) {
             t.Vermieter();
             TVerwListDlg l;
             l.liVerwNr = Vars->iAktVerw;
             t.boxen.answer({mrYes});
             t.WennOffen([&](QDialog&) {
                 t.WennOffen([&](QDialog& dlg) {
                     t.Tippen(dlg, "DBEditVERWNAME", QStringLiteral("Ida Neu"));
                     t.Tippen(dlg, "DBEditVERWSTR", QStringLiteral("Weg 7"));
                     t.ZweimalSpeichern(dlg, "OKBtn",
                                        {{"DBEditVERWNAME", QStringLiteral("Ida Neu")},
                                         {"DBEditVERWSTR", QStringLiteral("Weg 7")}});
                     EXPECT_FALSE(dlg.isVisible());
                 });
                 l.dxBarButtonNeu->click();
             });
             l.exec();
         },
         true},
        {"NeuePersonenzahl",
         "PERSONEN",
         "insert",
         nullptr,
         QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\r"),
         QStringLiteral("select anz from personen where onr = 997 and knr = 100100 and ab = '2025-03-01'"),
         "2.5",
         {},
         [](Behalten& t) { Personenzahl(t, "NeuBtn"); }},
        {"Personenzahl", "PERSONEN", "update",
         "update personen set anz = anz where onr = 997 and knr = 100100",
         QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\r"),
         QStringLiteral("select list(cast(anz as decimal(9, 2)) || '@' || ab) from personen where onr = 997 "
                        "and knr = 100100"),
         "2.50@2025-03-01",
         [](Behalten& t) {
             ASSERT_EQ(
                 t.Wert(QStringLiteral("select count(*) from personen where onr = 997 and knr = 100100"))
                     .toInt(),
                 1);
         },
         [](Behalten& t) { Personenzahl(t, "BearbeitenBtn"); }},
        // The entry is posted by its dialog; the list commits it when it closes.
        {"NeueKasseImVerzeichnis",
         "BANKORT",
         "insert",
         nullptr,
         QStringLiteral("Der Eintrag konnte nicht gespeichert werden:\r\n\r\n"),
         QStringLiteral("select count(*) from bankort where bank = 'Kasse Büro' and art = 1"),
         "1",
         {},
         [](Behalten& t) {
             TBankOrtDlg l;
             BankOrtEDlg->iArt = 1;
             const bool bCommit = t.weise == TWeise::Commit;
             t.WennOffen([&](QDialog&) {
                 t.WennOffen([&](QDialog& d) {
                     t.Tippen(d, "DBEditBank", QStringLiteral("Kasse Büro"));
                     if (bCommit)
                         t.Klick(d, "OKBtn");
                     else
                         t.ZweimalSpeichern(d, "OKBtn", {{"DBEditBank", QStringLiteral("Kasse Büro")}});
                     EXPECT_FALSE(d.isVisible());
                 });
                 l.dxBarButtonNeu->click();
                 if (bCommit) {
                     t.leitsatz = QStringLiteral("Die Einträge konnten nicht gespeichert werden:\r\n\r\n");
                     t.ZweimalSpeichern(l, "CancelBtn", {}, [&] {
                         EXPECT_GE(l.cxGridBankOrt->Model()->FindRow(QStringLiteral("BANK"),
                                                                     QStringLiteral("Kasse Büro")),
                                   0);
                     });
                 } else
                     t.Klick(l, "CancelBtn");
                 EXPECT_FALSE(l.isVisible());
             });
             l.exec();
         },
         true},
        {"BankImVerzeichnis",
         "BANKORT",
         "update",
         "update bankort set bank = bank where bank = 'Postbank Berlin'",
         QStringLiteral("Der Eintrag konnte nicht gespeichert werden:\r\n\r\n"),
         QStringLiteral("select count(*) from bankort where bank = 'Postbank Berlin-Mitte'"),
         "1",
         {},
         [](Behalten& t) {
             TBankOrtDlg l;
             BankOrtEDlg->iArt = 0;
             t.WennOffen([&](QDialog&) {
                 ASSERT_TRUE(
                     l.cxGridBankOrt->Locate(QStringLiteral("BANK"), QStringLiteral("Postbank Berlin")));
                 t.WennOffen([&](QDialog& d) {
                     t.Tippen(d, "DBEditBank", QStringLiteral("Postbank Berlin-Mitte"));
                     t.ZweimalSpeichern(d, "OKBtn",
                                        {{"DBEditBank", QStringLiteral("Postbank Berlin-Mitte")}});
                     EXPECT_FALSE(d.isVisible());
                 });
                 l.dxBarButtonBearbeiten->click();
                 t.Klick(l, "CancelBtn");
             });
             l.exec();
         }},
        // The wage and direct costs are written by the tenant save into the share row.
        {"Lohnkosten",
         "ANTEILE",
         "update",
         nullptr,
         QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\r"),
         QStringLiteral(
             "select s31 || '|' || lkbez || '|' || s10 from anteile where onr = 997 and knr = 100100"),
         "123.4500|Hausmeister;Lohnkosten2;Lohnkosten3;Lohnkosten4;Lohnkosten5|45.0000",
         {},
         [](Behalten& t) {
             QString brutto;
             t.Bearbeiten(100100, [&](QDialog& d) {
                 t.WennOffen([&](QDialog& l) {
                     TDBTableModel* m = Behalten::Gitter(l, "cxGrid1");
                     ASSERT_NE(m, nullptr);
                     ASSERT_GE(m->rowCount(), 1);
                     ASSERT_TRUE(m->setData(m->index(0, 0), QStringLiteral("Hausmeister"), Qt::EditRole));
                     ASSERT_TRUE(m->setData(m->index(0, 1), QStringLiteral("123,45"), Qt::EditRole));
                     brutto = m->data(m->index(0, 1), Qt::DisplayRole).toString();
                     t.Klick(l, "ZurueckBtn");
                 });
                 t.Klick(d, "dxBarLargeButton1");
                 // The direct costs of account 40027, in the first row.
                 TDBTableModel* dk = Behalten::Gitter(d, "cxGridDirKosten");
                 ASSERT_NE(dk, nullptr);
                 int bruttoSpalte = -1;
                 for (int c = 0; c < dk->columnCount(); ++c)
                     if (dk->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == "Brutto")
                         bruttoSpalte = c;
                 ASSERT_GE(bruttoSpalte, 0);
                 ASSERT_TRUE(dk->setData(dk->index(0, bruttoSpalte), QStringLiteral("45,00"), Qt::EditRole));
                 const QString direkt = dk->data(dk->index(0, bruttoSpalte), Qt::DisplayRole).toString();
                 t.ZweimalSpeichern(d, "OKCloseBtn", {}, [&] {
                     EXPECT_EQ(dk->data(dk->index(0, bruttoSpalte), Qt::DisplayRole).toString(), direkt);
                     t.WennOffen([&](QDialog& l) {
                         TDBTableModel* m = Behalten::Gitter(l, "cxGrid1");
                         ASSERT_NE(m, nullptr);
                         ASSERT_GE(m->rowCount(), 1);
                         EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toString(), "Hausmeister");
                         EXPECT_EQ(m->data(m->index(0, 1), Qt::DisplayRole).toString(), brutto);
                         t.Klick(l, "ZurueckBtn");
                     });
                     t.Klick(d, "dxBarLargeButton1");
                 });
                 EXPECT_FALSE(d.isVisible());
             });
         },
         true},
        {"Mieter",
         nullptr,
         "update",
         nullptr,
         QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\r"),
         QStringLiteral("select b.z3 || '|' || a.s3 || '|' || z.zende || '|' || coalesce(r.bname, '') from "
                        "bewohner b join anteile a on a.onr = b.onr and a.knr = b.knr join zaehlerstand z on "
                        "z.onr = b.onr and z.knr = b.knr and z.id_zaehler = 11 join bewadr r on r.bewnr = "
                        "b.bewnr where b.onr = 997 and b.knr = 100200"),
         "1500.00|60.5000|240.2500|Zweitname",
         {},
         [](Behalten& t) {
             t.Bearbeiten(100200, [&](QDialog& d) {
                 t.Tippen(d, "DBEditBNAME", QStringLiteral("Zweitname"));
                 for (const auto& [feld, wert] : {std::pair{"DBEditZ3", "1500"}, {"DBEditS3", "60,5"}}) {
                     t.Tippen(d, feld, QString::fromLatin1(wert));
                     t.Verlassen(d, feld);
                 }
                 TDBTableModel* m = Behalten::Gitter(d, "cxGridZaehler");
                 ASSERT_NE(m, nullptr);
                 const int zeile = m->FindRow(QStringLiteral("ID_ZAEHLER"), 11);
                 ASSERT_GE(zeile, 0);
                 ASSERT_TRUE(m->setData(m->index(zeile, 2), QStringLiteral("240,25"), Qt::EditRole));
                 t.ZweimalSpeichern(
                     d, "OKCloseBtn",
                     {{"DBEditBNAME", QStringLiteral("Zweitname")},
                      {"DBEditZ3", QStringLiteral("1.500,00")},
                      {"DBEditS3", QStringLiteral("60,50")}},
                     [&] { EXPECT_EQ(m->data(m->index(zeile, 2), Qt::DisplayRole).toString(), "240,250"); });
                 EXPECT_FALSE(d.isVisible());
             });
         },
         true},
        // The accounts of a tenant change are renumbered by its save.
        {"Mieterwechsel", "KONTEN", "update", nullptr,
         QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\r"),
         QStringLiteral("select (select kbez from konten where onr = 997 and knr = 100101) || '|' || (select "
                        "kbez from konten where onr = 997 and knr = 100100) || '|' || (select count(*) from "
                        "konten where onr = 997 and knr = 100099) from rdb$database"),
         "Thomas und Anna Becker EG links|Nina Neu EG links|0",
         [](Behalten& t) {
             t.env->data().exec(
                 QStringLiteral("update bewohner set vende = '2025-06-30' where onr = 997 and knr = 100100"));
         },
         [](Behalten& t) {
             t.boxen.answer({mrOk});
             t.Bearbeiten(100100, [&](QDialog& d) {
                 t.Klick(d, "MieterNeuBtn");
                 ASSERT_EQ(Vars->iAktKNR, 100099);
                 t.Tippen(d, "DBEditBVNAME", QStringLiteral("Nina Neu"));
                 t.Tippen(d, "DBEditBBRIEFANREDE_BK", QStringLiteral("Sehr geehrte Frau Neu,"));
                 t.ZweimalSpeichern(d, "OKCloseBtn",
                                    {{"DBEditBVNAME", QStringLiteral("Nina Neu")},
                                     {"DBEditBBRIEFANREDE_BK", QStringLiteral("Sehr geehrte Frau Neu,")},
                                     {"DBEditVBEGINN", QStringLiteral("01.07.2025")}},
                                    [] { EXPECT_EQ(Vars->iAktKNR, 100099); });
                 EXPECT_FALSE(d.isVisible());
             });
         },
         true},
        // A new house without a bank, saved after the question.
        {"NeuesHaus",
         "OBJEKTE",
         "update",
         nullptr,
         QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\n\r\n"),
         QStringLiteral(
             "select ostrasse || '|' || oplzort || '|' || (select count(*) from objekte) || '|' || "
             "(select count(*) from objbanken b where b.onr = o.onr) from objekte o where obez = "
             "'Neubau'"),
         "Birkenweg 3|12345 Neustadt|2|1",
         {},
         [](Behalten& t) {
             THStammDlg dlg;
             int nr = 0;
             ASSERT_TRUE(dlg.mNeu(nr));
             t.WennOffen([&](QDialog& d) {
                 t.Tippen(d, "DBEditOBEZ", QStringLiteral("Neubau"));
                 t.Tippen(d, "DBEditOSTRASSE", QStringLiteral("Birkenweg 3"));
                 t.Tippen(d, "DBEditOPLZORT", QStringLiteral("12345 Neustadt"));
                 // A new house starts without a landlord: the sample house's is chosen for it.
                 Main_DM->ObjekteIBDataset.FieldByName(QStringLiteral("VERWNR"))
                     .SetAsInteger(
                         t.Wert(QStringLiteral("select verwnr from objekte where onr = 997")).toInt());
                 t.boxen.answer({mrYes, mrOk, mrYes});
                 t.ZweimalSpeichern(d, "OKCloseBtn",
                                    {{"DBEditOBEZ", QStringLiteral("Neubau")},
                                     {"DBEditOSTRASSE", QStringLiteral("Birkenweg 3")},
                                     {"DBEditOPLZORT", QStringLiteral("12345 Neustadt")}});
                 EXPECT_FALSE(d.isVisible());
             });
             dlg.exec();
         },
         true},
        {"Haus",
         "OBJEKTE",
         "update",
         "update objekte set bkbis = bkbis where onr = 997",
         QStringLiteral("Die Daten konnten nicht gespeichert werden.\r\n\r\n"),
         QStringLiteral(
             "select o.bkvon || '|' || o.bkbis || '|' || k.kwbruttoalt from objekte o join konten k "
             "on k.onr = o.onr and k.knr = 40001 where o.onr = 997"),
         "2025-02-01|2026-01-31|777.00",
         {},
         [](Behalten& t) {
             t.Haus([&](THStammDlg& d) {
                 TDBTableModel* m = d.cxGrid1->Model();
                 const int r = m->FindRow(QStringLiteral("KNR"), 40001);
                 ASSERT_GE(r, 0);
                 ASSERT_TRUE(m->setData(m->index(r, 1), QStringLiteral("777,00"), Qt::EditRole));
                 const QString zelle = m->data(m->index(r, 1), Qt::DisplayRole).toString();
                 t.Tippen(d, "DBEditBKVON", QStringLiteral("01.02.2025"));
                 t.Tippen(d, "DBEditBKBIS", QStringLiteral("31.01.2026"));
                 t.ZweimalSpeichern(
                     d, "OKCloseBtn",
                     {{"DBEditBKVON", QStringLiteral("01.02.2025")},
                      {"DBEditBKBIS", QStringLiteral("31.01.2026")}},
                     [&] { EXPECT_EQ(m->data(m->index(r, 1), Qt::DisplayRole).toString(), zelle); });
                 EXPECT_FALSE(d.isVisible());
             });
         },
         true},
    };
    return f;
}

TEST_P(Behalten, ARefusedSaveKeepsEveryFieldAndTheNextSaveStoresIt) {
    const Fall& f = Faelle()[GetParam()];
    std::vector<TWeise> weisen;
    if (f.tabelle) weisen.push_back(TWeise::Regel);
    if (f.halten) weisen.push_back(TWeise::Gehalten);
    if (f.bCommit) weisen.push_back(TWeise::Commit);
    bool erster = true;
    for (TWeise w : weisen) {
        SCOPED_TRACE(w == TWeise::Regel ? "Regel" : w == TWeise::Gehalten ? "gehalten" : "Commit");
        if (!erster) {
            TearDown();
            SetUp();
        }
        erster = false;
        boxen.clear();
        boxen.answer({});
        leitsatz = f.leitsatz;
        if (f.vorbereiten) f.vorbereiten(*this);
        Einrichten(f, w);
        f.lauf(*this);
        if (anderer.tr) anderer.tr->Rollback();
        anderer.tr.reset();
        anderer.db.reset();
        EXPECT_EQ(Wert(f.gespeichert).toString().toStdString(), f.erwartet);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialoge, Behalten, ::testing::Range(0, static_cast<int>(Behalten::Faelle().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(Behalten::Faelle()[i.param].name);
                         });

} // namespace

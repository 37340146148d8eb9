// Schema upkeep: brings the database of an older build to the current structure. Every step probes
// the catalogue first and changes only what it finds in the older state. Before the first change of
// the structure the database file is copied (a workstation has the server make a backup); every
// statement runs in a transaction of its own that is committed before the next one starts, so an
// interrupted run is continued by the next start. A failing step does not stop the steps that do not
// depend on it; a damaged database is reported once, with the way back to the copy.

#include "core/mBackup.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mSchemaUpkeep.h"
#include "core/uBLZDatei.h"
#include "core/uDBFehler.h"
#include "platform/db/SqlScript.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <ibase.h>
#include <unistd.h>

namespace {

// Every text column the upkeep creates.
const QString kWin1252 = QStringLiteral(" CHARACTER SET WIN1252 COLLATE WIN1252");

struct TNeueSpalte {
    const char* Tabelle;
    const char* Spalte;
    const char* Typ;
    const char* Folge; // statement run right after the column was added, or nullptr
};

struct TBreite {
    const char* Tabelle;
    const char* Spalte;
    int iMin;
    const char* Sql;
};

const TBreite kBreiten[] = {
    {"BANKEN", "BEZEICHNUNG", 50, "ALTER TABLE BANKEN ALTER Bezeichnung TYPE varchar(50)"},
    {"VERWALTER", "VERWNAME", 70, "ALTER TABLE VERWALTER ALTER VERWNAME TYPE varchar(70)"},
    {"NKMASTER", "VERW_NAME", 75, "ALTER TABLE NKMASTER ALTER VERW_NAME TYPE varchar(75)"},
    {"NKGUTNA", "KNRSTR", 20, "ALTER TABLE NKGUTNA ALTER KNRSTR TYPE varchar(20)"},
};

const TNeueSpalte kSpalten1[] = {
    {"OBJEKTE", "OFLAECHE", "NUMERIC(15, 2)", nullptr},
    {"OBJEKTE", "INKLGEW", "SMALLINT DEFAULT 0", nullptr},
    {"OBJEKTE", "ABRCBWERTE", "VARCHAR(10)", "UPDATE OBJEKTE SET ABRCBWERTE = '0;1;0;1' WHERE ONR <> -1"},
    {"BEWADR", "MIETERNR", "VARCHAR(3)", nullptr},
    {"BEWADR", "BBRIEFANREDE_BK", "VARCHAR(255)", nullptr},
    {"BEWADR", "RECHNRSTR", "VARCHAR(20)", nullptr},
    {"BEWOHNER", "BMAW", "SMALLINT", nullptr},
    {"BEWOHNER", "FLIESSTEXT", "BLOB SUB_TYPE 1", nullptr},
    {"BEWOHNER", "NOTIZ", "BLOB SUB_TYPE 1", nullptr},
};

const TNeueSpalte kSpalten2[] = {
    {"BEWADR", "ABRMIETERNR", "VARCHAR(20)", "UPDATE BEWADR SET ABRMIETERNR = MIETERNR"},
    {"NKMASTER", "ABRMNR", "VARCHAR(20)", nullptr},
    {"ANTEILE", "LKBEZ", "VARCHAR(500)",
     "UPDATE ANTEILE SET LKBEZ = 'Direkte Lohnkosten1;Direkte Lohnkosten2;Direkte Lohnkosten3;Direkte "
     "Lohnkosten4;Direkte Lohnkosten5' WHERE ONR > 0"},
    {"ONLBBLZ", "PLZ", "VARCHAR(5)", nullptr},
    {"ONLBBLZ", "ORT", "VARCHAR(35)", nullptr},
    {"ONLBBLZ", "MERKMAL", "SMALLINT", nullptr},
    {"OBJEKTE", "IN_ANLAGE", "INTEGER", nullptr},
};

const TNeueSpalte kSpaltenIMieter[] = {
    {"IMIETER", "DIREKTEKOSTENTEXT", "VARCHAR(50)", nullptr},
    {"IMIETER", "DIREKTEKOSTEN", "NUMERIC(15, 2)", nullptr},
    {"IMIETER", "DIREKTEKOSTENTEXT2", "VARCHAR(50)", nullptr},
    {"IMIETER", "DIREKTEKOSTEN2", "NUMERIC(15, 2)", nullptr},
    {"IMIETER", "DIREKTEKOSTENTEXT3", "VARCHAR(50)", nullptr},
    {"IMIETER", "DIREKTEKOSTEN3", "NUMERIC(15, 2)", nullptr},
    {"IMIETER", "DIREKTEKOSTENTEXT4", "VARCHAR(50)", nullptr},
    {"IMIETER", "DIREKTEKOSTEN4", "NUMERIC(15, 2)", nullptr},
    {"IMIETER", "DIREKTEKOSTENTEXT5", "VARCHAR(50)", nullptr},
    {"IMIETER", "DIREKTEKOSTEN5", "NUMERIC(15, 2)", nullptr},
    {"IMIETER", "BANKLEITZAHL", "VARCHAR(50)", nullptr},
    {"IMIETER", "BIC", "VARCHAR(50)", nullptr},
    {"IMIETER", "KONTONUMMER", "VARCHAR(50)", nullptr},
    {"IMIETER", "IBAN", "VARCHAR(50)", nullptr},
    {"IMIETER", "NAMEBANK", "VARCHAR(50)", nullptr},
    {"IMIETER", "KONTOINHABER", "VARCHAR(60)", nullptr},
    {"IMIETER", "TELEFON", "VARCHAR(50)", nullptr},
    {"IMIETER", "FAX", "VARCHAR(50)", nullptr},
    {"IMIETER", "MOBIL", "VARCHAR(50)", nullptr},
    {"IMIETER", "EMAIL", "VARCHAR(50)", nullptr},
    {"IMIETER", "MIETESOLL", "NUMERIC(15, 2)", nullptr},
    {"IMIETER", "GARAGENMIETESOLL", "NUMERIC(15, 2)", nullptr},
    {"IMIETER", "VZBKSOLL", "NUMERIC(15, 2)", nullptr},
    {"IMIETER", "VZHKSOLL", "NUMERIC(15, 2)", nullptr},
};

// Data fixes of the allocation keys; their conditions make them harmless when already applied.
const char* const kSchluesselKorrekturen[] = {
    "UPDATE BUSCHLU SET BEZ = 'x Tage', EINHEIT = 'xT', ART = 2 WHERE NR = 30 AND EINHEIT IS NULL",
    "UPDATE BUSCHLU SET BEZ = 'FREI', EINHEIT = '' WHERE NR = 31 AND ART = 3 AND (BEZ IS DISTINCT FROM "
    "'FREI' OR EINHEIT IS DISTINCT FROM '')",
    "UPDATE BUSCHLU SET BEZ = 'Verwalterabr.', EINHEIT = 'VA', ART = 1 WHERE NR = 47 AND EINHEIT IS NULL",
    "UPDATE BUSCHLU SET ART = 2 WHERE NR = 8 AND ART = 1",
    "UPDATE BUSCHLU SET ART = 2 WHERE BEZ = 'Punkte' AND ART <> 2",
    "UPDATE KONTEN SET KUSCHLNR1 = 47 WHERE ONR > 0 AND KUSCHLNR1 = 31",
};

// Data fixes that run once: those of version n when the settings row's VERSION is below n. A user may
// later name a key "Personenzahl" or change a share of key 47; a second run would undo that.
struct TDatenKorrektur {
    int iVersion;
    const char* Sql;
};
const TDatenKorrektur kDatenKorrekturen[] = {
    {1, "UPDATE BUSCHLU SET BEZ = 'Personentage' WHERE BEZ = 'Personenzahl'"},
    {1, "UPDATE ANTEILE SET S47 = 1 WHERE ONR > 0 AND LEFT(KNR, 1) = 1 AND S47 IS DISTINCT FROM 1"},
};

// The staging tables are created as the shipped schema defines them (db/tarvion/60_sonstige.sql,
// compiled in as a resource); their keys are added by a statement of their own.
struct TStagingTabelle {
    const char* Tabelle;
    const char* Schluessel;
};
const TStagingTabelle kIObjekte{"IOBJEKTE", "ALTER TABLE IOBJEKTE ADD CONSTRAINT PK_ONR PRIMARY KEY (ONR)"};
const TStagingTabelle kIMieter{"IMIETER", "ALTER TABLE IMIETER ADD CONSTRAINT PK_MNR PRIMARY KEY (ONR, MNR)"};
const TStagingTabelle kITermine{"ITERMINE", "ALTER TABLE ITERMINE ADD CONSTRAINT PK_TNR PRIMARY KEY (TNR)"};
// Not a staging table: the rows that keep two PCs from making the statement of one house at once.
const TStagingTabelle kAbrLauf{"ABRLAUF", "ALTER TABLE ABRLAUF ADD CONSTRAINT PK_ABRLAUF PRIMARY KEY (ONR)"};
// Not a staging table: the costs the last statement run of a house charged to nobody.
const TStagingTabelle kNichtVerteilt{
    "NKNICHTVERTEILT",
    "ALTER TABLE NKNICHTVERTEILT ADD CONSTRAINT PK_NKNICHTVERTEILT PRIMARY KEY (ONR, KNR, NR)"};

const char* const kSchemaDateiTabellen = ":/schema/60_sonstige.sql";
const char* const kSchemaDateiKollation = ":/schema/01_conventions.sql";
const char* const kSchemaDateiRegeln = ":/schema/70_trigger.sql";
const char* const kSchemaDateiProzeduren = ":/schema/75_prozeduren.sql";
const char* const kSchemaDateiLeserechte = ":/schema/96_leserechte.sql";

// Triggers whose shipped form changed since earlier builds: an older form is replaced by the shipped one.
const char* const kGeaenderteTrigger[] = {"KONTEN_AD",   "OBJEKTE_AI",     "OBJEKTE_AD", "WOHNUNG_BI",
                                          "BEWOHNER_AI", "EIGENTUEMER_AI", "RUECKBKT_BI"};
// Procedures whose shipped form changed since earlier builds (same parameters, another body).
const char* const kGeaenderteProzeduren[] = {"ABR_VZ_BE"};

// The statement of a shipped schema file that begins with sKopf (e.g. "CREATE TABLE IOBJEKTE").
QString mGelieferteAnweisung(const QString& sDatei, const QString& sKopf) {
    QFile f(sDatei);
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Die Schemadatei %1 fehlt im Programm.").arg(sDatei));
    const QString script = QString::fromUtf8(f.readAll());
    const QRegularExpression kopf(
        QStringLiteral("^") +
            QRegularExpression::escape(sKopf).replace(QStringLiteral("\\ "), QStringLiteral("\\s+")) +
            QStringLiteral("\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const TSqlStatement& s : SplitSqlScript(script))
        if (kopf.match(s.Text).hasMatch()) return s.Text;
    throw EDatabaseError(
        QStringLiteral("Die Anweisung \"%1\" fehlt in der Schemadatei %2.").arg(sKopf, sDatei));
}

// CREATE TABLE of a staging table without its key clause, text columns with WIN1252.
QString mCreateTable(const QString& sTabelle) {
    QString sql = mGelieferteAnweisung(QString::fromLatin1(kSchemaDateiTabellen),
                                       QStringLiteral("CREATE TABLE ") + sTabelle);
    static const QRegularExpression schluessel(
        QStringLiteral(",\\s*CONSTRAINT\\s+\\w+\\s+PRIMARY\\s+KEY\\s*\\([^)]*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    sql.remove(schluessel);
    static const QRegularExpression varchar(
        QStringLiteral("\\bVARCHAR\\s*\\(\\s*\\d+\\s*\\)(?!\\s+CHARACTER\\s+SET)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    int pos = 0;
    for (auto it = varchar.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        out += sql.mid(pos, m.capturedEnd() - pos) + kWin1252;
        pos = m.capturedEnd();
    }
    return out + sql.mid(pos);
}

// Error codes of a damaged database (as opposed to a step that something else blocks).
bool mBeschaedigt(const std::exception& e) {
    const auto* ib = dynamic_cast<const EIBError*>(&e);
    if (!ib) return false;
    for (long c :
         {isc_db_corrupt, isc_bug_check, isc_bad_segstr_id, isc_page_type_err, isc_bad_checksum, isc_badpage,
          isc_badblk, isc_metadata_corrupt, isc_bad_db_format, isc_segstr_eof, isc_no_crypt_plugin})
        if (ib->HasCode(c)) return true;
    return false;
}

struct TSchrittFehler {
    QString sSchritt;
    QString sGrund;
};

// The upkeep on one connection: the catalogue is read through `tr`. The program's own upkeep commits
// every statement in a transaction of its own; with bEigeneTransaktion false (the import's connection)
// the statements run on `tr` and are committed retaining.
class TUpkeep {
public:
    TUpkeep(TIBDatabase& db, TIBTransaction& tr, bool bEigeneTransaktion = true)
        : m_db(db), m_q(&db, &tr), m_eigen(&db), m_tr(bEigeneTransaktion ? m_eigen : tr) {
        m_eigen.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                          QStringLiteral("nowait"), QStringLiteral("write")};
    }
    ~TUpkeep() {
        try {
            m_q.Close();
            if (m_eigen.InTransaction()) m_eigen.Rollback();
        } catch (...) {
            // A destructor has no one to tell; the transaction's own destructor rolls back once more.
        }
    }

    QList<TSchrittFehler> Fehler;
    bool bBeschaedigt = false;
    QString sSchaden; // the step and the engine's text of the damage

    // True when a step of the structure (not a data fix) has something to do.
    bool mStrukturVeraltet() {
        for (const TBreite& b : kBreiten)
            if (mZuSchmal(b)) return true;
        auto fehlt = [&](const TNeueSpalte& sp) {
            return !mFindDataBaseFieldIn(m_q, QString::fromLatin1(sp.Tabelle),
                                         QString::fromLatin1(sp.Spalte));
        };
        if (std::any_of(std::begin(kSpalten1), std::end(kSpalten1), fehlt) ||
            std::any_of(std::begin(kSpalten2), std::end(kSpalten2), fehlt) ||
            std::any_of(std::begin(kSpaltenIMieter), std::end(kSpaltenIMieter), fehlt))
            return true;
        for (const TStagingTabelle* t : {&kIObjekte, &kIMieter, &kITermine, &kAbrLauf, &kNichtVerteilt})
            if (!mFindTableInDataBaseIn(m_q, QString::fromLatin1(t->Tabelle))) return true;
        if (!mFindCollationInDataBaseIn(m_q, QStringLiteral("MIETERLIST"))) return true;
        const QString bew = QStringLiteral("BEWOHNER");
        return mFindDataBaseFieldIn(m_q, bew, QStringLiteral("IM_ERHPROZ1")) ||
               !mFindDataBaseFieldIn(m_q, bew, QStringLiteral("IM_ERHPROZ")) || mErhProzScale() >= -1;
    }

    void mAlleSchritte() {
        // 1. Unit text of the living-area key.
        mSchritt(QStringLiteral("Einheit des Schlüssels Wohnfläche"), {}, {}, [&] {
            if (Vars->CheckSchluesselEinheit())
                mRunCommit(QStringLiteral(
                    "UPDATE BUSCHLU SET EINHEIT = 'm²' WHERE BEZ = 'Wohnfläche' and EINHEIT = 'Einh.'"));
        });
        // 2., 3. Cost types 40000 to 40036 take part in the distribution.
        mSchritt(QStringLiteral("Verteilung der Kostenarten"), {}, {}, [&] {
            mRunCommit(QStringLiteral(
                "UPDATE STAMMKTO SET KVERTEILUNG = 'J' WHERE ONR = 13 AND (KVERTEILUNG IS NULL OR "
                "KVERTEILUNG = 'N') AND KNR >= 40000 AND KNR <= 40036"));
            mRunCommit(QStringLiteral(
                "UPDATE KONTEN SET KVERTEILUNG = 'J' WHERE (KVERTEILUNG IS NULL OR KVERTEILUNG = "
                "'N') AND KNR >= 40000 AND KNR <= 40036"));
        });
        // 4. Wider text columns.
        for (const TBreite& b : kBreiten) {
            const QString t = QString::fromLatin1(b.Tabelle), c = QString::fromLatin1(b.Spalte);
            mSchritt(QStringLiteral("Spalte %1.%2 verbreitern").arg(t, c), t, c, [&] { mBreite(b); });
        }
        // 5. Columns of later builds.
        for (const TNeueSpalte& sp : kSpalten1)
            mNeueSpalte(sp);
        // 6. Two decimals for BEWOHNER.IM_ERHPROZ.
        mSchritt(QStringLiteral("Spalte BEWOHNER.IM_ERHPROZ mit zwei Nachkommastellen"),
                 QStringLiteral("BEWOHNER"), QStringLiteral("IM_ERHPROZ"),
                 [&] { mErhProzZweiNachkommastellen(); });
        // 7. Further columns.
        for (const TNeueSpalte& sp : kSpalten2)
            mNeueSpalte(sp);
        // 8. Allocation keys.
        for (const char* sql : kSchluesselKorrekturen)
            mSchritt(QStringLiteral("Korrektur der Schlüssel: ") + QString::fromUtf8(sql), {}, {},
                     [&] { mRunCommit(QString::fromUtf8(sql)); });
        mSchritt(QStringLiteral("Einmalige Korrekturen der Daten"), QStringLiteral("STATUS"), {},
                 [&] { mDatenKorrekturen(); });
        // 9. to 13. Import staging tables and their later columns (only where the table exists).
        mStagingTabelle(kIObjekte);
        mStagingTabelle(kIMieter);
        if (mFindTableInDataBaseIn(m_q, QStringLiteral("IMIETER")))
            for (const TNeueSpalte& sp : kSpaltenIMieter)
                mNeueSpalte(sp);
        mStagingTabelle(kITermine);
        mStagingTabelle(kAbrLauf);
        mStagingTabelle(kNichtVerteilt);
        // 14. Collation of the resident lists.
        mSchritt(QStringLiteral("Sortierfolge MIETERLIST"), {}, {}, [&] { mKollation(); });
        // 15. Triggers in their shipped form.
        for (const char* t : kGeaenderteTrigger)
            mSchritt(QStringLiteral("Trigger %1").arg(QString::fromLatin1(t)), {}, {}, [&] {
                mGelieferteFassung(kSchemaDateiRegeln, QStringLiteral("TRIGGER"), QString::fromLatin1(t));
            });
        for (const char* p : kGeaenderteProzeduren)
            mSchritt(QStringLiteral("Prozedur %1").arg(QString::fromLatin1(p)), {}, {}, [&] {
                mGelieferteFassung(kSchemaDateiProzeduren, QStringLiteral("PROCEDURE"),
                                   QString::fromLatin1(p));
            });
        // 16. Lookups of the bank-code directory by BIC.
        mSchritt(QStringLiteral("Index IX_ONLBBLZ_BIC"), QStringLiteral("ONLBBLZ"), {}, [&] {
            if (!mIndexVorhanden(QStringLiteral("IX_ONLBBLZ_BIC")))
                mRunCommit(QStringLiteral("CREATE INDEX IX_ONLBBLZ_BIC ON ONLBBLZ (BIC)"));
        });
        // 17. One allocation exception per resident and cost account: doubles go, then the key.
        mSchritt(QStringLiteral("Index UX_UMLAGEAUSNAHME"), QStringLiteral("UMLAGEAUSNAHME"), {}, [&] {
            if (mIndexVorhanden(QStringLiteral("UX_UMLAGEAUSNAHME"))) return;
            mRunCommit(QStringLiteral(
                "DELETE FROM UMLAGEAUSNAHME a WHERE EXISTS (SELECT 1 FROM UMLAGEAUSNAHME b WHERE b.ONR IS "
                "NOT "
                "DISTINCT FROM a.ONR AND b.BEKNR IS NOT DISTINCT FROM a.BEKNR AND b.KNR = a.KNR AND "
                "b.RDB$DB_KEY < a.RDB$DB_KEY)"));
            mRunCommit(
                QStringLiteral("CREATE UNIQUE INDEX UX_UMLAGEAUSNAHME ON UMLAGEAUSNAHME (ONR, BEKNR, KNR)"));
        });
        // 18. The statement lines' index in the order of the statement, in place of the one over house
        //     and account (the new one begins with those two).
        for (const char* t : {"NKDETAIL", "NKDETAIL_WIPL"}) {
            const QString sTabelle = QString::fromLatin1(t);
            const QString sIndex = QStringLiteral("IX_%1_FOLGE").arg(sTabelle);
            mSchritt(QStringLiteral("Index ") + sIndex, sTabelle, {}, [&] {
                if (!mIndexVorhanden(sIndex))
                    mRunCommit(
                        QStringLiteral("CREATE INDEX %1 ON %2 (ONR, KNR, HAUPT_NR, EAR, ABRNR, KANRS, NR)")
                            .arg(sIndex, sTabelle));
                const QString sAlt = QStringLiteral("IX_%1_ONR_KNR").arg(sTabelle);
                if (mIndexVorhanden(sAlt)) mRunCommit(QStringLiteral("DROP INDEX ") + sAlt);
            });
        }
        // 19. The main entry of every bank code.
        mSchritt(QStringLiteral("Hauptstellen des Bankleitzahlenverzeichnisses"), QStringLiteral("ONLBBLZ"),
                 {}, [&] { mHauptstellenMarkieren(); });
        // 20. The report templates' reader may read every table, also those added above.
        mSchritt(QStringLiteral("Leserechte der Berichte"), {}, {}, [&] {
            mRunCommit(mGelieferteAnweisung(QString::fromLatin1(kSchemaDateiLeserechte),
                                            QStringLiteral("EXECUTE BLOCK")));
        });
    }

    // The fixes of every version above the settings row's, and the new version, in one transaction.
    void mDatenKorrekturen() {
        m_tr.EnsureStarted();
        TIBQuery q(&m_db, &m_tr);
        q.SetSQL(QStringLiteral("SELECT COALESCE(MAX(VERSION), 0) FROM STATUS WHERE NR = 1"));
        q.Open();
        const int iStand = q.Eof() ? 0 : q.Fields(0).AsInteger();
        q.Close();
        int iNeu = iStand;
        for (const TDatenKorrektur& k : kDatenKorrekturen) {
            if (k.iVersion <= iStand) continue;
            sLetzteAnweisung = QString::fromUtf8(k.Sql);
            q.SetSQL(sLetzteAnweisung);
            q.ExecSQL();
            q.Close();
            iNeu = std::max(iNeu, k.iVersion);
        }
        if (iNeu == iStand) {
            mCommit();
            return;
        }
        q.SetSQL(QStringLiteral("UPDATE STATUS SET VERSION = :V WHERE NR = 1"));
        q.ParamByName(QStringLiteral("V")).SetAsInteger(iNeu);
        q.ExecSQL();
        q.Close();
        mCommit();
    }

    // Rows of a directory older than the main-entry mark: the German codes are read again from the
    // Bundesbank's file (which marks them), the others are their banks' only entries.
    void mHauptstellenMarkieren() {
        if (!mFindDataBaseFieldIn(m_q, QStringLiteral("ONLBBLZ"), QStringLiteral("MERKMAL"))) return;
        auto ohneMerkmal = [&](const char* sLand) {
            TIBQuery& q = m_q;
            q.Close();
            q.SetSQL(QStringLiteral("select count(*) from ONLBBLZ where MERKMAL is null and LAND %1 '1'")
                         .arg(QString::fromLatin1(sLand)));
            q.Open();
            const int n = q.Fields(0).AsInteger();
            q.Close();
            return n;
        };
        if (ohneMerkmal("=") > 0) {
            const QString datei = mBLZDateiInstalliert();
            if (datei.isEmpty())
                throw EDatabaseError(QStringLiteral("Die Bankleitzahlendatei der Deutschen Bundesbank ist "
                                                    "nicht installiert (%1).")
                                         .arg(mBLZDateiOrdner()));
            QString fehler;
            m_tr.EnsureStarted();
            sLetzteAnweisung = QStringLiteral("Bankleitzahlendatei ") + datei;
            if (mBLZDateiImportieren(m_db, m_tr, datei, fehler) < 0) throw EDatabaseError(fehler);
            mCommit();
        }
        if (ohneMerkmal("<>") > 0)
            mRunCommit(
                QStringLiteral("UPDATE ONLBBLZ SET MERKMAL = 1 WHERE MERKMAL IS NULL AND LAND <> '1'"));
    }

    // The bodies of the steps, for a caller that stops at the first failure.
    void mBreite(const TBreite& b) {
        if (mZuSchmal(b)) mRunCommit(QString::fromLatin1(b.Sql));
    }
    void mKollation() {
        if (!mFindCollationInDataBaseIn(m_q, QStringLiteral("MIETERLIST")))
            mRunCommit(mGelieferteAnweisung(QString::fromLatin1(kSchemaDateiKollation),
                                            QStringLiteral("CREATE COLLATION MIETERLIST")));
    }
    void mSpalteAnlegen(const TNeueSpalte& sp) {
        const QString tabelle = QString::fromLatin1(sp.Tabelle);
        const QString spalte = QString::fromLatin1(sp.Spalte);
        if (mFindDataBaseFieldIn(m_q, tabelle, spalte)) return;
        QString typ = QString::fromLatin1(sp.Typ);
        if (typ.startsWith(QLatin1String("VARCHAR"))) typ += kWin1252;
        mRunCommit(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tabelle, spalte, typ));
        if (sp.Folge) mRunCommit(QString::fromUtf8(sp.Folge));
    }
    void mTabelleAnlegen(const TStagingTabelle& t) {
        const QString tabelle = QString::fromLatin1(t.Tabelle);
        if (mFindTableInDataBaseIn(m_q, tabelle)) return;
        mRunCommit(mCreateTable(tabelle));
        mRunCommit(QString::fromLatin1(t.Schluessel));
    }

    // One statement, committed at once.
    // The statements bind no parameters: their text goes as it stands (procedure bodies use ":name").
    void mRunCommit(const QString& sql) {
        sLetzteAnweisung = sql;
        TIBQuery q(&m_db, &m_tr);
        q.ParamCheck = false;
        m_tr.EnsureStarted();
        q.SetSQL(sql);
        q.ExecSQL();
        q.Close();
        mCommit();
    }

    TIBDatabase& m_db;
    TIBQuery m_q; // catalogue lookups
    TIBTransaction m_eigen;
    TIBTransaction& m_tr;     // the changes
    QString sLetzteAnweisung; // the statement run last (the failing one after an error)

    bool mZuSchmal(const TBreite& b) {
        return mDbFieldLengthIn(m_q, QString::fromLatin1(b.Tabelle), QString::fromLatin1(b.Spalte)) < b.iMin;
    }
    void mCommit() {
        if (&m_tr == &m_eigen)
            m_tr.Commit();
        else
            m_tr.CommitRetaining();
    }

    bool mIndexVorhanden(const QString& sIndex) {
        TIBQuery& q = m_q;
        q.Close();
        q.SetSQL(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = :NAME"));
        q.ParamByName(QStringLiteral("NAME")).SetAsString(sIndex);
        q.Open();
        const bool da = q.Fields(0).AsInteger() > 0;
        q.Close();
        return da;
    }

    // Runs one step; a failure is noted with its cause and the next step goes on, unless the
    // database itself is damaged.
    void mSchritt(const QString& sName, const QString& sTabelle, const QString& sSpalte,
                  const std::function<void()>& f) {
        if (bBeschaedigt) return;
        for (;;)
            try {
                f();
                return;
            } catch (const std::exception& e) {
                try {
                    if (m_eigen.InTransaction()) m_eigen.Rollback();
                } catch (const std::exception& e2) {
                    qWarning("Strukturaktualisierung: Rücksetzen fehlgeschlagen: %s", e2.what());
                }
                // Another PC runs the same step at this moment: once it is through, the step's probe or
                // condition finds it done.
                if (mAufAnderenWarten(e, sName)) continue;
                if (mBeschaedigt(e)) {
                    bBeschaedigt = true;
                    sSchaden = sName + QStringLiteral(": ") + mDBFehlerText(e, m_db.DatabaseName);
                    return;
                }
                Fehler.append({sName, mBlockiertDurch(e, sTabelle, sSpalte)});
                return;
            }
    }

    // A clash with another connection's work on the same rows or table: waits a moment (a random
    // part, so that two PCs do not meet again) and says to run the step again, for at most
    // kWarteMs in all.
    bool mAufAnderenWarten(const std::exception& e, const QString& sName) {
        const auto* ib = dynamic_cast<const EIBError*>(&e);
        // A table or index that the other PC creates at the same moment is a duplicate of its entry in
        // the catalogue.
        const bool bDoppeltAngelegt = ib && ib->HasCode(isc_no_meta_update) &&
                                      (ib->HasCode(isc_no_dup) || ib->HasCode(isc_unique_key_violation) ||
                                       ib->HasCode(isc_dyn_dup_table) || ib->HasCode(isc_dyn_dup_index));
        if (!ib || !(mDBKonflikt(e) || ib->HasCode(isc_obj_in_use) || bDoppeltAngelegt)) return false;
        if (!m_warten.isValid()) m_warten.start();
        if (m_warten.elapsed() > kWarteMs) return false;
        if (m_wartend != sName)
            Vars->mServiceLog(QStringLiteral("Strukturaktualisierung: Schritt \"") + sName +
                              QStringLiteral("\" wartet auf eine andere Verbindung."));
        m_wartend = sName;
        QElapsedTimer t;
        t.start();
        const int ms = 100 + QRandomGenerator::global()->bounded(400);
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
            QThread::msleep(20);
        }
        return true;
    }
    static constexpr qint64 kWarteMs = 60000;
    QElapsedTimer m_warten;
    QString m_wartend;

    // What keeps a step from running: the objects that depend on its column or table, another
    // connection using the table, or the engine's text.
    QString mBlockiertDurch(const std::exception& e, const QString& sTabelle, const QString& sSpalte) {
        QStringList objekte;
        if (!sTabelle.isEmpty()) {
            try {
                TIBQuery q(&m_db, &m_tr);
                q.SetSQL(QStringLiteral("select distinct rdb$dependent_type, trim(rdb$dependent_name) from "
                                        "rdb$dependencies where "
                                        "rdb$depended_on_name = :T and (rdb$field_name = :F or :F = '') and "
                                        "rdb$depended_on_type = 0 "
                                        "order by 1, 2"));
                q.ParamByName(QStringLiteral("T")).SetAsString(sTabelle);
                q.ParamByName(QStringLiteral("F")).SetAsString(sSpalte);
                q.Open();
                for (; !q.Eof(); q.Next()) {
                    const int typ = q.Fields(0).AsInteger();
                    const QString art = typ == 1   ? QStringLiteral("die Sicht ")
                                        : typ == 2 ? QStringLiteral("der Trigger ")
                                        : typ == 5 ? QStringLiteral("die Prozedur ")
                                                   : QStringLiteral("das Objekt ");
                    objekte << art + q.Fields(1).AsString();
                }
                q.Close();
                mCommit();
            } catch (const std::exception&) {
                // The step's text then names the engine's fault alone.
                mServiceLogAusnahme(
                    QStringLiteral("Strukturaktualisierung, abhängige Objekte von %1 nicht gelesen")
                        .arg(sTabelle));
            }
        }
        const auto* ib = dynamic_cast<const EIBError*>(&e);
        if (ib && (ib->HasCode(isc_obj_in_use) || ib->HasCode(isc_lock_conflict)))
            return QStringLiteral("die Tabelle %1 wird gerade von einer anderen Verbindung benutzt")
                .arg(sTabelle);
        if (!objekte.isEmpty())
            return QStringLiteral("blockiert durch ") + objekte.join(QStringLiteral(", ")) +
                   QStringLiteral(" (") + mDBFehlerText(e, m_db.DatabaseName).simplified() + QLatin1Char(')');
        return mDBFehlerText(e, m_db.DatabaseName).simplified();
    }

    void mNeueSpalte(const TNeueSpalte& sp) {
        const QString tabelle = QString::fromLatin1(sp.Tabelle);
        const QString spalte = QString::fromLatin1(sp.Spalte);
        mSchritt(QStringLiteral("Spalte %1.%2 anlegen").arg(tabelle, spalte), tabelle, spalte,
                 [&] { mSpalteAnlegen(sp); });
    }

    // Replaces the trigger or procedure (sArt TRIGGER or PROCEDURE) when its body differs from the
    // shipped one in sDatei (blanks and line ends aside). The engine keeps a trigger's body from its
    // AS on, a procedure's after it.
    void mGelieferteFassung(const char* sDatei, const QString& sArt, const QString& sName) {
        const bool bTrigger = sArt == QLatin1String("TRIGGER");
        const QString sql = mGelieferteAnweisung(QString::fromLatin1(sDatei),
                                                 QStringLiteral("CREATE %1 %2").arg(sArt, sName));
        static const QRegularExpression as(QStringLiteral("\\sAS\\s"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = as.match(sql);
        if (!m.hasMatch())
            throw EDatabaseError(
                QStringLiteral("%1 %2 der Schemadatei hat keinen Rumpf.")
                    .arg(bTrigger ? QStringLiteral("Der Trigger") : QStringLiteral("Die Prozedur"), sName));
        const QString sGeliefert = sql.mid(bTrigger ? m.capturedStart() + 1 : m.capturedEnd()).simplified();
        TIBQuery& q = m_q;
        q.Close();
        q.SetSQL(bTrigger ? QStringLiteral(
                                "SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :NAME")
                          : QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE "
                                           "RDB$PROCEDURE_NAME = :NAME"));
        q.ParamByName(QStringLiteral("NAME")).SetAsString(sName);
        q.Open();
        const bool bVorhanden = !q.Eof();
        const QString sIst = bVorhanden ? q.Fields(0).AsString().simplified() : QString();
        q.Close();
        if (bVorhanden && sIst == sGeliefert) return;
        const QRegularExpression kopf(QStringLiteral("^CREATE\\s+") + sArt + QStringLiteral("\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
        mRunCommit(QString(sql).replace(kopf, QStringLiteral("CREATE OR ALTER ") + sArt));
    }

    void mStagingTabelle(const TStagingTabelle& t) {
        const QString tabelle = QString::fromLatin1(t.Tabelle);
        mSchritt(QStringLiteral("Tabelle %1 anlegen").arg(tabelle), tabelle, {}, [&] { mTabelleAnlegen(t); });
    }

    // Counts of BEWOHNER: values in IM_ERHPROZ, values in IM_ERHPROZ1, rows where the two differ and rows
    // whose IM_ERHPROZ1 value is missing in IM_ERHPROZ.
    struct TZaehlung {
        int iEcht = 0, iTemp = 0, iVerschieden = 0, iFehlend = 0;
    };
    TZaehlung mZaehlen() {
        TIBQuery q(&m_db, &m_tr);
        q.SetSQL(QStringLiteral(
            "SELECT COUNT(IM_ERHPROZ) AS ECHT, COUNT(IM_ERHPROZ1) AS TEMP, "
            "SUM(CASE WHEN IM_ERHPROZ IS DISTINCT FROM IM_ERHPROZ1 THEN 1 ELSE 0 END) AS VERSCHIEDEN, "
            "SUM(CASE WHEN IM_ERHPROZ IS NULL AND IM_ERHPROZ1 IS NOT NULL THEN 1 ELSE 0 END) AS FEHLEND "
            "FROM BEWOHNER"));
        q.Open();
        TZaehlung z;
        z.iEcht = q.FieldByName(QStringLiteral("ECHT")).AsInteger();
        z.iTemp = q.FieldByName(QStringLiteral("TEMP")).AsInteger();
        z.iVerschieden = q.FieldByName(QStringLiteral("VERSCHIEDEN")).AsInteger();
        z.iFehlend = q.FieldByName(QStringLiteral("FEHLEND")).AsInteger();
        q.Close();
        mCommit();
        return z;
    }
    [[noreturn]] static void mNichtVollstaendig() {
        throw EDatabaseError(
            QStringLiteral("Die Werte der Spalte BEWOHNER.IM_ERHPROZ wurden nicht vollständig "
                           "in die Hilfsspalte IM_ERHPROZ1 übertragen; beide Spalten bleiben "
                           "erhalten."));
    }

    // FieldScale of BEWOHNER.IM_ERHPROZ (0 when it cannot be read).
    int mErhProzScale() {
        TIBQuery q(&m_db, &m_tr);
        q.SetSQL(QStringLiteral(
            "SELECT f.RDB$FIELD_SCALE AS FieldScale FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
            "ON rf.RDB$FIELD_SOURCE = f.RDB$FIELD_NAME WHERE rf.RDB$FIELD_NAME = 'IM_ERHPROZ' "
            "AND rf.RDB$RELATION_NAME = 'BEWOHNER'"));
        q.Open();
        const int scale = q.Eof() ? 0 : q.FieldByName(QStringLiteral("FieldScale")).AsInteger();
        q.Close();
        mCommit();
        return scale;
    }

    void mErhProzZweiNachkommastellen() {
        const QString tabelle = QStringLiteral("BEWOHNER");
        // A temporary column left over from an interrupted conversion: it is dropped only once the real
        // column holds every value of it.
        if (mFindDataBaseFieldIn(m_q, tabelle, QStringLiteral("IM_ERHPROZ1"))) {
            if (!mFindDataBaseFieldIn(m_q, tabelle, QStringLiteral("IM_ERHPROZ")))
                mRunCommit(QStringLiteral("ALTER TABLE bewohner ADD IM_ERHPROZ NUMERIC (18, 2)"));
            if (mZaehlen().iFehlend > 0) {
                mRunCommit(
                    QStringLiteral("update bewohner set IM_ERHPROZ = IM_ERHPROZ1 where IM_ERHPROZ is null"));
                if (mZaehlen().iFehlend > 0) mNichtVollstaendig();
            }
            mRunCommit(QStringLiteral("ALTER TABLE bewohner DROP IM_ERHPROZ1"));
        }
        if (!mFindDataBaseFieldIn(m_q, tabelle, QStringLiteral("IM_ERHPROZ"))) {
            mRunCommit(QStringLiteral("ALTER TABLE bewohner ADD IM_ERHPROZ NUMERIC (18, 2)"));
            return;
        }
        if (mErhProzScale() < -1) return;

        mRunCommit(QStringLiteral("ALTER TABLE bewohner ADD IM_ERHPROZ1 NUMERIC (18, 2)"));
        mRunCommit(QStringLiteral("update bewohner set IM_ERHPROZ1 = IM_ERHPROZ"));
        TZaehlung z = mZaehlen();
        if (z.iEcht != z.iTemp || z.iVerschieden != 0) mNichtVollstaendig();
        const int iWerte = z.iTemp;
        mRunCommit(QStringLiteral("ALTER TABLE bewohner DROP IM_ERHPROZ"));
        mRunCommit(QStringLiteral("ALTER TABLE bewohner ADD IM_ERHPROZ NUMERIC (18, 2)"));
        mRunCommit(QStringLiteral("update bewohner set IM_ERHPROZ = IM_ERHPROZ1"));
        z = mZaehlen();
        if (z.iEcht != iWerte || z.iTemp != iWerte || z.iVerschieden != 0)
            throw EDatabaseError(
                QStringLiteral("Die Werte der Hilfsspalte BEWOHNER.IM_ERHPROZ1 wurden nicht "
                               "vollständig zurück übertragen; die Hilfsspalte bleibt erhalten."));
        mRunCommit(QStringLiteral("ALTER TABLE bewohner DROP IM_ERHPROZ1"));
    }
};

const QString kKopieName = QStringLiteral("TARVION_vor_Aktualisierung.FDB");

} // namespace

QString TMain_DM::mStrukturKopie() const {
    const QString name = IBDatabase1.DatabaseName;
    if (name.contains(QLatin1Char(':'))) return QString(); // reached through a server
    return QFileInfo(name).absolutePath() + QLatin1Char('/') + kKopieName;
}

void TMain_DM::mStrukturSichern() {
    const QString name = IBDatabase1.DatabaseName;
    const QString kopie = mStrukturKopie();
    if (!kopie.isEmpty()) {
        // A copy left by an interrupted update holds the state before it: it stays.
        if (QFileInfo::exists(kopie)) return;
        // The engine of this program holds the file alone and every change is committed.
        mSpeichern();
        const QString neu = kopie + QStringLiteral(".neu");
        QFile::remove(neu);
        if (!QFile::copy(name, neu) ||
            !QFile::setPermissions(neu, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            !QFile::rename(neu, kopie)) {
            QFile::remove(neu);
            throw EDatabaseError(
                QStringLiteral("Die Datenbank konnte vor der Aktualisierung nicht nach \"%1\" "
                               "kopiert werden.")
                    .arg(kopie));
        }
        return;
    }
    // A workstation: the server makes a backup beside the database.
    const int colon = name.indexOf(QLatin1Char(':'));
    QString pfad = name.mid(colon + 1);
    const int sep = std::max(pfad.lastIndexOf(QLatin1Char('/')), pfad.lastIndexOf(QLatin1Char('\\')));
    TIBBackupService& b = IBBackupService1;
    b.ServerName = name.left(colon);
    b.Params = {QStringLiteral("user_name=") + IBDatabase1.Param(QStringLiteral("user_name")),
                QStringLiteral("password=") + IBDatabase1.Param(QStringLiteral("password"))};
    b.DatabaseName = pfad;
    b.BackupFile = {pfad.left(sep + 1) + QStringLiteral("TARVION_vor_Aktualisierung_") +
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) +
                    QStringLiteral(".fbk")};
    b.Verbose = false;
    b.NoGarbageCollection = true;
    b.ServiceStart();
    b.Run({});
    b.Detach();
}

bool TMain_DM::mAktualisiereDatenbankStruktur() {
    // The start: what a backup or restore cut off midway left on this PC goes first.
    if (!Vars->bServer) backup::UnfertigesEntfernen();
    // A copy left behind means the last update did not end (or found damage): the file may hold half
    // a change. The copy is the state before it, and nothing else was written since; it goes back.
    const QString sAlteKopie = mStrukturKopie();
    if (!sAlteKopie.isEmpty() && QFileInfo::exists(sAlteKopie)) {
        Vars->mServiceLog(QStringLiteral("Strukturaktualisierung: die letzte Aktualisierung wurde nicht "
                                         "abgeschlossen; die Kopie davor wird zurückgespielt."));
        if (!mKopieZurueckspielen(sAlteKopie)) return false;
    }
    for (int lauf = 0; lauf < 2; ++lauf) {
        TUpkeep upkeep(IBDatabase1, IBTransaction1);
        try {
            if (upkeep.mStrukturVeraltet()) mStrukturSichern();
        } catch (const std::exception& e) {
            // The copy before the update failed: the program goes on with the structure as it is.
            if (!dynamic_cast<const EIBError*>(&e)) {
                Vars->MyMessageDlg(
                    QStringLiteral(
                        "Die Daten konnten aufgrund des folgenden Fehlers nicht erstellt werden:\r\r") +
                        mDBFehlerText(e, IBDatabase1.DatabaseName) +
                        QStringLiteral("\r\rDie Struktur der Datenbank wurde nicht verändert."),
                    TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
                return true;
            }
            // The database cannot be read (a cut-off file, a user without rights): the start ends.
            if (!mBeschaedigt(e)) {
                Vars->MyMessageDlg(
                    QStringLiteral("Die Datenbank kann nicht gelesen werden.\r\r") +
                        mDBFehlerText(e, IBDatabase1.DatabaseName) +
                        QStringLiteral("\r\rDie Struktur der Datenbank wurde nicht verändert. Der Start von "
                                       "Tarvion wird abgebrochen."),
                    TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
                return false;
            }
            upkeep.bBeschaedigt = true;
            upkeep.sSchaden = mDBFehlerText(e, IBDatabase1.DatabaseName);
        }
        if (!upkeep.bBeschaedigt) upkeep.mAlleSchritte();
        TempIBSQL.Close();

        if (!upkeep.bBeschaedigt) {
            // The database is sound: the copy is no longer needed.
            if (!mStrukturKopie().isEmpty()) QFile::remove(mStrukturKopie());
            if (upkeep.Fehler.isEmpty()) return true;
            QString liste;
            bool neu = false;
            const QString log = mServiceLogText();
            for (const TSchrittFehler& f : upkeep.Fehler) {
                const QString zeile = QStringLiteral("Strukturaktualisierung: Schritt \"") + f.sSchritt +
                                      QStringLiteral("\" nicht ausgeführt: ") + f.sGrund;
                if (!log.contains(zeile)) neu = true;
                Vars->mServiceLog(zeile);
                liste += QStringLiteral("\r- ") + f.sSchritt + QStringLiteral(": ") + f.sGrund;
            }
            // Shown once; the next starts only note it in the service log.
            if (neu)
                Vars->MyMessageDlg(
                    QStringLiteral(
                        "Die Daten konnten aufgrund des folgenden Fehlers nicht erstellt werden:\r") +
                        liste +
                        QStringLiteral("\r\rAlle übrigen Schritte wurden ausgeführt. Die Angaben stehen auch "
                                       "im Service-Protokoll."),
                    TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            return true;
        }

        // Damaged structure: the way back.
        Vars->mServiceLog(QStringLiteral("Strukturaktualisierung: Datenbank beschädigt: ") + upkeep.sSchaden);
        const QString kopie = mStrukturKopie();
        const QString text =
            QStringLiteral("Die Struktur der Datenbank ist beschädigt; Tarvion kann sie nicht auf "
                           "den aktuellen Stand bringen.\r\r") +
            upkeep.sSchaden + QStringLiteral("\r\r");
        if (lauf == 0 && !kopie.isEmpty() && QFileInfo::exists(kopie)) {
            if (Vars->MyMessageDlg(
                    text +
                        QStringLiteral("Vor der Aktualisierung wurde eine Kopie der Datenbank angelegt: \"") +
                        QDir::toNativeSeparators(kopie) +
                        QStringLiteral("\". Soll diese Kopie jetzt zurückgespielt werden? Die beschädigte "
                                       "Datei wird aufbewahrt."),
                    TMsgDlgType::mtError, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) == mrYes &&
                mKopieZurueckspielen(kopie))
                continue; // the copy is brought up to date
            return false;
        }
        Vars->MyMessageDlg(
            text +
                QStringLiteral("Bitte spielen Sie eine Datensicherung zurück, oder lassen Sie die Datenbank "
                               "am Server sichern und aus der Sicherung wiederherstellen (gbak)."),
            TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    return false;
}

bool TMain_DM::mKopieZurueckspielen(const QString& sKopie) {
    const QString datei = IBDatabase1.DatabaseName;
    const QStringList params = IBDatabase1.Params;
    const QString alt = QFileInfo(datei).absolutePath() + QStringLiteral("/TARVION_beschaedigt_") +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) +
                        QStringLiteral(".FDB");
    try {
        if (IBTransaction1.InTransaction()) IBTransaction1.Rollback();
    } catch (const std::exception& e) {
        // The file is replaced: what the broken transaction held is given up in any case.
        qWarning("Rücksetzen vor dem Zurückspielen fehlgeschlagen: %s", e.what());
    }
    IBDatabase1.Close();
    // The file is kept under a second name (a hard link, at once), then the copy takes its place in
    // one step: a kill at any point leaves the database file and the copy for the next start.
    const QByteArray d = QFile::encodeName(datei), a = QFile::encodeName(alt), k = QFile::encodeName(sKopie);
    const bool ok = (::link(d.constData(), a.constData()) == 0 || QFile::copy(datei, alt)) &&
                    ::rename(k.constData(), d.constData()) == 0;
    IBDatabase1.DatabaseName = datei;
    IBDatabase1.Params = params;
    try {
        IBDatabase1.Open();
    } catch (const std::exception& e) {
        Vars->MyMessageDlg(QStringLiteral("Die Kopie der Datenbank kann nicht geöffnet werden:\r\r") +
                               mDBFehlerText(e, IBDatabase1.DatabaseName),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    if (!ok)
        Vars->MyMessageDlg(QStringLiteral("Die Kopie der Datenbank konnte nicht zurückgespielt werden."),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    else {
        Vars->mServiceLog(
            QStringLiteral("Strukturaktualisierung: Kopie zurückgespielt, beschädigte Datei: ") + alt);
        Vars->MyMessageDlg(QStringLiteral("Tarvion hat die Kopie der Datenbank von vor der letzten "
                                          "Aktualisierung zurückgespielt. Die Datei davor ist als \"") +
                               QDir::toNativeSeparators(alt) + QStringLiteral("\" aufbewahrt."),
                           TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    }
    return ok;
}

QString TMain_DM::mServiceLogText() const {
    QFile f(IniPfad + QStringLiteral("service_datei.log"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

// The import's connection: every statement on its transaction, committed retaining; the first failure
// ends the caller's run.
struct TSchemaUpkeep::Impl : TUpkeep {
    Impl(TIBDatabase& db, TIBTransaction& tr) : TUpkeep(db, tr, false) {}
};

TSchemaUpkeep::TSchemaUpkeep(TIBDatabase& db, TIBTransaction& tr) : d(std::make_unique<Impl>(db, tr)) {}
TSchemaUpkeep::~TSchemaUpkeep() = default;

void TSchemaUpkeep::RunCommit(const QString& sql) {
    d->mRunCommit(sql);
}
void TSchemaUpkeep::Run(const QString& sql) {
    d->sLetzteAnweisung = sql;
    TIBQuery q(&d->m_db, &d->m_tr);
    d->m_tr.EnsureStarted();
    q.SetSQL(sql);
    q.ExecSQL();
    q.Close();
}
void TSchemaUpkeep::Commit() {
    d->mCommit();
}
bool TSchemaUpkeep::Gefunden(const QString& sql) {
    TIBQuery& q = d->m_q;
    q.Close();
    q.SetSQL(sql);
    q.Open();
    const bool found = !q.Eof();
    q.Close();
    return found;
}
void TSchemaUpkeep::NeueSpalte(const char* tabelle, const char* spalte, const char* typ, const char* folge) {
    d->mSpalteAnlegen({tabelle, spalte, typ, folge});
}
void TSchemaUpkeep::Breiten() {
    for (const TBreite& b : kBreiten)
        d->mBreite(b);
}
void TSchemaUpkeep::ErhProzZweiNachkommastellen() {
    d->mErhProzZweiNachkommastellen();
}
void TSchemaUpkeep::StagingTabelle(const QString& tabelle) {
    for (const TStagingTabelle* t : {&kIObjekte, &kIMieter, &kITermine})
        if (tabelle == QLatin1String(t->Tabelle)) d->mTabelleAnlegen(*t);
}
void TSchemaUpkeep::Kollation() {
    d->mKollation();
}
bool TSchemaUpkeep::FindTable(const QString& sTable) {
    return mFindTableInDataBaseIn(d->m_q, sTable);
}
bool TSchemaUpkeep::FindField(const QString& sTable, const QString& sFeld) {
    return mFindDataBaseFieldIn(d->m_q, sTable, sFeld);
}
QString TSchemaUpkeep::LetzteAnweisung() const {
    return d->sLetzteAnweisung;
}
void TSchemaUpkeep::Abbrechen() {
    d->m_q.Close();
    try {
        if (d->m_tr.InTransaction()) d->m_tr.RollbackRetaining();
    } catch (const std::exception& e) {
        qWarning("Strukturaktualisierung: Rücksetzen fehlgeschlagen: %s", e.what());
    }
}

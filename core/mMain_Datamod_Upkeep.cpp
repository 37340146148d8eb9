// Schema upkeep: brings the database of an older build to the current structure. Every step probes
// the catalogue first and changes only what it finds in the older state; each step is committed on
// its own, so an interrupted run is continued by the next start.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/mSchemaUpkeep.h"
#include "platform/db/SqlScript.h"

#include <QFile>
#include <QRegularExpression>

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
    "UPDATE BUSCHLU SET BEZ = 'FREI', EINHEIT = '' WHERE NR = 31 AND ART = 3",
    "UPDATE BUSCHLU SET BEZ = 'Verwalterabr.', EINHEIT = 'VA', ART = 1 WHERE NR = 47 AND EINHEIT IS NULL",
    "UPDATE BUSCHLU SET ART = 2 WHERE NR = 8 AND ART = 1",
    "UPDATE BUSCHLU SET ART = 2 WHERE BEZ = 'Punkte' AND ART <> 2",
    "UPDATE BUSCHLU SET BEZ = 'Personentage' WHERE BEZ = 'Personenzahl'",
    "UPDATE ANTEILE SET S47 = 1 WHERE ONR > 0 AND LEFT(KNR, 1) = 1",
    "UPDATE KONTEN SET KUSCHLNR1 = 47 WHERE ONR > 0 AND KUSCHLNR1 = 31",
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

const char* const kSchemaDateiTabellen = ":/schema/60_sonstige.sql";
const char* const kSchemaDateiKollation = ":/schema/01_conventions.sql";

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

// The connection the upkeep works on, under the names of the main data module's members it uses.
struct TUpkeepDb {
    TUpkeepDb(TIBDatabase& db, TIBTransaction& tr) : IBTransaction1(tr) {
        TempIBSQL.SetDatabase(&db);
        TempIBSQL.SetTransaction(&tr);
        TempIBQuery.SetDatabase(&db);
        TempIBQuery.SetTransaction(&tr);
    }
    TIBSQL TempIBSQL;
    TIBQuery TempIBQuery;
    TIBTransaction& IBTransaction1;
    QString sLetzteAnweisung; // the statement run last, for the failure report
    bool mFindTableInDataBase(const QString& s) { return mFindTableInDataBaseIn(TempIBQuery, s); }
    bool mFindCollationInDataBase(const QString& s) { return mFindCollationInDataBaseIn(TempIBQuery, s); }
    bool mFindDataBaseField(const QString& t, const QString& f) {
        return mFindDataBaseFieldIn(TempIBQuery, t, f);
    }
};

class TUpkeep {
public:
    TUpkeep(TIBDatabase& db, TIBTransaction& tr) : dm(db, tr) {}

    void mAlleSchritte() {
        // 1. Unit text of the living-area key.
        if (Vars->CheckSchluesselEinheit())
            mRunCommit(QStringLiteral(
                "UPDATE BUSCHLU SET EINHEIT = 'm²' WHERE BEZ = 'Wohnfläche' and EINHEIT = 'Einh.'"));
        // 2., 3. Cost types 40000 to 40036 take part in the distribution.
        mRunCommit(
            QStringLiteral("UPDATE STAMMKTO SET KVERTEILUNG = 'J' WHERE ONR = 13 AND (KVERTEILUNG IS NULL OR "
                           "KVERTEILUNG = 'N') AND KNR >= 40000 AND KNR <= 40036"));
        mRunCommit(
            QStringLiteral("UPDATE KONTEN SET KVERTEILUNG = 'J' WHERE (KVERTEILUNG IS NULL OR KVERTEILUNG = "
                           "'N') AND KNR >= 40000 AND KNR <= 40036"));
        // 4. Wider text columns.
        for (const TBreite& b : kBreiten)
            if (Vars->CheckDbTableFieldLength(QString::fromLatin1(b.Tabelle), QString::fromLatin1(b.Spalte)) <
                b.iMin)
                mRunCommit(QString::fromLatin1(b.Sql));
        // 5. Columns of later builds.
        for (const TNeueSpalte& s : kSpalten1)
            mNeueSpalte(s);
        // 6. Two decimals for BEWOHNER.IM_ERHPROZ.
        mErhProzZweiNachkommastellen();
        // 7. Further columns.
        for (const TNeueSpalte& s : kSpalten2)
            mNeueSpalte(s);
        // 8. Allocation keys.
        for (const char* sql : kSchluesselKorrekturen)
            mRunCommit(QString::fromUtf8(sql));
        // 9. to 13. Import staging tables and their later columns.
        mStagingTabelle(kIObjekte);
        mStagingTabelle(kIMieter);
        for (const TNeueSpalte& s : kSpaltenIMieter)
            mNeueSpalte(s);
        mStagingTabelle(kITermine);
        // 14. Collation of the resident lists.
        if (!dm.mFindCollationInDataBase(QStringLiteral("MIETERLIST"))) {
            mRunClose(mGelieferteAnweisung(QString::fromLatin1(kSchemaDateiKollation),
                                           QStringLiteral("CREATE COLLATION MIETERLIST")));
            dm.IBTransaction1.CommitRetaining();
        }
    }

    TUpkeepDb dm;

    void mRunClose(const QString& sql) {
        TIBSQL& q = dm.TempIBSQL;
        dm.sLetzteAnweisung = sql;
        q.Close();
        q.SetSQL(sql);
        q.ExecQuery();
        q.Close();
    }
    void mRunCommit(const QString& sql) {
        mRunClose(sql);
        dm.IBTransaction1.CommitRetaining();
    }

    void mNeueSpalte(const TNeueSpalte& s) {
        const QString tabelle = QString::fromLatin1(s.Tabelle);
        const QString spalte = QString::fromLatin1(s.Spalte);
        if (dm.mFindDataBaseField(tabelle, spalte)) return;
        QString typ = QString::fromLatin1(s.Typ);
        if (typ.startsWith(QLatin1String("VARCHAR"))) typ += kWin1252;
        mRunCommit(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tabelle, spalte, typ));
        if (s.Folge) mRunCommit(QString::fromUtf8(s.Folge));
    }

    void mStagingTabelle(const TStagingTabelle& t) {
        const QString tabelle = QString::fromLatin1(t.Tabelle);
        if (dm.mFindTableInDataBase(tabelle)) return;
        mRunClose(mCreateTable(tabelle));
        mRunCommit(QString::fromLatin1(t.Schluessel));
    }

    // Counts of BEWOHNER: values in IM_ERHPROZ, values in IM_ERHPROZ1, rows where the two differ and rows
    // whose IM_ERHPROZ1 value is missing in IM_ERHPROZ.
    struct TZaehlung {
        int iEcht = 0, iTemp = 0, iVerschieden = 0, iFehlend = 0;
    };
    TZaehlung mZaehlen() {
        TIBQuery& q = dm.TempIBQuery;
        q.Close();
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
        TIBQuery& q = dm.TempIBQuery;
        q.Close();
        q.SetSQL(QStringLiteral(
            "SELECT f.RDB$FIELD_SCALE AS FieldScale FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
            "ON rf.RDB$FIELD_SOURCE = f.RDB$FIELD_NAME WHERE rf.RDB$FIELD_NAME = 'IM_ERHPROZ' "
            "AND rf.RDB$RELATION_NAME = 'BEWOHNER'"));
        q.Open();
        const int scale = q.Eof() ? 0 : q.FieldByName(QStringLiteral("FieldScale")).AsInteger();
        q.Close();
        return scale;
    }

    void mErhProzZweiNachkommastellen() {
        const QString tabelle = QStringLiteral("BEWOHNER");
        // A temporary column left over from an interrupted conversion: it is dropped only once the real
        // column holds every value of it.
        if (dm.mFindDataBaseField(tabelle, QStringLiteral("IM_ERHPROZ1"))) {
            if (!dm.mFindDataBaseField(tabelle, QStringLiteral("IM_ERHPROZ")))
                mRunCommit(QStringLiteral("ALTER TABLE bewohner ADD IM_ERHPROZ NUMERIC (18, 2)"));
            if (mZaehlen().iFehlend > 0) {
                mRunCommit(
                    QStringLiteral("update bewohner set IM_ERHPROZ = IM_ERHPROZ1 where IM_ERHPROZ is null"));
                if (mZaehlen().iFehlend > 0) mNichtVollstaendig();
            }
            mRunCommit(QStringLiteral("ALTER TABLE bewohner DROP IM_ERHPROZ1"));
        }
        if (!dm.mFindDataBaseField(tabelle, QStringLiteral("IM_ERHPROZ"))) {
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

QString mFehlerText(const std::exception& e) {
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&e)) return db->Message();
    return QString::fromUtf8(e.what());
}

} // namespace

void TMain_DM::mAktualisiereDatenbankStruktur() {
    TUpkeep upkeep(IBDatabase1, IBTransaction1);
    try {
        upkeep.mAlleSchritte();
    } catch (const std::exception& e) {
        // The failed step is undone; the steps committed before it stay.
        TempIBSQL.Close();
        TempIBQuery.Close();
        try {
            if (IBTransaction1.InTransaction()) IBTransaction1.RollbackRetaining();
        } catch (const std::exception&) {
        }
        Vars->MyMessageDlg(
            QStringLiteral("Die Daten konnte aufgrund des folgenden Fehlers nicht erstellt werden:\r\r") +
                mFehlerText(e),
            TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    }
}

struct TSchemaUpkeep::Impl : TUpkeep {
    using TUpkeep::TUpkeep;
};

TSchemaUpkeep::TSchemaUpkeep(TIBDatabase& db, TIBTransaction& tr) : d(std::make_unique<Impl>(db, tr)) {}
TSchemaUpkeep::~TSchemaUpkeep() = default;

void TSchemaUpkeep::RunCommit(const QString& sql) {
    d->mRunCommit(sql);
}
bool TSchemaUpkeep::Gefunden(const QString& sql) {
    TIBQuery& q = d->dm.TempIBQuery;
    q.Close();
    q.SetSQL(sql);
    q.Open();
    const bool found = !q.Eof();
    q.Close();
    return found;
}
void TSchemaUpkeep::NeueSpalte(const char* tabelle, const char* spalte, const char* typ, const char* folge) {
    d->mNeueSpalte({tabelle, spalte, typ, folge});
}
void TSchemaUpkeep::Breiten() {
    for (const TBreite& b : kBreiten)
        if (mDbFieldLengthIn(d->dm.TempIBQuery, QString::fromLatin1(b.Tabelle),
                             QString::fromLatin1(b.Spalte)) < b.iMin)
            d->mRunCommit(QString::fromLatin1(b.Sql));
}
void TSchemaUpkeep::ErhProzZweiNachkommastellen() {
    d->mErhProzZweiNachkommastellen();
}
void TSchemaUpkeep::StagingTabelle(const QString& tabelle) {
    for (const TStagingTabelle* t : {&kIObjekte, &kIMieter, &kITermine})
        if (tabelle == QLatin1String(t->Tabelle)) d->mStagingTabelle(*t);
}
void TSchemaUpkeep::Kollation() {
    if (d->dm.mFindCollationInDataBase(QStringLiteral("MIETERLIST"))) return;
    d->mRunClose(mGelieferteAnweisung(QString::fromLatin1(kSchemaDateiKollation),
                                      QStringLiteral("CREATE COLLATION MIETERLIST")));
    d->dm.IBTransaction1.CommitRetaining();
}
bool TSchemaUpkeep::FindTable(const QString& sTable) {
    return d->dm.mFindTableInDataBase(sTable);
}
bool TSchemaUpkeep::FindField(const QString& sTable, const QString& sFeld) {
    return d->dm.mFindDataBaseField(sTable, sFeld);
}
QString TSchemaUpkeep::LetzteAnweisung() const {
    return d->dm.sLetzteAnweisung;
}
void TSchemaUpkeep::Abbrechen() {
    d->dm.TempIBSQL.Close();
    d->dm.TempIBQuery.Close();
    try {
        if (d->dm.IBTransaction1.InTransaction()) d->dm.IBTransaction1.RollbackRetaining();
    } catch (const std::exception&) {
    }
}

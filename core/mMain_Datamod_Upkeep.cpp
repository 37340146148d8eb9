// Schema upkeep: brings the database of an older build to the current structure. Every step probes
// the catalogue first and changes only what it finds in the older state; each step is committed on
// its own, so an interrupted run is continued by the next start.

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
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
    {"ONLBBLZ", "PLZ", "VARCHAR(5)", nullptr},
    {"ONLBBLZ", "ORT", "VARCHAR(35)", nullptr},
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
const char* const kSchemaDateiRegeln = ":/schema/70_trigger.sql";

// Triggers whose shipped form changed since earlier builds: an older form is replaced by the shipped one.
const char* const kGeaenderteTrigger[] = {"KONTEN_AD"};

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

class TUpkeep {
public:
    explicit TUpkeep(TMain_DM& dm) : dm(dm) {}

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
        // 15. Triggers in their shipped form.
        for (const char* t : kGeaenderteTrigger)
            mTriggerAktualisieren(QString::fromLatin1(t));
        // 16. Lookups of the bank-code directory by BIC.
        if (!mIndexVorhanden(QStringLiteral("IX_ONLBBLZ_BIC")))
            mRunCommit(QStringLiteral("CREATE INDEX IX_ONLBBLZ_BIC ON ONLBBLZ (BIC)"));
    }

private:
    bool mIndexVorhanden(const QString& sIndex) {
        TIBQuery& q = dm.TempIBQuery;
        q.Close();
        q.SetSQL(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = :NAME"));
        q.ParamByName(QStringLiteral("NAME")).SetAsString(sIndex);
        q.Open();
        const bool da = q.Fields(0).AsInteger() > 0;
        q.Close();
        return da;
    }

    TMain_DM& dm;

    void mRunClose(const QString& sql) {
        TIBSQL& q = dm.TempIBSQL;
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

    // Replaces the trigger when its body differs from the shipped one (blanks and line ends aside).
    void mTriggerAktualisieren(const QString& sName) {
        const QString sql = mGelieferteAnweisung(QString::fromLatin1(kSchemaDateiRegeln),
                                                 QStringLiteral("CREATE TRIGGER ") + sName);
        static const QRegularExpression as(QStringLiteral("\\sAS\\s"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = as.match(sql);
        if (!m.hasMatch())
            throw EDatabaseError(
                QStringLiteral("Der Trigger %1 der Schemadatei hat keinen Rumpf.").arg(sName));
        const QString sGeliefert = sql.mid(m.capturedStart() + 1).simplified();
        TIBQuery& q = dm.TempIBQuery;
        q.Close();
        q.SetSQL(
            QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :NAME"));
        q.ParamByName(QStringLiteral("NAME")).SetAsString(sName);
        q.Open();
        const bool bVorhanden = !q.Eof();
        const QString sIst = bVorhanden ? q.Fields(0).AsString().simplified() : QString();
        q.Close();
        if (bVorhanden && sIst == sGeliefert) return;
        static const QRegularExpression kopf(QStringLiteral("^CREATE\\s+TRIGGER\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        mRunCommit(QString(sql).replace(kopf, QStringLiteral("CREATE OR ALTER TRIGGER")));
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
    TUpkeep upkeep(*this);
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

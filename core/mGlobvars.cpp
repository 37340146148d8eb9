/*
 * Defines the process-wide settings with their start values and the TVars object that loads shared
 * state from the database. Constructing TVars needs no database, but StatusLoad, UpdateUSchlList
 * and mVZArten go through Main_DM, which must exist by then. StatusLoad fills the general values
 * such as country and tax rates; the other two replace the allocation keys and the advance payment
 * kinds with those of one house. Each load overwrites the previous one, so the tables describe the
 * house loaded last.
 */
#include "core/mGlobvars.h"

#include "Lib/Constants.h"
#include "core/mMain_Datamod.h"
#include "platform/db/IBQuery.h"

#include <QMenu>
#include <QStyleFactory>
#include <cmath>

TVars* Vars = nullptr;

QString UserDir;
QString IniPfad;
QString DsPfad;
QString EXEPfad;
QString DatenPfad;
QString BackupPfad;
TLand iLand = TLand::Deutschland;
QString sLandKz = QStringLiteral("D");
TObjektArt iObjektArt = TObjektArt::Mietshaus;
int iMieterSortierung = 1;
QString sSkinName = QStringLiteral("Fusion");
QString sBuildYear;
QString sPrintCaption;
QString sAusdruckTitel;
int iVorschauReportNr = 0;
int iPixelsPerInch = 0;
QColor clFontColor = QColor(Qt::black);
QColor clControlColor = QColor(Qt::white);
int iAbrCommitZaehler = 0;
bool bGridIndikator = false;
bool bGridUngeradeZeilen = false;
int iGridLinien = 0;
QTableView* AktListGrid = nullptr;

QStringList SkinNamen() {
    return QStyleFactory::keys();
}

// Ignores case but returns the system's own spelling: "fusion" gives "Fusion" if the style is
// listed that way, and an unknown name gives an empty string.
QString SkinVorhanden(const QString& sName) {
    for (const QString& k : SkinNamen())
        if (k.compare(sName, Qt::CaseInsensitive) == 0) return k;
    return {};
}

void GlobvarsFinalization() {
    sSkinName.clear();
    sBuildYear.clear();
    sPrintCaption.clear();
    sAusdruckTitel.clear();
    sLandKz.clear();
    UserDir.clear();
    IniPfad.clear();
    DsPfad.clear();
    EXEPfad.clear();
    DatenPfad.clear();
    BackupPfad.clear();
}

// Assigning a fresh object resets all fields to their defaults, including fields added later.
void TRuecklagen_Abrechnung::Clear() {
    *this = TRuecklagen_Abrechnung();
}

// The query is created in the initializer list because FormCreate already uses it.
TVars::TVars(QObject* parent) : QObject(parent), KNRBEZIBQuery(std::make_unique<TIBQuery>()) {
    setObjectName(QStringLiteral("Vars"));
    FormCreate();
}

TVars::~TVars() {
    FormDestroy();
    delete m_gridSetupMenu;
}

void TVars::FormCreate() {
    bBewAbrPrMietBericht = false;
    iAbrCommitZaehler = 0;
    sPrintCaption = QStringLiteral("Ausdruck aus Tarvion 26");
    // Empty: a report without a title of its own goes by its name.
    sAusdruckTitel.clear();
    try {
        // The settings dialog replaces this value once it has stored a new password.
        sPky = TConstants::PkStr();
    } catch (const std::exception&) {
        // Without the deployment settings no archive password is known; backups refuse an empty one.
        sPky.clear();
    }
    iAbrNachkommastellen = 2;
    BewNrListe = std::make_unique<QList<int>>();
    sListLeer = QStringLiteral("Die Liste enthält keinen Eintrag.");

    KNRBEZIBQuery->objectName = QStringLiteral("KNRBEZIBQuery");
    KNRBEZIBQuery->SetSQL(QStringLiteral("select KBEZ, KKLASSE, USTVOR, KKSTNR, KBEW, KUSCHLNR1, KUSCHLNR2 "
                                         "from konten where ONR=:ONR and KNR=:KNR"));
    AbrUstcxGridTableView1.objectName = QStringLiteral("AbrUstcxGridTableView1");
}

void TVars::FormDestroy() {
    StatusSave(true);
}

// Releases the two lists when bEnde is set and does nothing otherwise; the result is true either
// way. After the release both pointers are null.
bool TVars::StatusSave(bool bEnde) {
    if (bEnde) {
        OArtListe.reset();
        BewNrListe.reset();
    }
    return true;
}

void TVars::StatusLoad() {
    TIBDataSet& st = Main_DM->StatusTableIBDataSet;
    st.Open();
    // NULL becomes -1, which keeps "not set" apart from a stored 0.
    iIstBuchhaltung = st.FieldByName(QStringLiteral("ISTBUCHHALTUNG")).IsNull()
                          ? -1
                          : st.FieldByName("ISTBUCHHALTUNG").AsInteger();
    sGeldSymbol = st.FieldByName(QStringLiteral("GELDSYMBOL")).AsString();
    iLand = LandAusCode(st.FieldByName(QStringLiteral("LAND")).IsNull()
                            ? 0
                            : st.FieldByName(QStringLiteral("LAND")).AsInteger());
    // Austria and Switzerland have their own codes; any other value of iLand gives "D".
    sLandKz = iLand == TLand::Oesterreich ? QStringLiteral("A")
              : iLand == TLand::Schweiz   ? QStringLiteral("CH")
                                          : QStringLiteral("D");
    // The slots count from 1, matching the columns MWSTSATZ1 to MWSTSATZ8; slot 0 is not touched.
    for (int i = 1; i <= 8; ++i)
        Mwst_Saetze[i] = st.FieldByName(QStringLiteral("MWSTSATZ%1").arg(i)).AsFloat();
    OArtListe = std::make_unique<QStringList>(
        QStringLiteral("Gebäude;Haus;Mehrfamilienhaus").split(QLatin1Char(';'), Qt::SkipEmptyParts));
    OArtListe->sort();
    st.Close();
}

namespace {

// Reads the keys of one table into the entries of their numbers (first..last).
void readKeys(UschlList_Typ& list, const QString& table, int iONR, bool bStamm, int first, int last) {
    // Indexed directly by key number, so first and last must lie within 0 to 99.
    std::array<bool, 100> seen{};
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    // The two-argument arg replaces %1 and %2 together, and the next one fills %3: house 12 in
    // buschlu gives "where ONR=12", or "where MKRNR=12" with bStamm.
    q.SetSQL(QStringLiteral("select * from %1 where %2=%3\norder by nr")
                 .arg(table, bStamm ? QStringLiteral("MKRNR") : QStringLiteral("ONR"))
                 .arg(iONR));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int nr = q.FieldByName(QStringLiteral("NR")).AsInteger();
        // The range tests must come before seen[nr], since a number from the table could lie
        // outside the array. If a number occurs twice, the first row read wins.
        if (nr < first || nr > last || seen[nr]) continue;
        seen[nr] = true;
        UschlRec_Typ& e = list[nr];
        e.SNr = nr;
        e.SBez = q.FieldByName(QStringLiteral("BEZ")).AsString().left(15);
        e.SEinh = q.FieldByName(QStringLiteral("EINHEIT")).AsString().left(5);
        e.SArt = SchlArtAusCode(q.FieldByName(QStringLiteral("ART")).AsInteger());
        // Just "J" counts as yes; an empty or different value gives false.
        e.SWEG = q.FieldByName(QStringLiteral("WEG")).AsString() == QLatin1String("J");
        e.bZaehler = q.FieldByName(QStringLiteral("ZAEHLER")).AsString() == QLatin1String("J");
        e.iZSumme = q.FieldByName(QStringLiteral("ZSUMME")).AsInteger();
    }
    q.Close();
    // A key without its row is empty; the engine's figures and the used marks stay.
    for (int nr = first; nr <= last; ++nr) {
        if (seen[nr]) continue;
        UschlRec_Typ& e = list[nr];
        e.SNr = 0;
        e.SBez.clear();
        e.SEinh.clear();
        e.SArt = TSchlArt::Keine;
        e.SWEG = false;
        e.bZaehler = false;
        e.iZSumme = 0;
    }
}

} // namespace

// The two calls share USchlList but fill separate ranges, 1 to 49 and 50 to 99. A buschlu row
// numbered 50 is skipped and cannot overwrite an owner key.
void TVars::UpdateUSchlList(int iONR, bool bStamm) {
    readKeys(USchlList, QStringLiteral("buschlu"), iONR, bStamm, 1, 49);
    readKeys(USchlList, QStringLiteral("euschlu"), iONR, bStamm, 50, 99);
}

// Resets slots 1 to 49 of both tables, then reads the rows of the house into BewVZArten, one slot
// per row in the order the dataset delivers them.
void TVars::mVZArten(int iONR) {
    for (VZArten_Typ* a : {&BewVZArten, &EigVZArten}) {
        for (int i = 1; i <= 49; ++i) {
            a->KNR[i] = 0;
            a->KKLASSE[i] = 0;
            a->BEZ[i].clear();
            a->bSoll[i] = false;
            // Until a row supplies its own priority, a slot ranks by its position.
            a->iPrior[i] = i;
            a->iZeitraum[i] = 0;
            a->rMwstAustria_P[i] = 0;
            a->rMwstAustria_G[i] = 0;
        }
    }
    TIBDataSet& vz = Main_DM->VorauszIBDataSet;
    // Closed first so that the following Open runs the query with the new house number, even if
    // the dataset was still open for another house.
    vz.Close();
    vz.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    vz.Open();
    int j = 1;
    // Takes at most 48 rows, so slot 49 keeps its reset values; further rows are ignored. For a
    // house without rows, bSoll stays false in all the slots reset above.
    for (vz.First(); !vz.Eof() && j <= 48; vz.Next(), ++j) {
        BewVZArten.bSoll[j] = true;
        BewVZArten.BEZ[j] = vz.FieldByName(QStringLiteral("BEZ")).AsString();
        BewVZArten.KKLASSE[j] = vz.FieldByName(QStringLiteral("KKLASSE")).AsInteger();
        BewVZArten.iPrior[j] = vz.FieldByName(QStringLiteral("PRIOR")).AsInteger();
        BewVZArten.iZeitraum[j] = vz.FieldByName(QStringLiteral("SOLL")).AsInteger();
        BewVZArten.iMonat[j] = vz.FieldByName(QStringLiteral("MONAT")).AsInteger();
        BewVZArten.iMwstSatz[j] = vz.FieldByName(QStringLiteral("MWSTSATZ")).AsInteger();
        BewVZArten.KNR[j] = vz.FieldByName(QStringLiteral("KNR")).AsInteger();
        BewVZArten.rMwstAustria_P[j] = vz.FieldByName(QStringLiteral("MWSTSATZ_P")).AsFloat();
        BewVZArten.rMwstAustria_G[j] = vz.FieldByName(QStringLiteral("MWSTSATZ_G")).AsFloat();
    }
    vz.Close();
}

// Takes a percentage and compares it with rates kept as fractions. The result is the slot from 1
// to 8, or 0 if no rate matches.
int MwStIndexIn(const MwstSaetze_Typ& rates, double pWert) {
    // Rates are kept with four decimals as fractions, that is hundredths of a percent; compare at that
    // precision (0.07 * 100 is not exactly 7 in binary floating point).
    const long long wanted = std::llround(pWert * 100.0);
    for (int i = 1; i <= 8; ++i) {
        // For 7 percent wanted is 700, and a rate of 0.07 times 10000 also rounds to 700. The
        // first match wins, so 0 percent finds the first slot holding a zero rate.
        if (std::llround(rates[i] * 10000.0) == wanted) return i;
    }
    return 0;
}

int TVars::mGetMwStIndex(double pWert) {
    return MwStIndexIn(Mwst_Saetze, pWert);
}

// Matching of the staged tenant rows to units, tenant sequence and tenancy, and the hint list.

#include "import/mImpAllg_Datamod.h"
#include "import/mImpEx_datamod.h"
#include "platform/db/TTransaktion.h"

#include <QCoreApplication>

namespace {

// Equal without regard to the case of the letters A to Z only.
bool sameAscii(const QString& a, const QString& b) {
    // Unequal lengths end the comparison here, so the loop can index both texts with the same i.
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        QChar x = a[i], y = b[i];
        // A lower-case letter lies 32 above its capital, so 'a' (97) becomes 'A' (65). Umlauts are
        // left as they are: "Müller" equals "MÜLLER" only if the ü is written the same way in
        // both.
        if (x >= 'a' && x <= 'z') x = QChar(x.unicode() - 32);
        if (y >= 'a' && y <= 'z') y = QChar(y.unicode() - 32);
        if (x != y) return false;
    }
    return true;
}

// One length rule: the staged column, the label shown to the user in the hint, and the highest
// number of characters that raises no hint.
struct Limit {
    const char* col;
    // Holds UTF-8, since a label may contain letters such as ß. laengen decodes it with fromUtf8,
    // while the column name is plain Latin-1.
    const char* shown;
    int max;
};

// Several of these limits are the lengths to which the writers cut the text, for example 100 for
// OBEZ and 35 for OPLZORT. The hint tells the user beforehand that characters will be lost, so a
// changed cut needs a changed limit here.
const Limit kObjektLimits[] = {{"Objektnummer", "Objektnummer", 100},
                               {"Objektstrasse", "Objektstrasse", 100},
                               {"Plzortobjekt", "PLZ Ort", 35},
                               {"Vorname", "Vermieter Name", 35},
                               {"Adressevermieter", "Vermieter Strasse", 35},
                               {"Plzortvermieter", "Vermieter PLZ Ort", 35},
                               {"Auftraggeber", "Vermieter Aktenzeichen", 30},
                               {"frei1text", "Vermieter Ust-IdNr.", 30},
                               {"frei2text", "Vermieter Finanzamt", 40},
                               {"TelefonBeruflich", "Vermieter Tel.", 20},
                               {"Faxnummer", "Vermieter Fax", 20},
                               {"Nachname", "Konto Inhaber", 40},
                               {"NameBank", "Bank Name", 27},
                               {"IBAN", "IBAN", 34}};

// Strasse with 100 and PLZ with 35 match the cuts AppendMieter makes for BSTR and BPLZORT. The
// entry for Mieternummer is the one laengen can be told to pass over.
const Limit kMieterLimits[] = {{"Mieternummer", "Mieternummer", 3},
                               {"Anrede", "Mieter Anrede", 20},
                               {"Strasse", "Mieter Straße", 100},
                               {"PLZ", "Mieter PLZ Ort", 35}};

// Collects the findings of one house or one tenant row in a single text, joined by ". ", so that
// each row gets at most one line in the hint list.
void add(QString& t, const QString& finding) {
    t = t.isEmpty() ? finding : t + QStringLiteral(". ") + finding;
}

// "Zeichen-Anzahl überschritten im Feld: " with one part per text longer than its limit.
template <size_t N> void laengen(QString& t, TDataSet& ds, const Limit (&limits)[N], bool mitMieternummer) {
    QString parts;
    for (const Limit& l : limits) {
        // For import application 2 the tenant number is not held to the limit, so the caller
        // passes false and this entry is skipped.
        if (!mitMieternummer && QLatin1String(l.col) == QLatin1String("Mieternummer")) continue;
        const QString v = ds.FieldByName(QString::fromLatin1(l.col)).AsString();
        // the tenant number is cut after trimming
        const int len =
            int(QLatin1String(l.col) == QLatin1String("Mieternummer") ? ImpTrim(v).size() : v.size());
        // The hint names the excess, not the length: a PLZ Ort of 40 characters with a limit of 35
        // adds "PLZ Ort (5); ". A text of exactly the limit adds nothing.
        if (len > l.max)
            parts += QString::fromUtf8(l.shown) + QStringLiteral(" (") + QString::number(len - l.max) +
                     QStringLiteral("); ");
    }
    if (!parts.isEmpty()) add(t, QStringLiteral("Zeichen-Anzahl überschritten im Feld: ") + parts + '.');
}

// Not empty after trimming and holding a character other than a digit or a blank.
bool sonderzeichen(const QString& v) {
    // "12 345" gives no finding, "12-345" does. An empty field is no finding either, since bank
    // code and account number may be missing.
    const QString s = ImpTrim(v);
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!(c >= '0' && c <= '9') && c != ' ') return true;
    return false;
}

// Limited to A to Z in either case; an umlaut does not count as a letter here.
bool isLetter(QChar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A whole number: optional sign, then decimal digits only.
bool ganzeZahl(const QString& s) {
    // ok stays false for a blank text, because toInt is then not called at all.
    bool ok = false;
    s.trimmed().isEmpty() ? void() : void(s.toInt(&ok));
    // toInt tolerates blanks around the number, so the comparison with the trimmed text is what
    // rejects " 12". A number beyond the range of int fails through ok.
    return ok && s == s.trimmed();
}

} // namespace

// Commits but keeps the transaction context, so a caller can go on reading from a query it has
// open. ProcessData needs this, as it commits after each tenant row while IBQuery1 and IBQuery2
// are still being read.
void TImpEx_DM::commit(std::source_location wo) {
    ImpAllg_DM->ImpIBTransaction.CommitRetaining(wo);
}

// Sorts the staged tenant rows of each ticked house into units and writes unit number, status and
// MieterArt back to each row. dxMemDataForImport remembers the rows handled so far, and every new
// row is looked up in it. iArt is the status for a further tenant in a known unit;
// UpdateStatusAllWhg and CheckAlleWhgBearbeitet work on status 2. Returns false on any exception.
bool TImpEx_DM::ProcessData(int iArt) {
    try {
        dxMemDataForImport.Close();
        dxMemDataForImport.ClearFields();
        dxMemDataForImport.AddField("ONR", TFieldType::Integer);
        dxMemDataForImport.AddField("Objektnummer", TFieldType::String, 250);
        dxMemDataForImport.AddField("Mieternummer", TFieldType::String, 50);
        dxMemDataForImport.AddField("Nachname1", TFieldType::String, 50);
        dxMemDataForImport.AddField(QStringLiteral("Straße"), TFieldType::String, 250);
        dxMemDataForImport.AddField("PLZ", TFieldType::String, 250);
        dxMemDataForImport.AddField(QStringLiteral("Wohnfläche"), TFieldType::Float);
        dxMemDataForImport.AddField("Geschoss", TFieldType::String, 20);
        dxMemDataForImport.AddField("ENR", TFieldType::Integer);
        dxMemDataForImport.AddField("ImpStatus", TFieldType::Integer);
        dxMemDataForImport.Open();
        ObjProcessed = WhgProcessed = GreenCnt = RedCnt = 0;
        ImpAllg_DM->ImpIBTransaction.EnsureStarted();

        IBQuery1.Close();
        IBQuery1.SetSQL(QStringLiteral("SELECT * FROM IOBJEKTE WHERE IMP = 1 ORDER BY ONR"));
        IBQuery1.Open();
        for (; !IBQuery1.Eof(); IBQuery1.Next()) {
            const int onr = IBQuery1.FieldByName("ONR").AsInteger();
            // Counts the units of this house, so ENR starts again at 1 with every house.
            int u = 0;
            IBQuery2.Close();
            // STRASSE DESC puts a tenant's row with a street before the same tenant's rows without
            // one. The row with the address thus opens the unit, and the one without can be
            // recognised below as its follow-up.
            IBQuery2.SetSQL(QStringLiteral("SELECT * FROM IMIETER WHERE ONR = :iONR ORDER BY ONR, ENR, "
                                           "MIETERNUMMER ASC, STRASSE DESC"));
            IBQuery2.ParamByName("iONR").SetAsInteger(onr);
            IBQuery2.Open();
            for (; !IBQuery2.Eof(); IBQuery2.Next()) {
                TDataSet& r = IBQuery2;
                // a unit is its floor, living area and object
                int found = -1;
                const TValue geschoss = r.FieldByName("Geschoss").value();
                const double flaeche = r.FieldByName("Wohnflaeche").AsFloat();
                // The NULL state is compared beside the value, so a missing living area does not
                // match an area of 0. The floor is treated in the same way.
                const bool flaecheNull = r.FieldByName("Wohnflaeche").IsNull();
                // The scan runs from the first remembered row and stops at the first match, which
                // is the row that opened the unit. The test on ONR keeps equal floors and areas of
                // different houses apart.
                for (dxMemDataForImport.First(); !dxMemDataForImport.Eof(); dxMemDataForImport.Next()) {
                    TField& g = dxMemDataForImport.FieldByName("Geschoss");
                    TField& w = dxMemDataForImport.FieldByName(QStringLiteral("Wohnfläche"));
                    if (dxMemDataForImport.FieldByName("ONR").AsInteger() == onr &&
                        g.IsNull() == geschoss.IsNull() && g.AsString() == geschoss.AsString() &&
                        w.IsNull() == flaecheNull && w.AsFloat() == flaeche) {
                        found = dxMemDataForImport.RecNo();
                        break;
                    }
                }
                int enr, status, art;
                // No remembered row has this floor and area, so the row opens a new unit with the
                // next number and needs no decision by the user.
                if (found < 0) {
                    enr = ++u;
                    status = 1;
                    art = 0;
                    ++GreenCnt;
                } else {
                    // The reads of ENR, Nachname1 and Mieternummer that follow take the row the
                    // cursor stands on, so it must be the matched one.
                    dxMemDataForImport.SetRecNo(found);
                    enr = dxMemDataForImport.FieldByName("ENR").AsInteger();
                    // Same name and same number in the same unit, but neither street nor PLZ: the
                    // row is a follow-up of the tenant already found. It gets MieterArt 1, and the
                    // import run takes only its number of persons from its Zeitraumvon instead of
                    // writing a second tenant.
                    if (sameAscii(dxMemDataForImport.FieldByName("Nachname1").AsString(),
                                  r.FieldByName("Nachname1").AsString()) &&
                        sameAscii(ImpMieternummer(dxMemDataForImport.FieldByName("Mieternummer").AsString()),
                                  ImpMieternummer(r.FieldByName("Mieternummer").AsString())) &&
                        ImpTrim(r.FieldByName("Strasse").AsString()).isEmpty() &&
                        ImpTrim(r.FieldByName("PLZ").AsString()).isEmpty()) {
                        status = 1;
                        art = 1;
                        ++GreenCnt;
                    } else {
                        // Any other row in a known unit counts as a tenant of its own. It keeps
                        // the unit's ENR, gets the caller's status and is counted as red.
                        status = iArt;
                        art = 0;
                        ++RedCnt;
                    }
                }
                UpdateStatusWhg(enr, status, art, r.FieldByName("MNR").AsInteger());
                // Needs IBQuery2 to stand on the row just handled, so it must run before Next.
                // Matched rows are remembered as well as new ones.
                AppendWhg(enr, status);
                ++WhgProcessed;
            }
            IBQuery2.Close();
            ++ObjProcessed;
            // Lets the window repaint between two houses; user events can run here while IBQuery1
            // is open.
            QCoreApplication::processEvents();
        }
        IBQuery1.Close();
        dxMemDataForImport.Close();
        return true;
    } catch (...) {
        // The status of rows handled before the failure was already committed row by row and stays
        // in IMIETER.
        dxMemDataForImport.Close();
        return false;
    }
}

// Copies the current row of IBQuery2 into the match table, together with the unit number and
// status just decided. ProcessData compares later rows with these copies.
void TImpEx_DM::AppendWhg(int iENR, int iStatus) {
    TDataSet& r = IBQuery2;
    dxMemDataForImport.Append();
    dxMemDataForImport.FieldByName("ONR").Assign(r.FieldByName("ONR").value());
    dxMemDataForImport.FieldByName("Objektnummer").SetAsString(r.FieldByName("OBJEKTNUMMER").AsString());
    dxMemDataForImport.FieldByName("Mieternummer").SetAsString(r.FieldByName("Mieternummer").AsString());
    dxMemDataForImport.FieldByName("Nachname1").SetAsString(r.FieldByName("Nachname1").AsString());
    dxMemDataForImport.FieldByName("PLZ").SetAsString(r.FieldByName("PLZ").AsString());
    dxMemDataForImport.FieldByName(QStringLiteral("Straße")).SetAsString(r.FieldByName("Strasse").AsString());
    // A NULL area is left unset rather than written as 0, because ProcessData compares the NULL
    // state. The same holds for the floor below.
    if (!r.FieldByName("Wohnflaeche").IsNull())
        dxMemDataForImport.FieldByName(QStringLiteral("Wohnfläche"))
            .SetAsFloat(r.FieldByName("Wohnflaeche").AsFloat());
    if (!r.FieldByName("Geschoss").IsNull())
        dxMemDataForImport.FieldByName("Geschoss").SetAsString(r.FieldByName("Geschoss").AsString());
    dxMemDataForImport.FieldByName("ENR").SetAsInteger(iENR);
    dxMemDataForImport.FieldByName("ImpStatus").SetAsInteger(iStatus);
    dxMemDataForImport.Post();
}

// Writes the decision for one staged row, found by its MNR, and commits it at once. ENR and
// MieterArt are what SetTempMNR later groups and filters by.
void TImpEx_DM::UpdateStatusWhg(int pENR, int pIStat, int pMieterArt, int pMNR) {
    ImpTempIBSQL.Close();
    ImpTempIBSQL.SetSQLIfChanged(QStringLiteral(
        "UPDATE IMIETER SET ENR = :ENR, ImpStatus = :IStat, MieterArt = :iMieterArt WHERE MNR = :MNR"));
    ImpTempIBSQL.ParamByName("ENR").SetAsInteger(pENR);
    ImpTempIBSQL.ParamByName("IStat").SetAsInteger(pIStat);
    ImpTempIBSQL.ParamByName("iMieterArt").SetAsInteger(pMieterArt);
    ImpTempIBSQL.ParamByName("MNR").SetAsInteger(pMNR);
    ImpTempIBSQL.ExecQuery();
    commit();
}

// Turns status 2 into 1 for the rows of all staged houses, ticked or not. Until ProcessData sets
// status 2 again, CheckAlleWhgBearbeitet then counts 0 houses.
void TImpEx_DM::UpdateStatusAllWhg() {
    ImpTempIBSQL.Close();
    ImpTempIBSQL.SetSQL(QStringLiteral("UPDATE IMIETER SET ImpStatus = 1 WHERE ImpStatus = 2"));
    ImpTempIBSQL.ExecQuery();
    commit();
}

// Writes pImp into the tick of every house not yet imported: 0 clears all ticks, 1 sets them.
// IBDataSetIObjekte is closed before the update and opened after it, so that it shows the new
// ticks.
void TImpEx_DM::SetAllUnChecked(int pImp) {
    IBDataSetIObjekte.Close();
    ImpAllg_DM->ImpIBTransaction.EnsureStarted();
    ImpTempIBSQL.Close();
    ImpTempIBSQL.SetSQL(QStringLiteral("UPDATE IOBJEKTE SET IMP = :iIMP WHERE IMPORTIERT = 0"));
    ImpTempIBSQL.ParamByName("iIMP").SetAsInteger(pImp);
    ImpTempIBSQL.ExecQuery();
    commit();
    IBDataSetIObjekte.Open();
}

// Returns the number of ticked, not yet imported houses that still have a tenant row of status 2.
// EXISTS counts houses, not rows: a house with three such rows adds 1. With 0 nothing is left to
// decide.
int TImpEx_DM::CheckAlleWhgBearbeitet() {
    if (ImpAllg_DM->ImpIBTransaction.InTransaction()) commit();
    IBQuery3.Close();
    IBQuery3.SetSQL(
        QStringLiteral("SELECT COUNT(*) FROM IOBJEKTE O WHERE O.IMP = 1 AND O.IMPORTIERT = 0 AND "
                       "EXISTS (SELECT 1 FROM IMIETER M WHERE M.ONR = O.ONR AND M.IMPSTATUS = 2)"));
    IBQuery3.Open();
    const int n = IBQuery3.Fields(0).AsInteger();
    IBQuery3.Close();
    return n;
}

// Gives each tenant of a unit a sequence number in TMNR and the full span of the tenancy in the
// TMPZEITRAUM columns. AppendMieter builds the account number from TMNR and creates the unit for
// TMNR 0, so this must run before the tenants are written. ENR and MieterArt must be set by then.
bool TImpEx_DM::SetTempMNR() {
    // one unit; inside the import run a part of it
    TTransaktion folge(ImpAllg_DM->ImpIBTransaction);
    IBQuery1.Close();
    IBQuery1.SetSQL(QStringLiteral("SELECT * FROM IOBJEKTE WHERE IMP = 1 AND IMPORTIERT = 0 ORDER BY ONR"));
    IBQuery1.Open();
    for (; !IBQuery1.Eof(); IBQuery1.Next()) {
        const int onr = IBQuery1.FieldByName("ONR").AsInteger();
        IBQuery2.Close();
        // Follow-up rows get no sequence number, as they are not written as tenants. The order by
        // ENR keeps the rows of a unit together, and the order by period makes the latest tenant
        // the last one.
        IBQuery2.SetSQL(
            QStringLiteral("SELECT * FROM IMIETER WHERE ONR = :iONR AND MIETERART <> 1 ORDER BY ONR, "
                           "ENR, Zeitraumvon asc, Zeitraumbis asc"));
        IBQuery2.ParamByName("iONR").SetAsInteger(onr);
        IBQuery2.Open();
        // p is the position of the row within its unit, k the number of rows there; both start
        // anew when ENR changes.
        int prevEnr = -1, p = 0, k = 0;
        for (; !IBQuery2.Eof(); IBQuery2.Next()) {
            const int enr = IBQuery2.FieldByName("ENR").AsInteger();
            if (enr != prevEnr) {
                p = 1;
                IBQuery3.Close();
                // The condition on MIETERART must be the same as in the outer query. Otherwise p
                // would not reach k at the last row, and no tenant of the unit would get 0.
                IBQuery3.SetSQLIfChanged(
                    QStringLiteral("SELECT count(*) As MCnt FROM IMIETER WHERE ONR = :iONR "
                                   "AND ENR = :iENR AND MIETERART <> 1"));
                IBQuery3.ParamByName("iONR").SetAsInteger(onr);
                IBQuery3.ParamByName("iENR").SetAsInteger(enr);
                IBQuery3.Open();
                k = IBQuery3.Fields(0).AsInteger();
                IBQuery3.Close();
                prevEnr = enr;
            } else {
                ++p;
            }
            // The last row of a unit gets 0, the others their position: three tenants get 1, 2, 0,
            // and a single tenant gets 0.
            const int tmnr = p == k ? 0 : p;
            // tenancy: earliest start and latest end of the tenant's rows in the unit
            IBQuery4.Close();
            // Without a condition on MIETERART, so the follow-up rows count too: a row from
            // January to June and its follow-up from July to December give January to December.
            IBQuery4.SetSQLIfChanged(
                QStringLiteral("SELECT MIN(ZEITRAUMVON), MAX(ZEITRAUMBIS) FROM IMIETER WHERE "
                               "ONR = :iONR AND ENR = :iENR AND MIETERNUMMER = :sMNR"));
            IBQuery4.ParamByName("iONR").SetAsInteger(onr);
            IBQuery4.ParamByName("iENR").SetAsInteger(enr);
            IBQuery4.ParamByName("sMNR").SetAsString(IBQuery2.FieldByName("MIETERNUMMER").AsString());
            IBQuery4.Open();
            const TValue von = IBQuery4.Fields(0).value(), bis = IBQuery4.Fields(1).value();
            IBQuery4.Close();
            // Only a date that differs from the row's own is written; otherwise the TMPZEITRAUM
            // column keeps what it holds.
            const bool neuVon = !(von == IBQuery2.FieldByName("ZEITRAUMVON").value());
            const bool neuBis = !(bis == IBQuery2.FieldByName("ZEITRAUMBIS").value());
            QString sql = QStringLiteral("UPDATE IMIETER SET TMNR = :iTMNR");
            if (neuVon) sql += QStringLiteral(", TMPZEITRAUMVON = :dtUPD");
            // The end date takes the name dtUPD when it is the only one and dtUPD2 when the start
            // is written too. The assignments below choose the name by the same rule and must
            // change with it.
            if (neuBis)
                sql += neuVon ? QStringLiteral(", TMPZEITRAUMBIS = :dtUPD2")
                              : QStringLiteral(", TMPZEITRAUMBIS = :dtUPD");
            sql += QStringLiteral(" WHERE MNR = :iMNR");
            ImpTempIBSQL.Close();
            ImpTempIBSQL.SetSQLIfChanged(sql);
            ImpTempIBSQL.ParamByName("iTMNR").SetAsInteger(tmnr);
            if (neuVon) ImpTempIBSQL.ParamByName("dtUPD").Assign(von);
            if (neuBis) ImpTempIBSQL.ParamByName(neuVon ? "dtUPD2" : "dtUPD").Assign(bis);
            ImpTempIBSQL.ParamByName("iMNR").SetAsInteger(IBQuery2.FieldByName("MNR").AsInteger());
            ImpTempIBSQL.ExecQuery();
        }
        IBQuery2.Close();
    }
    IBQuery1.Close();
    // Reached only when every row was written; a failure leaves as an exception before this line.
    folge.Commit();
    return true;
}

// Stores the two period filters for later calls and opens the staged rows not yet imported. The
// filters are appended to the WHERE clause as they are, so each must be empty or begin with a
// blank and AND. Returns true if at least one house is there, false if there is none or if opening
// failed.
bool TImpEx_DM::TarvionDatenImportContinue(const QString& pZeitraumObj, const QString& pZeitraumMieter) {
    ieZeitraumObj = pZeitraumObj;
    ieZeitraumMieter = pZeitraumMieter;
    try {
        for (TIBQuery* q :
             {static_cast<TIBQuery*>(&IBDataSetIObjekte), static_cast<TIBQuery*>(&IBDataSetIMieter),
              static_cast<TIBQuery*>(&IBDataSetITermine)}) {
            q->SetDatabase(&ImpAllg_DM->ImpIBDatabase);
            q->SetTransaction(&ImpAllg_DM->ImpIBTransaction);
        }
        // Appointments exist for import application 2 only. Otherwise the dataset is not opened
        // here, and VelmaroDatenImportNew returns 0 when it finds it closed.
        if (ImpVars->ieImpApp == 2) {
            IBDataSetITermine.Close();
            IBDataSetITermine.SetSelectSQL(
                QStringLiteral("SELECT * FROM ITermine WHERE Importiert = 0 ORDER BY keySchedule"));
            IBDataSetITermine.Open();
        }
        IBDataSetIObjekte.Close();
        IBDataSetIObjekte.SetSelectSQL(QStringLiteral("SELECT * FROM IObjekte WHERE Importiert = 0") +
                                       pZeitraumObj + QStringLiteral(" ORDER BY ONR"));
        IBDataSetIObjekte.Open();
        const int n = IBDataSetIObjekte.RecordCount();
        IBDataSetIMieter.Close();
        IBDataSetIMieter.SetSelectSQL(
            QStringLiteral("SELECT * FROM IMieter WHERE Importiert = 0 AND MieterArt <> 1") +
            pZeitraumMieter + QStringLiteral(" ORDER BY ONR, ENR, Zeitraumvon desc, Zeitraumbis desc"));
        IBDataSetIMieter.Open();
        return n > 0;
    } catch (...) {
        return false;
    }
}

void TImpEx_DM::IDataSetsClose() {
    IBDataSetIObjekte.Close();
    IBDataSetIMieter.Close();
    IBDataSetITermine.Close();
}

void TImpEx_DM::TempMemDataImportDel() {
    if (dxMemDataForImport.Active()) dxMemDataForImport.EmptyTable();
}

// Fills dxMemDataHinweise with one line per ticked house or tenant row that has findings, and
// changes no staged row. ImportRun shows the list before the import and drops it afterwards.
void TImpEx_DM::CheckImportDaten() {
    dxMemDataHinweise.Close();
    dxMemDataHinweise.ClearFields();
    dxMemDataHinweise.AddField("HId", TFieldType::Integer);
    // Just wide enough for "Wohnung", the longer of the two kinds written here.
    dxMemDataHinweise.AddField("Art", TFieldType::String, 7);
    dxMemDataHinweise.AddField("Bez", TFieldType::String, 255);
    dxMemDataHinweise.AddField("IHinweis", TFieldType::String, 500);
    dxMemDataHinweise.Open();
    int hid = 0;
    auto hinweis = [&](const QString& art, const QString& bez, const QString& text) {
        dxMemDataHinweise.Append();
        dxMemDataHinweise.FieldByName("HId").SetAsInteger(++hid);
        dxMemDataHinweise.FieldByName("Art").SetAsString(art);
        // Cut to the column's width, as is the hint text below with 500.
        dxMemDataHinweise.FieldByName("Bez").SetAsString(bez.left(255));
        dxMemDataHinweise.FieldByName("IHinweis").SetAsString(text.left(500));
        dxMemDataHinweise.Post();
    };
    // Opens the houses without any period filter if the caller has not opened them, and thereby
    // empties the stored filters.
    if (!IBDataSetIObjekte.Active()) TarvionDatenImportContinue({}, {});
    TDataSet& o = IBDataSetIObjekte;
    for (o.First(); !o.Eof(); o.Next()) {
        if (o.FieldByName("IMP").AsInteger() != 1) continue;
        QString t;
        laengen(t, o, kObjektLimits, true);
        if (sonderzeichen(o.FieldByName("Bankleitzahl").AsString()))
            add(t, QStringLiteral("Bankleitzahl hat Sonderzeichen und/oder Buchstaben"));
        if (sonderzeichen(o.FieldByName("Kontonummer").AsString()))
            add(t, QStringLiteral("Kontonummer hat Sonderzeichen und/oder Buchstaben"));
        const QString iban = ImpTrim(o.FieldByName("IBAN").AsString());
        if (!iban.isEmpty()) {
            // Blanks between the groups count towards the 20 characters, as only the ends were
            // trimmed.
            if (iban.size() < 20) {
                add(t, QStringLiteral("Die Länge der IBAN / Die IBAN ist falsch."));
            } else if (isLetter(iban[0]) && isLetter(iban[1])) {
                bool bad = false;
                // After the two letters of the country code, digits and blanks are accepted.
                for (int i = 2; i < iban.size(); ++i)
                    if (!(iban[i] >= '0' && iban[i] <= '9') && iban[i] != ' ') bad = true;
                if (bad)
                    add(t,
                        QStringLiteral("Die IBAN ist falsch / IBAN hat Sonderzeichen und/oder Buchstaben."));
            }
        }
        const QString objNr = o.FieldByName("OBJEKTNUMMER").AsString();
        if (!t.isEmpty()) hinweis(QStringLiteral("Haus"), objNr, t);

        const int onr = o.FieldByName("ONR").AsInteger();
        IBQuery2.Close();
        IBQuery2.SetSQL(
            QStringLiteral("SELECT * FROM IMIETER WHERE ONR = :iONR ORDER BY ONR, ENR, MIETERNUMMER ASC, "
                           "STRASSE DESC, Zeitraumvon desc, Zeitraumbis desc"));
        IBQuery2.ParamByName("iONR").SetAsInteger(onr);
        IBQuery2.Open();
        TDataSet& m = IBQuery2;
        for (; !m.Eof(); m.Next()) {
            // A follow-up row has neither street nor PLZ by its nature, so it is not checked for
            // missing data.
            if (m.FieldByName("MIETERART").AsInteger() == 1 && !m.FieldByName("MIETERART").IsNull()) continue;
            QString t;
            // The tenant number is checked for length and digits except with import application 2.
            const bool kind1 = ImpVars->ieImpApp != 2;
            laengen(t, m, kMieterLimits, kind1);
            if (kind1 && !ganzeZahl(m.FieldByName("Mieternummer").AsString()))
                add(t, QStringLiteral("Mieternummer hat Sonderzeichen und/oder Buchstaben"));
            // The lookup below compares these four with "=", which matches nothing in SQL when a
            // value is NULL, so it is left out then.
            const char* vier[] = {"Mieternummer", "Nachname1", "Geschoss", "Wohnflaeche"};
            bool nullFeld = false;
            for (const char* c : vier)
                if (m.FieldByName(c).IsNull()) nullFeld = true;
            if (!nullFeld) {
                IBQuery3.Close();
                IBQuery3.SetSQLIfChanged(QStringLiteral(
                    "SELECT STRASSE, PLZ FROM IMIETER WHERE ONR = :iONR AND MIETERNUMMER = :sMNR AND "
                    "NACHNAME1 = :sName AND GESCHOSS = :sGeschoss AND WOHNFLAECHE = :rFl AND IMPORTIERT = "
                    "0"));
                IBQuery3.ParamByName("iONR").SetAsInteger(onr);
                IBQuery3.ParamByName("sMNR").SetAsString(m.FieldByName("Mieternummer").AsString());
                IBQuery3.ParamByName("sName").SetAsString(m.FieldByName("Nachname1").AsString());
                IBQuery3.ParamByName("sGeschoss").SetAsString(m.FieldByName("Geschoss").AsString());
                IBQuery3.ParamByName("rFl").Assign(m.FieldByName("Wohnflaeche").value());
                IBQuery3.Open();
                // Street and PLZ are judged only if the tenant has a single row in the unit. With
                // a follow-up row the count is 2 and no finding arises.
                if (IBQuery3.RecordCount() == 1) {
                    const bool ohneStr = ImpTrim(IBQuery3.Fields(0).AsString()).isEmpty();
                    const bool ohnePlz = ImpTrim(IBQuery3.Fields(1).AsString()).isEmpty();
                    if (ohneStr || ohnePlz)
                        add(t, QStringLiteral("Fehlende Daten: ") +
                                   (ohneStr ? QStringLiteral("Straße; ") : QString()) +
                                   (ohnePlz ? QStringLiteral("PLZ Ort; ") : QString()));
                }
                IBQuery3.Close();
            }
            // The staged columns are named Z1alt to Z4alt for the first four meters and StandaltZ5
            // to StandaltZ10 for the rest. Equal readings are accepted, and several wrong meters
            // give one finding.
            bool zaehler = false;
            for (int n = 1; n <= 4; ++n)
                if (m.FieldByName(QStringLiteral("Z%1alt").arg(n)).AsFloat() >
                    m.FieldByName(QStringLiteral("Z%1neu").arg(n)).AsFloat())
                    zaehler = true;
            for (int n = 5; n <= 10; ++n)
                if (m.FieldByName(QStringLiteral("StandaltZ%1").arg(n)).AsFloat() >
                    m.FieldByName(QStringLiteral("StandneuZ%1").arg(n)).AsFloat())
                    zaehler = true;
            if (zaehler) add(t, QStringLiteral("Zählerstand alt größer als Zählerstand neu"));
            if (!t.isEmpty())
                hinweis(QStringLiteral("Wohnung"),
                        objNr + QStringLiteral(" | ") + m.FieldByName("Nachname1").AsString() +
                            QStringLiteral(", ") + m.FieldByName("Strasse").AsString() +
                            QStringLiteral(", ") + m.FieldByName("PLZ").AsString() + QStringLiteral(", ") +
                            m.FieldByName("Geschoss").AsString(),
                        t);
        }
        IBQuery2.Close();
    }
}

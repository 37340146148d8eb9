/*
 * Builds the row of a new house with default values, then its accounts and keys. mNeuesHausAnlegen
 * takes a free number, fills and posts the OBJEKTE row, trying further numbers when the insert is
 * refused, and passes the final number to mKontenUndSchluesselAnlegen. That one copies template
 * accounts, adds reserve accounts depending on the kind of house and points two shared datasets at
 * the new number. A finished house is not committed here; after a database error the begun data is
 * taken back. Both work through shared state: Vars->iAktObj, iObjektArt and the datasets of the
 * data modules.
 */
#include "masterdata/uHausNeu.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "platform/db/TTransaktion.h"

#include <QDate>

namespace {

// Stands alone in the closing texts _1 and _2 and begins both closing texts _3.
const QString kMahnAbschluss = QStringLiteral("Sollten Sie die Zahlung bereits vorgenommen haben, dann "
                                              "setzen Sie sich bitte mit uns in Verbindung, um den "
                                              "Sachverhalt zu klären.");

// Columns of OBJEKTE that a new house takes from the sample house. A name added here is copied, or
// cleared when there is no sample house, along with the rest.
const char* const kBriefTexte[] = {"ABRNKEINLTEXT",          "ABRNKABSCHLTEXTGUTH",
                                   "ABRNKABSCHLTEXTNACHZ",   "ABRWEGEINLTEXT",
                                   "ABRWEGABSCHLTEXTGUTH",   "ABRWEGABSCHLTEXTNACHZ",
                                   "WIPLEINLTEXT",           "WIPLABSCHLTEXT",
                                   "ABRWEGANSCHREIBEN_EINL", "ABRWEGANSCHREIBEN_NACHZ",
                                   "ABRWEGANSCHREIBEN_GUTH", "ABRWEGANSCHREIBEN_ABSCHL"};

// This and setzeZahl write into the current row, so they belong between Append or Edit and the
// Post.
void setzeText(TDataSet& ds, const char* feld, const QString& wert) {
    ds.FieldByName(QString::fromLatin1(feld)).SetAsString(wert);
}
void setzeZahl(TDataSet& ds, const char* feld, int wert) {
    ds.FieldByName(QString::fromLatin1(feld)).SetAsInteger(wert);
}

// Reserve accounts of an owners' association house.
void mRuecklagenKontenAnlegen(int iONr) {
    // min() returns one row even when the house has no reserve position; its value is then null
    // and pos stays an invalid QVariant. With positions 12 and 15 the accounts get 12.
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select min(NR) from RUECKPOS where ONR = :ONR"));
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONr);
    q.Open();
    const QVariant pos = q.Fields(0).IsNull() ? QVariant() : QVariant(q.Fields(0).AsInteger());
    q.Close();
    q.SetSQL(QStringLiteral("select OBEZ from OBJEKTE where ONR = :ONR"));
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONr);
    q.Open();
    const QString haus = q.IsEmpty() ? QString() : q.Fields(0).AsString();
    q.Close();
    struct TKonto {
        int knr;
        QString bez;
        int kkstnr, kklasse, ea;
        bool schluessel;
    };
    // "Rücklagen " takes 10 of the 88 characters, which leaves 78 for the name of the house.
    const TKonto konten[] = {{30100, QStringLiteral("Entnahme Rücklagen"), 1, 19, 1, true},
                             {840, (QStringLiteral("Rücklagen ") + haus).left(88), 3, 27, 3, false}};
    // The dataset must already be open; mKontenUndSchluesselAnlegen calls this between its Open
    // and the later Close.
    TIBDataSet& k = DM_2->KontenIBDataSet;
    for (const TKonto& t : konten) {
        // The template accounts are in place by now and may include this number. An existing
        // account only gets its RLPOS set and keeps its other values, so a second call adds no
        // duplicate.
        q.SetSQL(QStringLiteral("select count(*) from KONTEN where ONR = :ONR and KNR = :KNR"));
        q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONr);
        q.ParamByName(QStringLiteral("KNR")).SetAsInteger(t.knr);
        q.Open();
        const bool da = q.Fields(0).AsInteger() > 0;
        q.Close();
        if (da) {
            // TempIBSQL is shared by the program, so it is closed before its text is replaced and
            // again after use.
            TIBSQL& u = Main_DM->TempIBSQL;
            u.Close();
            u.SetSQL(QStringLiteral("update konten set RLPOS=:RLPOS where ONR=:ONR and KNR=:KNR"));
            u.ParamByName(QStringLiteral("RLPOS")).SetValue(pos);
            u.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONr);
            u.ParamByName(QStringLiteral("KNR")).SetAsInteger(t.knr);
            u.ExecQuery();
            u.Close();
            continue;
        }
        k.Append();
        setzeZahl(k, "ONR", iONr);
        setzeZahl(k, "KNR", t.knr);
        setzeText(k, "KBEZ", t.bez);
        setzeText(k, "KBEW", QStringLiteral("N"));
        k.FieldByName(QStringLiteral("KBRUTTOWJ")).SetAsCurrency(Currency());
        setzeText(k, "KVERTEILUNG", QStringLiteral("N"));
        setzeZahl(k, "KKSTNR", t.kkstnr);
        setzeZahl(k, "KKLASSE", t.kklasse);
        setzeZahl(k, "EA", t.ea);
        setzeZahl(k, "IFREI1", 0);
        setzeZahl(k, "KUST", 0);
        if (t.schluessel) {
            setzeZahl(k, "KUSCHLNR1", 52);
            setzeZahl(k, "KUSCHLPROZ1", 10000);
        }
        k.FieldByName(QStringLiteral("RLPOS")).SetValue(pos);
        k.Post();
    }
}

} // namespace

// The steps build on each other: the template accounts come first, so that
// mRuecklagenKontenAnlegen can see which numbers exist, and the shared datasets are pointed at the
// new house last. An error outside the template loop is not caught here and ends up with the
// caller.
void mKontenUndSchluesselAnlegen(int iONr, int iHausArt) {
    TIBDataSet& k = DM_2->KontenIBDataSet;
    k.Close();
    // No house has the number -1, so the dataset opens empty and serves only to append rows.
    k.SetSelectSQL(QStringLiteral("select * from konten where ONR=-1"));
    k.Open();
    Vars->UpdateUSchlList(13, true);

    TIBQuery s(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    // Kind 0 takes the templates with KBEW 'J', any other kind those with 'N'; templates without a
    // value go into both.
    s.SetSQL(QStringLiteral("select * from stammkto\nwhere ONR=:IONR\n") +
             (iHausArt == 0 ? QStringLiteral("and ((KBEW='J') or (KBEW IS NULL))")
                            : QStringLiteral("and ((KBEW='N') or (KBEW IS NULL))")) +
             QStringLiteral("\nand KNR<100000"));
    s.ParamByName(QStringLiteral("IONR")).SetAsInteger(13);
    s.Open();
    for (s.First(); !s.Eof(); s.Next()) {
        try {
            k.Append();
            // Goes by the columns of KONTEN: a template column that KONTEN lacks is ignored, and a
            // KONTEN column that the template lacks is left untouched.
            for (int i = 0; i < k.FieldCount(); ++i) {
                TField& f = k.Fields(i);
                if (TField* t = s.FindField(f.FieldName())) f.Assign(t->value());
            }
            // Must follow the loop, which has just copied the ONR of the template, 13, into the
            // row.
            setzeZahl(k, "ONR", iONr);
            // Amounts of the template are not taken over; the new account starts at 0.
            for (const char* betrag : {"KBRUTTO", "OPBETRAG", "KWBRUTTO", "KWBRUTTOALT", "KBRUTTOWJ"})
                if (TField* f = k.FindField(QString::fromLatin1(betrag))) f->SetAsCurrency(Currency());
            k.Post();
        } catch (const EDatabaseError&) {
            // A template account that cannot be copied is left out.
            k.Cancel();
        }
    }
    s.Close();
    // Nothing is committed here: the house dialog's save does it, its cancel rolls the house back.
    if (iHausArt != 0) mRuecklagenKontenAnlegen(iONr);
    DM_2->mUschluEinfuegen(iONr, false);
    Vars->UpdateUSchlList(iONr, false);

    k.Close();
    // Both shared datasets get their select and the new number but stay closed here; opening them
    // later reads the accounts and keys of this house. It also replaces the select on ONR -1 that
    // was used for appending.
    k.SetSelectSQL(
        QStringLiteral("SELECT * FROM KONTEN WHERE ONR = :IONR AND KNR < 99999 AND KKLASSE = 1 AND EA = 1"));
    k.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONr);
    TIBDataSet& b = DM_2->BUschluIBDataSet;
    b.Close();
    b.SetSelectSQL(QStringLiteral("select * from BUSCHLU where ONR = :iONR and NR in (2,3,4,5,6,7,8,30,47)"));
    b.ParamByName(QStringLiteral("iONR")).SetAsInteger(iONr);
}

// On success the new house stays the current one in Vars->iAktObj. On false iNeuNr may already
// hold the last number tried, so the caller should use it only after true.
bool mNeuesHausAnlegen(int& iNeuNr) {
    // Kept for the failure path, which makes this house the current one again.
    const int iAltOnr = Vars->iAktObj;
    int nr = Vars->mGetObjNumEx(true);
    {
        // With every number from 1 to 996 taken the answer is a number in use.
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QStringLiteral("select count(*) from objekte where ONR = :ONR"));
        q.ParamByName(QStringLiteral("ONR")).SetAsInteger(nr);
        q.Open();
        const bool belegt = q.Fields(0).AsInteger() > 0;
        q.Close();
        if (belegt || nr < 1 || nr > 996) {
            Vars->MyMessageDlg(
                QStringLiteral("Es kann kein neues Haus angelegt werden: alle Hausnummern von 1 "
                               "bis 996 sind vergeben."),
                TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            return false;
        }
    }
    iNeuNr = nr;
    Vars->iAktObj = nr;
    TIBDataSet& o = Main_DM->ObjekteIBDataset;
    try {
        // As with the accounts, -1 finds no row, so the dataset is empty before the Append.
        o.Close();
        o.ParamByName(QStringLiteral("IONR")).SetAsInteger(-1);
        o.Open();
        o.Append();
        setzeZahl(o, "ONR", nr);
        for (const char* f : {"HUWERT", "BELNR"})
            setzeZahl(o, f, 0);
        // Each of the two pairs adds up to 100: 30 + 70.
        setzeZahl(o, "BUSCHLPROZ1", 30);
        setzeZahl(o, "BUSCHLPROZ2", 70);
        setzeZahl(o, "WUSCHLPROZ1", 30);
        setzeZahl(o, "WUSCHLPROZ2", 70);
        setzeText(o, "HEIZEXTERN", QStringLiteral("N"));
        setzeText(o, "ART", QStringLiteral("Haus"));
        setzeText(o, "ARCHIVIERT", QStringLiteral("N"));
        setzeZahl(o, "MAHNGEB1", 5);
        setzeZahl(o, "MAHNGEB2", 10);
        setzeZahl(o, "MAHNGEB3", 15);
        setzeZahl(o, "MAHNENAB", 1);
        setzeZahl(o, "MAHNTAGE1", 7);
        setzeZahl(o, "MAHNTAGE2", 14);
        setzeZahl(o, "MAHNTAGE3", 21);
        setzeZahl(o, "MAHNZIEL_TAGE", 10);
        setzeZahl(o, "SOLLTAG", 1);
        o.FieldByName(QStringLiteral("BMAHNEINL_1")).Clear();
        for (const char* f : {"BMAHNABSCHL_1", "BMAHNABSCHL_2", "EMAHNABSCHL_1", "EMAHNABSCHL_2"})
            setzeText(o, f, kMahnAbschluss);
        setzeText(o, "BMAHNEINL_2",
                  QStringLiteral(
                      "trotz unserer ersten Mahnung zeigt Ihr Mietkonto per heute einen Rückstand auf."));
        setzeText(
            o, "BMAHNEINL_3",
            QStringLiteral(
                "trotz unserer ersten beiden Mahnungen zeigt Ihr Mietkonto per heute einen Rückstand auf."));
        setzeText(o, "BMAHNABSCHL_3",
                  kMahnAbschluss +
                      QStringLiteral("Sollten Sie den Betrag nicht innerhalb der nächsten drei Tagen "
                                     "entrichten, sehen wir uns gezwungen, Ihnen gemäß den Bedingungen "
                                     "unseres Mietvertrags zu kündigen."));
        setzeText(o, "EMAHNEINL_1", QStringLiteral("Ihr Konto zeigt per heute einen Rückstand auf."));
        setzeText(
            o, "EMAHNEINL_2",
            QStringLiteral("trotz unserer ersten Mahnung zeigt Ihr Konto per heute einen Rückstand auf."));
        setzeText(
            o, "EMAHNEINL_3",
            QStringLiteral(
                "trotz unserer ersten beiden Mahnungen zeigt Ihr Konto per heute einen Rückstand auf."));
        setzeText(o, "EMAHNABSCHL_3",
                  kMahnAbschluss +
                      QStringLiteral("Sollten Sie den Betrag nicht innerhalb der nächsten drei Tagen "
                                     "entrichten, sehen wir uns gezwungen, das gerichtliche "
                                     "Mahnverfahren einzuleiten."));
        setzeText(o, "MAHNALT", QStringLiteral("J"));
        // Statement options: only lines whose total and share are both 0 are left out, so the
        // statement shows the column of total costs.
        setzeText(o, "ABRCBWERTE", QStringLiteral("0;0;0;0"));

        // The letter texts of the sample house.
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        // 997 lies outside the range 1 to 996 given to new houses, so the sample house is never
        // overwritten by one.
        q.SetSQL(QStringLiteral("select * from objekte where ONR = 997"));
        q.Open();
        for (const char* f : kBriefTexte) {
            TField& ziel = o.FieldByName(QString::fromLatin1(f));
            if (q.IsEmpty())
                ziel.Clear();
            else
                ziel.Assign(q.FieldByName(QString::fromLatin1(f)).value());
        }
        q.Close();
        // No landlord yet: the house dialog asks for one; another house's is never taken over.
        for (int i = 1; i <= 99; ++i)
            if (TField* f = o.FindField(QStringLiteral("GA%1").arg(i))) f->SetAsCurrency(Currency());
        for (int i = 1; i <= 12; ++i) {
            o.FieldByName(QStringLiteral("HFREI%1").arg(i)).SetAsString(QStringLiteral("Frei %1").arg(i));
            o.FieldByName(QStringLiteral("WFREI%1").arg(i)).SetAsString(QStringLiteral("Frei %1").arg(i));
        }
        // Marked as being made until the house dialog saves it: a program ended before that leaves the
        // house for the next start to remove (a sub-dialog's save commits the row on the way).
        setzeZahl(o, "IN_ANLAGE", Vars->mEigeneVerbindung());
        // Another PC may be making a house of the same number at this moment: its row, not committed
        // yet, is not seen by mGetObjNumEx until the insert meets it. The next free number is taken then.
        QList<int> belegt;
        // A refused Post leaves the row in insert state with its values, so only the number has to
        // be exchanged before the next try. The loop ends with a successful Post or with an
        // exception, which the outer catch handles.
        for (;;) {
            try {
                o.Post();
                break;
            } catch (const EDatabaseError& e) {
                nr = Vars->mObjNumNachKonflikt(e, belegt, nr);
                // nr, iNeuNr, Vars->iAktObj and ONR have to change together; otherwise the
                // accounts or the caller would work with a number that belongs to another house.
                iNeuNr = nr;
                Vars->iAktObj = nr;
                setzeZahl(o, "ONR", nr);
            }
        }
        // The row is opened again for the two dates, and this method does not post them: on
        // success the dataset is handed over in edit state.
        o.Edit();
        iObjektArt = TObjektArt::Mietshaus;
        const int jahr = QDate::currentDate().year();
        o.FieldByName(QStringLiteral("BKVON")).SetAsDate(QDate(jahr, 1, 1));
        o.FieldByName(QStringLiteral("BKBIS")).SetAsDate(QDate(jahr, 12, 31));
        // Only after the loop above, because the number can still change until the Post succeeds
        // and the accounts are stored under it.
        mKontenUndSchluesselAnlegen(nr, static_cast<int>(iObjektArt));
    } catch (const EDatabaseError& e) {
        // Filled only when the cleanup fails as well; it is added to the message, so the first
        // error is not lost.
        QString sReste;
        try {
            // An open insert or edit is dropped before the rollback. In Browse or Inactive, for
            // instance when the Open itself failed, there is nothing to cancel.
            if (o.State() != TDataSetState::Browse && o.State() != TDataSetState::Inactive) o.Cancel();
            // The half-made house is pending: it goes back. A row committed on the way is removed only
            // when it is this program's own (the number may be another PC's house).
            Main_DM->mVerwerfen();
            // Runs after the rollback in a transaction of its own, so the check sees only what was
            // really committed before. The deletion is committed separately, and an error in it
            // goes to the inner catch.
            TTransaktion entfernen(Main_DM->IBTransaction1);
            if (Vars->mHausInAnlage(nr, Vars->mEigeneVerbindung())) Vars->mHausMitAdressenLoeschen(nr);
            entfernen.Commit();
        } catch (const EDatabaseError& e2) {
            sReste = QStringLiteral("\r\n\r\nDie angefangenen Daten des Hauses %1 konnten nicht entfernt "
                                    "werden:\r\n")
                         .arg(nr) +
                     mDBFehlerText(e2);
        }
        // Restored whether or not the cleanup worked, and before the message is shown. The message
        // names the last number tried, which may differ from the first.
        Vars->iAktObj = iAltOnr;
        Vars->MyMessageDlg(QStringLiteral("Das neue Haus %1 konnte nicht angelegt werden:\r\n\r\n").arg(nr) +
                               mDBFehlerText(e) + sReste,
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    return true;
}

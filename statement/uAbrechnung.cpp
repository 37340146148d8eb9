/*
 * Loads what a statement run needs from a house's OBJEKTE row (direct-debit bank, period, letter
 * texts, options), stores the texts and options again, and holds small helpers for dates, numbers,
 * queries and the wait cursor. mLadeAbrTexte splits the stored texts into memo lines, fills the
 * four global options and keeps a copy of what it read in a TAbrTexteStand.
 * mSpeichereAbrTexteGeaendert later turns the memos back into stored form, compares them with that
 * copy and calls mSpeichereAbrTexte only on a difference. The options are shared state of the
 * house loaded last, so a house has to be loaded before its options are stored.
 */
#include "statement/uAbrechnung.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrKontext.h"
#include "statement/uAbrechnung_intern.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cmath>

QString sOptBriefkopf;
QString sOptNullwerte;
QString sOptZaehler;
QString sOptFestbetraege;
bool bZahlungVollerBetrag = false;

namespace abr_intern {

// An invalid date is bound as SQL null, the counterpart of dateOf, which reads null as a null
// QDate.
void setDate(TIBQuery& q, const QString& name, const QDate& d) {
    TParam& p = q.ParamByName(name);
    if (d.isValid())
        p.SetAsDate(d);
    else
        p.Clear();
}

QDate dateOf(TField& f) {
    if (f.IsNull()) return {};
    return f.AsDate();
}

// Both ends must be set; kNullDatum counts as not set just like an invalid QDate. A period of one
// day (dtVon equal to dtBis) is accepted.
bool periodeGueltig(const QDate& dtVon, const QDate& dtBis) {
    return dtVon.isValid() && dtBis.isValid() && dtVon != kNullDatum && dtBis != kNullDatum && dtVon <= dtBis;
}

void meldeUngueltigePeriode(const TAbrMeldungen& m) {
    m.mWarnung(QStringLiteral("Der Abrechnungszeitraum des Objekts ist nicht vollständig oder endet vor "
                              "seinem Beginn.\r\nEs werden keine Jahresendbuchungen und keine "
                              "Vorauszahlungsbuchungen erstellt. Bitte prüfen Sie den "
                              "Abrechnungszeitraum in den Hausdaten."));
}

// Turns infinity and NaN, such as the result of a division by zero, into 0 so that they do not
// spread through further sums.
double endlich(double x) {
    return std::isfinite(x) ? x : 0.0;
}

void aufHauptverbindung(TIBQuery& q, const char* name) {
    q.SetDatabase(&Main_DM->IBDatabase1);
    q.SetTransaction(&Main_DM->IBTransaction1);
    q.objectName = QString::fromLatin1(name);
}

// Override cursors belong to QGuiApplication, so without a GUI application object nothing is set.
// m_aktiv records whether a cursor was set: Qt stacks them, and the destructor must take off
// exactly the one pushed here.
TSanduhr::TSanduhr() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_aktiv = true;
    }
}

TSanduhr::~TSanduhr() {
    if (m_aktiv) QGuiApplication::restoreOverrideCursor();
}

} // namespace abr_intern

using namespace abr_intern;

bool mAbrImZeitraum(const QDate& dtAbrVon, const QDate& dtAbrBis, QDate& dtIhrAbrVon, QDate& dtIhrAbrBis,
                    int& iIhrAbrTage) {
    return AbrEngine->mImZeitraum(dtAbrVon, dtAbrBis, dtIhrAbrVon, dtIhrAbrBis, iIhrAbrTage);
}

bool mHoleObjektBankZeitraum(const TAbrKontext& K, int& iLEVBankNr, int& iLEVBankNr2, int& iInklGew,
                             QDate& dtBKVon, QDate& dtBKBis) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    // The tables are joined inside the where clause, so a missing BANKEN or OBJBANKEN row yields
    // no row at all, even though the OBJEKTE row exists. An empty result therefore means "no
    // usable bank", not "no house".
    q.SetSQL(QStringLiteral(
        "select objekte.LEVBANKNR, objekte.LEVBANKNR2, objekte.INKLGEW, objekte.BKVON, objekte.BKBIS, "
        "banken.inhaber, banken.bezeichnung, banken.iban, objbanken.knr from objekte, "
        "banken, objbanken where objekte.ONR=:IONR and banken.nr = objekte.LEVBankNr and (objbanken.onr = "
        "objekte.onr and objbanken.banknr = objekte.LEVBankNr)"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(K.iONR);
    q.Open();
    const bool bGefunden = !q.IsEmpty();
    if (bGefunden) {
        q.First();
        iLEVBankNr = q.FieldByName(QStringLiteral("LEVBANKNR")).AsInteger();
        iLEVBankNr2 = q.FieldByName(QStringLiteral("LEVBANKNR2")).AsInteger();
        iInklGew = q.FieldByName(QStringLiteral("INKLGEW")).AsInteger();
        dtBKVon = dateOf(q.FieldByName(QStringLiteral("BKVON")));
        dtBKBis = dateOf(q.FieldByName(QStringLiteral("BKBIS")));
    } else {
        // The outputs are reset here so that the caller does not go on with values of a house
        // handled before.
        iLEVBankNr = iLEVBankNr2 = iInklGew = 0;
        dtBKVon = dtBKBis = QDate();
    }
    q.Close();
    if (!bGefunden)
        K.Meldungen.mWarnung(
            QStringLiteral("Für dieses Objekt ist keine Bank für den Lastschrifteinzug "
                           "hinterlegt. Ohne sie ergibt sich kein Abrechnungszeitraum.\r\nDie "
                           "Jahresendbuchungen und die Vorauszahlungsbuchungen werden nicht "
                           "erstellt. Bitte hinterlegen Sie die Bank des Objekts in den "
                           "Hausdaten und starten Sie die Abrechnung erneut."));
    return bGefunden;
}

namespace {

// The order is the storage order in ABRCBWERTE and has to match the array opt in mLadeAbrTexte;
// otherwise options would change places between storing and loading.
QStringList optionen() {
    return {sOptBriefkopf, sOptNullwerte, sOptZaehler, sOptFestbetraege};
}

// The lines of a memo holding the text s (CR LF, LF or CR separate lines; a final break adds none).
QStringList memoZeilen(const QString& s) {
    if (s.isEmpty()) return {};
    // CR LF stands first in the pattern so that the pair counts as one break. "A\r\nB\r\n" splits
    // into A, B and an empty piece, which is then dropped; of several final breaks only the last
    // one goes.
    QStringList l = s.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (l.last().isEmpty()) l.removeLast();
    return l;
}

} // namespace

void mLadeAbrTexte(int iONR, QStringList& aEinlMemo, QStringList& aGuthMemo, QStringList& aNachzMemo,
                   TAbrTexteStand* pStand) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(
        QStringLiteral("select ONR, ABRNKEINLTEXT, ABRNKABSCHLTEXTGUTH, ABRNKABSCHLTEXTNACHZ, ABRCBWERTE "
                       "from objekte where ONR = :IONR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        aEinlMemo.clear();
        aGuthMemo.clear();
        aNachzMemo.clear();
        return;
    }
    q.First();
    const QString sEinl = q.FieldByName(QStringLiteral("ABRNKEINLTEXT")).AsString();
    const QString sGuth = q.FieldByName(QStringLiteral("ABRNKABSCHLTEXTGUTH")).AsString();
    const QString sNachz = q.FieldByName(QStringLiteral("ABRNKABSCHLTEXTNACHZ")).AsString();
    aEinlMemo = memoZeilen(sEinl);
    aGuthMemo = memoZeilen(sGuth);
    aNachzMemo = memoZeilen(sNachz);
    const QString sWerte = q.FieldByName(QStringLiteral("ABRCBWERTE")).AsString();
    q.Close();

    // Splitting an empty string would give one empty item and overwrite sOptBriefkopf with it,
    // hence the separate empty list. With "1;0" the first two options are set and the other two
    // keep their values.
    const QStringList l = sWerte.isEmpty() ? QStringList() : sWerte.split(QLatin1Char(';'));
    QString* opt[4] = {&sOptBriefkopf, &sOptNullwerte, &sOptZaehler, &sOptFestbetraege};
    for (int i = 0; i < 4 && i < l.size(); ++i)
        *opt[i] = l[i];
    // The options are copied after the assignments above, so the copy also holds those that
    // ABRCBWERTE did not supply.
    if (pStand) *pStand = {true, iONR, sEinl, sGuth, sNachz, optionen()};
}

QString mAbrTextZumSpeichern(const QString& sGespeichert, const QString& sMemo) {
    // The stored text goes through the same conversion as at loading, because the memo shows
    // neither the kind of line break nor a final one. Stored "A\r\nB\r\n" equals memo "A\nB" and
    // comes back unchanged.
    if (sMemo == memoZeilen(sGespeichert).join(QLatin1Char('\n'))) return sGespeichert;
    const QString sUmbruch = sGespeichert.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n")
                             : sGespeichert.contains(QLatin1Char('\n'))    ? QStringLiteral("\n")
                             : sGespeichert.contains(QLatin1Char('\r'))    ? QStringLiteral("\r")
                                                                           : QStringLiteral("\r\n");
    // Stored "A\r\nB\r\n" with memo "A\nC" becomes "A\r\nC\r\n". A memo that was emptied stays
    // empty and gets no final break.
    QString s = sMemo.split(QLatin1Char('\n')).join(sUmbruch);
    if (!s.isEmpty() &&
        (sGespeichert.endsWith(QLatin1Char('\n')) || sGespeichert.endsWith(QLatin1Char('\r'))))
        s += sUmbruch;
    return s;
}

bool mSpeichereAbrTexteGeaendert(const TAbrTexteStand& stand, const QString& sEinlMemo,
                                 const QString& sGuthMemo, const QString& sNachzMemo) {
    if (!stand.bGeladen) return false;
    const QString sEinl = mAbrTextZumSpeichern(stand.sEinl, sEinlMemo);
    const QString sGuth = mAbrTextZumSpeichern(stand.sGuth, sGuthMemo);
    const QString sNachz = mAbrTextZumSpeichern(stand.sNachz, sNachzMemo);
    if (sEinl == stand.sEinl && sGuth == stand.sGuth && sNachz == stand.sNachz &&
        optionen() == stand.Optionen)
        return false;
    mSpeichereAbrTexte(stand.iONR, sEinl, sGuth, sNachz);
    return true;
}

void mSpeichereAbrTexte(int iONR, const QString& sEinl, const QString& sGuth, const QString& sNachz) {
    TIBSQL sql(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    sql.SetSQL(QStringLiteral("update objekte set ABRNKEINLTEXT = :pEinl, ABRNKABSCHLTEXTGUTH = :pGuth, "
                              "ABRNKABSCHLTEXTNACHZ = :pNachz, ABRCBWERTE = :pCbWerte where ONR=:iONR"));
    sql.ParamByName(QStringLiteral("pEinl")).SetAsMemo(sEinl);
    sql.ParamByName(QStringLiteral("pGuth")).SetAsMemo(sGuth);
    sql.ParamByName(QStringLiteral("pNachz")).SetAsMemo(sNachz);
    // Options are taken from the globals, not from parameters: whatever they hold at this moment
    // is written to house iONR.
    sql.ParamByName(QStringLiteral("pCbWerte")).SetAsString(optionen().join(QLatin1Char(';')));
    sql.ParamByName(QStringLiteral("iONR")).SetAsInteger(iONR);
    sql.ExecQuery();
    sql.Close();
    Main_DM->mSpeichern();
}

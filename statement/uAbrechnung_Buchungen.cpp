// Booking primitives of the statement preparation: debit positions over advance-payment positions,
// the payment that settles an open item, and deletes.

#include "statement/uAbrechnung.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDBFehler.h"
#include "core/uRunden.h"
#include "platform/db/TTransaktion.h"
#include "statement/uAbrechnung_intern.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

using namespace abr_intern;

// Parts of the split read last. mOffenePostenAusgleichen takes the parts from here without
// checking which split they came from, so mSplitLesen has to fill it for the same item first.
SplitPositionen_Typ OPPositionen;
// Sides, house and value date of the payment being booked; mOffenePostenAusgleichen sets them and
// mBuchungSchreiben reads them. Another caller of mBuchungSchreiben has to set them itself.
OPZuordnung_Typ OPZuordnung;

void SplitPositionen_Typ::Clear() {
    *this = SplitPositionen_Typ();
}

namespace {

// Generator values are handed out outside the transaction, so a rolled-back booking leaves a gap
// in the numbers but its number is not given out again.
int neueBNR() {
    return Main_DM->mGetGenValue(QStringLiteral("BUCHUNG_BNR_GEN"), 1);
}

QString stripPrefix(QString s, const QString& prefix) {
    if (s.startsWith(prefix)) s.remove(0, prefix.size());
    return s;
}

// Tells which side of a payment carries no house number: zahlungsZeile writes 0 for it instead of
// the item's house.
bool ohneHaus(int iKlasse, int iKonto) {
    return iKlasse == 71 || iKonto == 98000 || iKonto == 99990;
}

} // namespace

// Returns 0 when the house has no OBJBANKEN row for the bank. mOffenePostenAusgleichen uses the
// same 0 as its sign that the account has still to be looked up.
int abr_intern::objektBankKNR(int iONR, int iBankNr) {
    TIBQuery q;
    aufHauptverbindung(q, "ObjektBankKontoQuery");
    q.SetSQL(QStringLiteral("select knr from objbanken where ONR = :IONR and BANKNR = :IBANKNR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("IBANKNR")).SetAsInteger(iBankNr);
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

// Builds the column values of one debit part without touching the dataset. BNR, OPNR and SPLITNR
// are absent because they are known only once the number has been drawn; mSollstellungBuchen adds
// them after Setzen. The open amount starts equal to the full amount, and the value date equals
// the booking date.
TSollZeile abr_intern::sollstellungsteilZeile(const TAbrKontext& K, int iONR, int iKNR, int iKHaben,
                                              const QDate& dtDatum, Currency rBetrag, double rMwst,
                                              const QString& sText, int iLastBank,
                                              const QString& sLastschrift) {
    TSollZeile z;
    z(QStringLiteral("ONRSOLL"), int64_t{iONR})(QStringLiteral("ONRHABEN"), int64_t{iONR})(
        QStringLiteral("KSOLL"), int64_t{iKNR})(QStringLiteral("KHABEN"), int64_t{iKHaben})(
        QStringLiteral("GN"), int64_t{0})(QStringLiteral("DATUM"), dtDatum)(
        QStringLiteral("WDATUM"), dtDatum)(QStringLiteral("BETRAG"), rBetrag)(
        QStringLiteral("OPBETRAG"), rBetrag)(QStringLiteral("MWST"), rMwst)(
        QStringLiteral("TEXT"), sText.left(70))(QStringLiteral("LASTBANK"), int64_t{iLastBank});
    // "J" writes 0 and "1" writes 1; with any other mark the column is not part of the row at all.
    if (sLastschrift == QLatin1String("J"))
        z(QStringLiteral("LASTERZEUGT"), int64_t{0});
    else if (sLastschrift == QLatin1String("1"))
        z(QStringLiteral("LASTERZEUGT"), int64_t{1});
    z(QStringLiteral("VERWALTER_ID"), int64_t{K.iAktVerw});
    return z;
}

// Builds the column values of one payment from the sides in z. A column whose value is not given
// is left out of the row rather than written as 0, which keeps "none" apart from a real 0. BNR and
// OPNR are added by mBuchungSchreiben.
TSollZeile abr_intern::zahlungsZeile(const TAbrKontext& K, const OPZuordnung_Typ& z, const QDate& dtDatum,
                                     Currency rBetrag, double rMwst, int iArtOP, int iKNROP, double rMwstOP,
                                     int iGN, const QString& sNichtUmlegen, int iLBNR, const QString& sText) {
    TSollZeile b;
    b(QStringLiteral("ONRSOLL"), int64_t{ohneHaus(z.iKlasseSoll, z.iKSoll) ? 0 : z.iObjekt})(
        QStringLiteral("ONRHABEN"), int64_t{ohneHaus(z.iKlasseHaben, z.iKHaben) ? 0 : z.iObjekt})(
        QStringLiteral("KSOLL"), int64_t{z.iKSoll})(QStringLiteral("KHABEN"),
                                                    int64_t{z.iKHaben})(QStringLiteral("DATUM"), dtDatum);
    if (z.dtWDatum.isValid()) b(QStringLiteral("WDATUM"), z.dtWDatum);
    b(QStringLiteral("BETRAG"), rBetrag)(QStringLiteral("MWST"), rMwst)(QStringLiteral("NICHTUMLEGEN"),
                                                                        sNichtUmlegen);
    // The test is for below 0, so 0 is a value and is written: the payment on a split passes 0 for
    // all three, while -1 would leave the columns out.
    if (iArtOP >= 0) b(QStringLiteral("ARTOP"), int64_t{iArtOP});
    if (iKNROP >= 0) b(QStringLiteral("KNROP"), int64_t{iKNROP});
    if (rMwstOP >= 0) b(QStringLiteral("MWSTOP"), rMwstOP);
    if (z.iBankNrSoll != -1) b(QStringLiteral("BANKNRSOLL"), int64_t{z.iBankNrSoll});
    if (z.iBankNrHaben != -1) b(QStringLiteral("BANKNRHABEN"), int64_t{z.iBankNrHaben});
    b(QStringLiteral("TEXT"), sText.trimmed().left(70));
    if (iLBNR != -1) b(QStringLiteral("LBNR"), int64_t{iLBNR});
    b(QStringLiteral("BRENNSTMENGE"), 0.0)(QStringLiteral("GN"), int64_t{iGN})(QStringLiteral("VERWALTER_ID"),
                                                                               int64_t{K.iAktVerw});
    return b;
}

// An instance inside the life of another finds the dataset active and does nothing, so
// mSollstellungBuchen and mBuchungSchreiben can each create one while a caller's instance keeps
// the dataset open over many bookings. The booking number -1 is there to open the dataset without
// loading an existing booking.
TBuchungsschreiber::TBuchungsschreiber() {
    TIBDataSet& ds = DM_2->BuchIBDataSet;
    if (ds.Active()) return;
    ds.ParamByName(QStringLiteral("IBNR")).SetAsInteger(-1);
    ds.Open();
    // The statement is kept for the destructor; BuchIBDataSet is shared, and its other users
    // expect the read-back after a post.
    m_refresh = ds.RefreshSQL;
    ds.RefreshSQL.clear();
    m_geoeffnet = true;
}

TBuchungsschreiber::~TBuchungsschreiber() {
    if (!m_geoeffnet) return;
    TIBDataSet& ds = DM_2->BuchIBDataSet;
    // An exception between Append and Post leaves a half-filled row, which is thrown away before
    // the dataset is closed.
    if (ds.State() == TDataSetState::Insert || ds.State() == TDataSetState::Edit) ds.Cancel();
    ds.Close();
    ds.RefreshSQL = m_refresh;
}

// Works in three steps: find the VAT rate, count the amounts, then append one booking per
// position. The rate comes from sMwstKz itself ("E19" means 19 %), from the database when the
// direct-debit mark, VAT mark or bank is not given, or from iMwstIndex for "J". No commit is made
// here; that is left to the caller.
int mSollstellungBuchen(const TAbrKontext& K, int iONR, int iKNR, const QString& sMwstKz,
                        const QDate& dtDatum, int iMwstIndex, Currency rGesamt, QString sLastschrift,
                        const QString& sText, int iLastBank, const VZArten_Typ& aVZArten,
                        const rPosBetraege_Typ& aBetraege) {
    const TBuchungsschreiber schreiber;
    TIBDataSet& ds = DM_2->BuchIBDataSet;

    // VAT rate r in percent and whether it applies.
    double r = 0;
    bool bMwst = false;
    if (sMwstKz.startsWith(QLatin1Char('E'))) {
        // A rate that cannot be read books nothing: counted as 0 % it would book the debit without VAT.
        const QString sSatz = sMwstKz.mid(1);
        try {
            r = GermanStrToFloat(sSatz);
        } catch (const EDatabaseError&) {
            // A text that cannot be read and a number that is not finite end in the same check
            // below, so both raise the same message, and this happens before any row is appended.
            r = std::numeric_limits<double>::quiet_NaN();
        }
        if (!std::isfinite(r))
            throw EDatabaseError(QStringLiteral("Die Sollstellung auf Konto %1 wurde nicht gebucht: Der "
                                                "Umsatzsteuersatz \"%2\" ist keine Zahl.")
                                     .arg(::mGetKontoStr(iKNR), sSatz));
        // The "E" mark is tested first, so with it neither the database nor iMwstIndex has a say
        // in the rate.
        bMwst = true;
    } else if (sLastschrift.isEmpty() || sMwstKz.isEmpty() || iLastBank == -1) {
        TIBQuery q;
        aufHauptverbindung(q, "SollbuchArtMwstQuery");
        q.SetSQL(QStringLiteral("select * from SOLLBUCH_GET_ART_MWST(:IONR, :IKNR)"));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        q.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
        q.Open();
        if (!q.IsEmpty()) {
            // Only values the caller left open are filled from the row; a given direct-debit mark
            // or bank stays. The rate, by contrast, is taken from the row in this branch even when
            // sMwstKz is "J".
            if (sLastschrift.isEmpty()) sLastschrift = q.FieldByName(QStringLiteral("ISLASTSCHR")).AsString();
            bMwst = q.FieldByName(QStringLiteral("ISGEWERBLICH")).AsString() == QLatin1String("J") ||
                    sMwstKz == QLatin1String("AUSTRIA");
            const int idx = q.FieldByName(QStringLiteral("MWSTSATZ")).AsInteger();
            // K.Mwst_Saetze holds fractions and the booking a percentage: 0.19 becomes 19. An
            // index outside 1 to 8 gives 0 instead of reading beyond the rates.
            r = (idx >= 1 && idx <= 8) ? K.Mwst_Saetze[idx] * 100.0 : 0.0;
            if (iLastBank == -1) iLastBank = q.FieldByName(QStringLiteral("GKONTO")).AsInteger();
        }
        q.Close();
    } else if (sMwstKz == QLatin1String("J")) {
        r = (iMwstIndex >= 1 && iMwstIndex <= 8) ? K.Mwst_Saetze[iMwstIndex] * 100.0 : 0.0;
        bMwst = true;
    }

    int n = 0;
    for (int p = 1; p <= 48; ++p)
        if (aBetraege[p] != Currency()) ++n;

    int iKopf = 0, iEinzel = 0;
    for (int p = 1; p <= 48; ++p) {
        const Currency rBetrag = aBetraege[p];
        // Positions whose kind is not in use are passed over even when they carry an amount. A
        // negative amount is booked like a positive one; only zero is skipped.
        if (!aVZArten.bSoll[p] || rBetrag == Currency()) continue;
        ds.Append();
        sollstellungsteilZeile(K, iONR, iKNR, aVZArten.KNR[p], dtDatum, rBetrag, bMwst ? r : 0.0, sText,
                               iLastBank, sLastschrift)
            .Setzen(ds);
        const int iBNR = neueBNR();
        ds.FieldByName(QStringLiteral("BNR")).SetAsInteger(iBNR);
        if (n >= 2) {
            // The first part's number becomes the number of the whole split. With parts 501, 502
            // and 503 the head is 501, and all three get SPLITNR and OPNR 501. The head row is
            // inserted before the first part is posted and carries rGesamt as amount and open
            // amount.
            if (iKopf == 0) {
                iKopf = iBNR;
                TIBSQL& sql = DM_2->SplitBuchInsertSQL;
                sql.Close();
                sql.ParamByName(QStringLiteral("BNR")).SetAsInteger(iKopf);
                sql.ParamByName(QStringLiteral("Betrag")).SetAsCurrency(rGesamt);
                sql.ParamByName(QStringLiteral("OPBetrag")).SetAsCurrency(rGesamt);
                sql.ExecQuery();
            }
            ds.FieldByName(QStringLiteral("SPLITNR")).SetAsInteger(iKopf);
            ds.FieldByName(QStringLiteral("OPNR")).SetAsInteger(iKopf);
        } else {
            // A single booking is its own open item: OPNR equals its BNR and SPLITNR stays unset,
            // which is how mOffenePostenAusgleichen tells it from a split.
            ds.FieldByName(QStringLiteral("OPNR")).SetAsInteger(iBNR);
            iEinzel = iBNR;
        }
        ds.Post();
    }
    return n >= 2 ? iKopf : iEinzel;
}

// Fills aPos from the rows of the split and adds up their amounts. The earlier content is cleared
// first, so slots this split does not use hold 0 and are skipped when the payment is booked.
Currency mSplitLesen(int iSplitNr, SplitPositionen_Typ& aPos) {
    aPos.Clear();
    TIBQuery& q = DM_2->OPSplitIBQuery;
    q.Close();
    q.ParamByName(QStringLiteral("SPLITNR")).SetAsInteger(iSplitNr);
    q.Open();
    Currency rSumme;
    // Lives outside the loop because the else branch below counts it on from row to row.
    int iSlot = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const int iArtSoll = q.FieldByName(QStringLiteral("ARTSOLL")).AsInteger();
        int iKNR, iONR, iArt;
        // With a debit account of kind 60 to 64 the part is described by its credit account, whose
        // number gives the slot through mGetPos. Otherwise the debit account describes it and the
        // parts take consecutive slots.
        if (iArtSoll >= 60 && iArtSoll <= 64) {
            iKNR = q.FieldByName(QStringLiteral("KHABEN")).AsInteger();
            iONR = q.FieldByName(QStringLiteral("ONRHABEN")).AsInteger();
            iArt = q.FieldByName(QStringLiteral("ARTHABEN")).AsInteger();
            iSlot = ::mGetPos(iKNR);
        } else {
            iKNR = q.FieldByName(QStringLiteral("KSOLL")).AsInteger();
            iONR = q.FieldByName(QStringLiteral("ONRSOLL")).AsInteger();
            iArt = iArtSoll;
            ++iSlot;
        }
        const Currency rBetrag = bZahlungVollerBetrag
                                     ? q.FieldByName(QStringLiteral("BETRAG")).AsCurrency()
                                     : q.FieldByName(QStringLiteral("OPBETRAG")).AsCurrency();
        // Added before the slot check, so a part without a slot in 1 to 48 still counts in the
        // returned sum although aPos does not hold it.
        rSumme += rBetrag;
        if (iSlot < 1 || iSlot > 48) continue;
        aPos.rBetrag[iSlot] = rBetrag;
        aPos.rMwst[iSlot] = q.FieldByName(QStringLiteral("MWST")).AsFloat();
        aPos.iBNR[iSlot] = q.FieldByName(QStringLiteral("BNR")).AsInteger();
        aPos.iKNR[iSlot] = iKNR;
        aPos.iONR[iSlot] = iONR;
        aPos.iArt[iSlot] = iArt;
        aPos.sText[iSlot] = q.FieldByName(QStringLiteral("TEXT")).AsString();
    }
    q.Close();
    return rSumme;
}

// Takes house, account, kind and value date from the current row, puts the sides into OPZuordnung
// and then books: a single item with one call of mBuchungSchreiben, a split with one payment for
// the whole and one allocation per part. For a split, rBetrag should be the sum mSplitLesen
// returned, since each part is allocated with its own amount and not with a share of rBetrag.
bool mOffenePostenAusgleichen(const TAbrKontext& K, TDataSet& aOffenePosten, int iLEVBankNr, int& iBankKNR,
                              const QDate& dtDatum, Currency rBetrag, const QString& sText, int iModus) {
    TDataSet& op = aOffenePosten;
    if (!op.Active() || op.Eof() || op.IsEmpty()) return false;
    if (!op.FieldByName(QStringLiteral("LBNR")).IsNull()) return false;

    OPZuordnung.iObjekt = op.FieldByName(QStringLiteral("ONR")).AsInteger();
    // The account found is handed back through the reference, so a caller that settles many items
    // passes it in again and saves the lookup.
    if (iModus == 2 && iBankKNR == 0) iBankKNR = objektBankKNR(K.iONR, iLEVBankNr);

    const int iKNR = op.FieldByName(QStringLiteral("KNR")).AsInteger();
    const int iKKlasse = op.FieldByName(QStringLiteral("KKLASSE")).AsInteger();
    // The account is debited, with the bank on the credit side, only if ISDEBITOR is 2 and iModus
    // is 2; in every other case the bank is debited.
    OPZuordnung.Seiten(op.FieldByName(QStringLiteral("ISDEBITOR")).AsInteger() == 2 && iModus == 2, iKNR,
                       iKKlasse, iBankKNR, iLEVBankNr);

    const int iArtOP = op.FieldByName(QStringLiteral("ARTOP")).AsInteger();
    const int iKNROP = op.FieldByName(QStringLiteral("KNROP")).AsInteger();
    const double rMwstOP = op.FieldByName(QStringLiteral("MWST")).AsFloat();
    // "OP " is removed first, then "Soll ", so "OP Soll Miete" becomes "Miete". Only the start of
    // the text is looked at, and case matters.
    const QString sZText = stripPrefix(stripPrefix(sText, QStringLiteral("OP ")), QStringLiteral("Soll "));
    const int iOPBNR = op.FieldByName(QStringLiteral("BNR")).AsInteger();
    const int iGN = op.FieldByName(QStringLiteral("GN")).AsInteger();

    // A row with a WDATUM column supplies the value date directly. Without one the item's booking
    // date is used, unless the booking itself has a value date after 01.01.1900.
    if (TField* wd = op.FindField(QStringLiteral("WDATUM"))) {
        OPZuordnung.dtWDatum = dateOf(*wd);
    } else {
        OPZuordnung.dtWDatum = dateOf(op.FieldByName(QStringLiteral("DATUM")));
        TIBQuery& q = DM_2->WDatumIBQuery;
        q.Close();
        q.ParamByName(QStringLiteral("bnr")).SetAsInteger(iOPBNR);
        q.Open();
        if (!q.IsEmpty()) {
            const QDate d = dateOf(q.FieldByName(QStringLiteral("WDATUM")));
            if (d.isValid() && d > QDate(1900, 1, 1)) OPZuordnung.dtWDatum = d;
        }
        q.Close();
    }

    if (op.FieldByName(QStringLiteral("SPLITNR")).IsNull()) {
        mBuchungSchreiben(K, 5, dtDatum, rBetrag, 0, iOPBNR, iArtOP, iKNROP, rMwstOP, iGN,
                          QStringLiteral("N"), -1, sZText);
        return true;
    }

    // While this is set, mBuchungSchreiben lowers the open amount of the split head instead of
    // that of a booking.
    OPZuordnung.bSplit = true;
    {
        TIBQuery& q = DM_2->WDatumIBQuery;
        q.Close();
        q.ParamByName(QStringLiteral("bnr")).SetAsInteger(iOPBNR);
        q.Open();
        if (!q.IsEmpty()) OPZuordnung.dtWDatum = dateOf(q.FieldByName(QStringLiteral("WDATUM")));
        q.Close();
    }
    int iZahlung = 0;
    try {
        // The payment for the whole split gets 0 as kind, account and rate, because these may
        // differ from part to part; the rows inserted below carry them for each part.
        iZahlung = mBuchungSchreiben(K, 5, dtDatum, rBetrag, 0, iOPBNR, 0, 0, 0, iGN, QStringLiteral("N"), -1,
                                     sZText);
    } catch (...) {
        // The flag is global and would outlive the exception: the next single item would then be
        // lowered through the statement for split heads.
        OPZuordnung.bSplit = false;
        throw;
    }
    OPZuordnung.bSplit = false;

    const int iLastBank = op.FieldByName(QStringLiteral("LASTBANK")).AsInteger();
    const bool bLastBankNull = op.FieldByName(QStringLiteral("LASTBANK")).IsNull();
    TIBSQL& ins = DM_2->ZahlbuInsertIBSQL;
    TIBSQL& opUpd = DM_2->OPBetragUpdateSQL;
    TIBSQL& lbUpd = DM_2->OPLastBankUpdateSQL;
    // For a split of 500 and 150 the one payment of 650 gets two allocation rows, each with the
    // part's own account, kind and rate, and each part's open amount is updated with its own
    // amount.
    for (int p = 1; p <= 48; ++p) {
        const Currency rTeil = OPPositionen.rBetrag[p];
        if (rTeil == Currency()) continue;
        ins.Close();
        ins.ParamByName(QStringLiteral("BNR")).SetAsInteger(iZahlung);
        ins.ParamByName(QStringLiteral("KNR")).SetAsInteger(OPPositionen.iKNR[p]);
        ins.ParamByName(QStringLiteral("Betrag")).SetAsCurrency(rTeil);
        ins.ParamByName(QStringLiteral("OPNR")).SetAsInteger(OPPositionen.iBNR[p]);
        ins.ParamByName(QStringLiteral("ARTOP")).SetAsInteger(OPPositionen.iArt[p]);
        ins.ParamByName(QStringLiteral("MWSTOP")).SetAsFloat(OPPositionen.rMwst[p]);
        ins.ExecQuery();
        opUpd.Close();
        opUpd.ParamByName(QStringLiteral("RBETRAG")).SetAsCurrency(rTeil);
        opUpd.ParamByName(QStringLiteral("BNR")).SetAsInteger(OPPositionen.iBNR[p]);
        opUpd.ExecQuery();
        // The bank used last is written only when it changes. Null is tested separately because a
        // null LASTBANK read as a number could look like a real bank number; -1 stands for no bank
        // and leaves the column alone.
        if ((bLastBankNull || iLastBank != iLEVBankNr) && iLEVBankNr != -1) {
            lbUpd.Close();
            lbUpd.ParamByName(QStringLiteral("LBANK")).SetAsInteger(iLEVBankNr);
            lbUpd.ParamByName(QStringLiteral("BNR")).SetAsInteger(OPPositionen.iBNR[p]);
            lbUpd.ExecQuery();
        }
    }
    return true;
}

// Updates the open amount of the item first, then appends the payment row under a new number. Both
// belong together but are not committed here, so the caller's transaction has to cover them.
int mBuchungSchreiben(const TAbrKontext& K, int iArt, const QDate& dtDatum, Currency rBetrag, double rMwst,
                      int iOPNr, int iArtOP, int iKNROP, double rMwstOP, int iGN,
                      const QString& sNichtUmlegen, int iLBNR, const QString& sText) {
    Q_UNUSED(iArt);
    const OPZuordnung_Typ& z = OPZuordnung;

    if (iOPNr != -1) {
        // The amount keeps its sign when the debit class is 71 or the credit class is 60 to 64,
        // and is negated otherwise. A payment of 250 from an account of class 60 into the bank
        // passes 250; one that debits an account of class 70 against the bank passes -250.
        const bool bPlus = z.iKlasseSoll == 71 || (z.iKlasseHaben >= 60 && z.iKlasseHaben <= 64);
        TIBSQL& sql = z.bSplit ? DM_2->SplitOPBetragUpdateSQL : DM_2->OPBetragUpdateSQL;
        sql.Close();
        sql.ParamByName(QStringLiteral("RBETRAG")).SetAsCurrency(bPlus ? rBetrag : -rBetrag);
        sql.ParamByName(QStringLiteral("BNR")).SetAsInteger(iOPNr);
        sql.ExecQuery();
    }

    const TBuchungsschreiber schreiber;
    TIBDataSet& ds = DM_2->BuchIBDataSet;
    try {
        ds.Append();
        zahlungsZeile(K, z, dtDatum, rBetrag, rMwst, iArtOP, iKNROP, rMwstOP, iGN, sNichtUmlegen, iLBNR,
                      sText)
            .Setzen(ds);
        if (iOPNr != -1) ds.FieldByName(QStringLiteral("OPNR")).SetAsInteger(iOPNr);
        const int iBNR = neueBNR();
        ds.FieldByName(QStringLiteral("BNR")).SetAsInteger(iBNR);
        ds.Post();
        // Set only after the post, so a failed booking leaves the number of the last successful
        // payment in place.
        OPZuordnung.iLetzteZahlung = iBNR;
        return iBNR;
    } catch (...) {
        // Needed besides the destructor of TBuchungsschreiber: when a caller's instance opened the
        // dataset, the one here does nothing at its end and the unfinished row would stay in the
        // shared dataset.
        if (ds.State() == TDataSetState::Insert) ds.Cancel();
        throw;
    }
}

// Looks up the open item of the booking and deletes every booking with that OPNR. Payments carry
// the OPNR of the item they settle, so deleting a payment removes the debit position too.
bool mBuchungLoeschen(const TAbrKontext& K, int iBNR) {
    TIBDataSet& ds = DM_2->BuchIBDataSet;
    try {
        // The booking and its split parts go together or not at all.
        TTransaktion schritt(Main_DM->IBTransaction1);
        ds.Close();
        ds.ParamByName(QStringLiteral("IBNR")).SetAsInteger(iBNR);
        ds.Open();
        // A booking that does not exist is treated like one without an open item: the delete then
        // finds no row, and the result is still True.
        const bool bOhneOP = ds.IsEmpty() || ds.FieldByName(QStringLiteral("OPNR")).IsNull();
        const int iOPNR = bOhneOP ? 0 : ds.FieldByName(QStringLiteral("OPNR")).AsInteger();
        ds.Close();
        if (bOhneOP) {
            mDatensaetzeLoeschen(QStringLiteral("BUCHUNG"), QStringLiteral("BNR"), iBNR);
        } else {
            // The bookings first: when the database refuses them, the split head stays with them.
            mDatensaetzeLoeschen(QStringLiteral("BUCHUNG"), QStringLiteral("OPNR"), iOPNR);
            mDatensaetzeLoeschen(QStringLiteral("SPLITBUCH"), QStringLiteral("BNR"), iOPNR);
        }
        schritt.Commit();
        return true;
    } catch (const std::exception& e) {
        // By the time this handler runs, schritt has already been destroyed without its commit, so
        // the message is shown after the step has ended.
        if (ds.State() == TDataSetState::Insert || ds.State() == TDataSetState::Edit) ds.Cancel();
        ds.Close();
        K.Meldungen.mFehler(
            QStringLiteral("Die Buchung %1 konnte nicht gelöscht werden; sie bleibt, wie sie war.\r\n")
                .arg(iBNR) +
            mDBFehlerText(e));
        return false;
    }
}

// Table and column names cannot be bound as parameters and are put into the statement as text, so
// each must look like a plain identifier; anything else raises an error before the database is
// used. The value itself is bound. When called from mBuchungLoeschen, the step opened here lies
// inside that function's own step on the same transaction.
void mDatensaetzeLoeschen(const QString& sTabelle, const QString& sFeld, int iWert) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!name.match(sTabelle).hasMatch() || !name.match(sFeld).hasMatch())
        throw EDatabaseError(
            QStringLiteral("Ungültiger Tabellen- oder Feldname: %1.%2").arg(sTabelle, sFeld));
    TTransaktion schritt(Main_DM->IBTransaction1);
    TIBSQL sql(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    sql.objectName = QStringLiteral("DatensaetzeLoeschenSQL");
    sql.SetSQL(QStringLiteral("delete from %1 where %2 = :IWERT").arg(sTabelle, sFeld));
    sql.ParamByName(QStringLiteral("IWERT")).SetAsInteger(iWert);
    sql.ExecQuery();
    schritt.Commit();
}

#pragma once
// Preparation of a statement run, called by the statement dialog: the house's bank, period, letter
// texts and options; the year-end bookings of the cost accounts and the automatic advance-payment
// bookings with their booking primitives (debit positions, payment allocation, deletes); the
// household-services tables; the fixed amounts and their part in the 16 % half year of 2020; and the
// persons, meter and wage-cost texts that the statement report prints.
//
// Everything works on the main connection and transaction of Main_DM. The steps of a statement run take
// its context (TAbrKontext: house, statement type, keys, messages) or the house number; the booking
// steps read the current house, bank and manager of Vars. Dates are calendar days; an empty date is a
// null QDate.

#include "platform/db/Value.h"
#include "statement/uAbrKontext.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class Currency;
struct TAbrKontext;
struct VZArten_Typ;
class TDataSet;
class TIBQuery;

// ==== options, texts, bank and period (uAbrechnung.cpp) =========================================

// The four statement options of the house loaded last, "1" on and "0" off: letterhead suppressed,
// zero values suppressed, meter readings shown, fixed amounts shown (stored in OBJEKTE.ABRCBWERTE).
extern QString sOptBriefkopf;
extern QString sOptNullwerte;
extern QString sOptZaehler;
extern QString sOptFestbetraege;

// The payment allocation takes a booking's full amount instead of its open amount (the dialog keeps
// it False).
extern bool bZahlungVollerBetrag;

// The own period clipped to the statement period (see TAbrEngine::mImZeitraum).
bool mAbrImZeitraum(const QDate& dtAbrVon, const QDate& dtAbrBis, QDate& dtIhrAbrVon, QDate& dtIhrAbrBis,
                    int& iIhrAbrTage);

// Direct-debit banks, INKLGEW and statement period of house K.iONR. A house without a direct-debit
// bank (or without its OBJBANKEN row) has no statement period: all values are 0 or null, a warning
// through K says so and the result is False; the dialog then books nothing.
bool mHoleObjektBankZeitraum(const TAbrKontext& K, int& iLEVBankNr, int& iLEVBankNr2, int& iInklGew,
                             QDate& dtBKVon, QDate& dtBKBis);

// The letter texts of a house as mLadeAbrTexte read them (whole, with their line breaks) and the four
// options as they stood after the load.
struct TAbrTexteStand {
    bool bGeladen = false;
    int iONR = 0;
    QString sEinl, sGuth, sNachz;
    QStringList Optionen;
};

// The three letter texts of house iONR as memo lines, and the four options from ABRCBWERTE (a missing
// item leaves its option as it was); pStand receives what was read.
void mLadeAbrTexte(int iONR, QStringList& aEinlMemo, QStringList& aGuthMemo, QStringList& aNachzMemo,
                   TAbrTexteStand* pStand = nullptr);

// Stores the three texts and the four options (joined by ";") into house iONR; commits.
void mSpeichereAbrTexte(int iONR, const QString& sEinl, const QString& sGuth, const QString& sNachz);

// The text to store for a memo loaded with sGespeichert that now shows sMemo (lines joined by LF): the
// stored text itself while the memo shows it unchanged; else the memo's lines joined by the stored
// text's line break (CR LF when it had none), with its final break when it had one.
QString mAbrTextZumSpeichern(const QString& sGespeichert, const QString& sMemo);

// Stores the memo texts and the options through mSpeichereAbrTexte when any of them differs from what
// was loaded into `stand`; otherwise (and when nothing was loaded) nothing is written. True when it wrote.
bool mSpeichereAbrTexteGeaendert(const TAbrTexteStand& stand, const QString& sEinlMemo,
                                 const QString& sGuthMemo, const QString& sNachzMemo);

// ==== booking primitives (uAbrechnung_Buchungen.cpp) ============================================

// Amounts per advance-payment position 1..48 (index 0 unused).
using rPosBetraege_Typ = std::array<Currency, 49>;

// The parts of one split debit position by position slot 1..48, as mSplitLesen reads them.
struct SplitPositionen_Typ {
    rPosBetraege_Typ rBetrag{};     // open amount of the part
    std::array<double, 49> rMwst{}; // VAT rate in percent
    std::array<int, 49> iBNR{};
    std::array<int, 49> iKNR{};
    std::array<int, 49> iONR{};
    std::array<int, 49> iArt{}; // kind (ARTOP) of the part
    std::array<QString, 49> sText{};
    void Clear();
};

// The state of the payment allocation, kept between calls.
struct OPZuordnung_Typ {
    int iObjekt = 0; // house of the last open item handled
    int iKSoll = 0, iKHaben = 0;
    int iKlasseSoll = 0, iKlasseHaben = 0;
    int iBankNrSoll = 0, iBankNrHaben = 0; // -1: the side is no bank
    QDate dtWDatum;
    int iLetzteZahlung = 0; // BNR of the payment booked last
    bool bSplit = false;    // a payment on a split is being booked

    // The sides of a payment between account iKNR (class iKKlasse) and the bank account iBankKNR of
    // bank iBankNr: bank on the credit side when the account is debited (bKontoSoll), else on the debit side.
    void Seiten(bool bKontoSoll, int iKNR, int iKKlasse, int iBankKNR, int iBankNr) {
        if (bKontoSoll) {
            iKSoll = iKNR;
            iKlasseSoll = iKKlasse;
            iKHaben = iBankKNR;
            iKlasseHaben = 20;
            iBankNrHaben = iBankNr;
            iBankNrSoll = -1;
        } else {
            iKSoll = iBankKNR;
            iKlasseSoll = 20;
            iBankNrSoll = iBankNr;
            iKHaben = iKNR;
            iKlasseHaben = iKKlasse;
            iBankNrHaben = -1;
        }
    }
};

extern SplitPositionen_Typ OPPositionen;
extern OPZuordnung_Typ OPZuordnung;

// Books a debit position on account iKNR of house iONR over the positions of aVZArten whose kind is
// in use; returns the split head's BNR (several parts), the single booking's BNR, or 0.
int mSollstellungBuchen(const TAbrKontext& K, int iONR, int iKNR, const QString& sMwstKz,
                        const QDate& dtDatum, int iMwstIndex, Currency rGesamt, QString sLastschrift,
                        const QString& sText, int iLastBank, const VZArten_Typ& aVZArten,
                        const rPosBetraege_Typ& aBetraege);

// Reads the parts of split iSplitNr into aPos and returns the sum of their open amounts.
Currency mSplitLesen(int iSplitNr, SplitPositionen_Typ& aPos);

// Books a payment of rBetrag on the current open item of aOffenePosten (a row of
// OFFENE_SOLLSTELLUNGEN_DIREKT); iModus 2: received into the direct-debit bank iLEVBankNr, whose
// booking account is looked up into iBankKNR when it is 0 there (else the given one is booked). A split item
// is settled part by part from OPPositionen (filled by mSplitLesen for it). False when there is no current
// row or it belongs to a bank-statement line (nothing is booked).
bool mOffenePostenAusgleichen(const TAbrKontext& K, TDataSet& aOffenePosten, int iLEVBankNr, int& iBankKNR,
                              const QDate& dtDatum, Currency rBetrag, const QString& sText, int iModus);

// Writes one booking between the sides of OPZuordnung (kind 5, a payment) and lowers the open
// amount of item iOPNr (-1: none); returns the new BNR. Values below 0 (iArtOP, iKNROP, rMwstOP) and
// -1 (iLBNR) are left empty.
int mBuchungSchreiben(const TAbrKontext& K, int iArt, const QDate& dtDatum, Currency rBetrag, double rMwst,
                      int iOPNr, int iArtOP, int iKNROP, double rMwstOP, int iGN,
                      const QString& sNichtUmlegen, int iLBNR, const QString& sText);

// While it lives, DM_2->BuchIBDataSet stays open for appending and does not read each new row back
// (the writers set every value they need): the bookings of a step without a reopen per booking.
// Does nothing when the dataset is open already.
class TBuchungsschreiber {
public:
    TBuchungsschreiber();
    ~TBuchungsschreiber();
    TBuchungsschreiber(const TBuchungsschreiber&) = delete;
    TBuchungsschreiber& operator=(const TBuchungsschreiber&) = delete;

private:
    bool m_geoeffnet = false;
    QString m_refresh;
};

// Deletes a booking; one that belongs to an open item takes the whole item along (split head, its
// parts and the payments that settled it). False when the database refused (nothing is shown).
bool mBuchungLoeschen(const TAbrKontext& K, int iBNR);

// Deletes the rows of table sTabelle whose column sFeld equals iWert; commits.
void mDatensaetzeLoeschen(const QString& sTabelle, const QString& sFeld, int iWert);

// ==== year-end and advance-payment bookings (uAbrechnung_Jahresende.cpp) ========================

// Replaces the year-end bookings of the current house's cost accounts 40000..40036 in the period by
// one booking per account ("Jahresendbuchung", amount KWBRUTTOALT, on dtBis) and its
// household-services row. False (with a message, nothing booked) for an empty or reversed period.
bool mJahresendbuchungenErstellen(const TAbrKontext& K, int iInklGew, const QDate& dtVon, const QDate& dtBis);
// The deleting step alone: the year-end bookings with their allocations and household-services rows.
void mJahresendbuchungenLoeschen(const TAbrKontext& K, const QDate& dtVon, const QDate& dtBis);
// Writes one year-end booking and returns its BNR.
int mJahresendbuchung(const TAbrKontext& K, int iInklGew, int iKNR, const QDate& dtDatum, Currency rKosten,
                      Currency rNetto);
// (rBrutto / rNetto - 1) * 100; 0 when rNetto is 0.
double mProzentAusBruttoNetto(Currency rBrutto, Currency rNetto);

// Replaces the advance-payment bookings of the listed resident accounts in the period: per account a
// debit position of BEWOHNER.Z3/Z4 at positions 3 and 4 on dtBis and a payment that settles it.
// Stops with a message and returns False when the period is empty or an old booking of an account
// cannot be deleted (its advance payments are then not booked a second time, and every booking stays
// as it was before the call).
bool mVorauszahlungenBuchen(const TAbrKontext& K, const QList<int>& iKNRList, int iLEVBankNr,
                            const QDate& dtVon, const QDate& dtBis);
// The booking step of the statement dialog: mJahresendbuchungenErstellen and mVorauszahlungenBuchen
// together, committed once. Each of the three commits once; a failure (False, or an exception) leaves
// every booking as it was before the call. Each of them first reads the bookings of its accounts in
// the period (TBuchungsbestand): an account whose bookings, with their allocations, split and
// household-services rows, are already exactly the ones it would write keeps them untouched; the
// others have theirs deleted and written anew, in the order of the accounts.
bool mAbrBuchungenErstellen(const TAbrKontext& K, int iInklGew, const QList<int>& iKNRList, int iLEVBankNr,
                            const QDate& dtVon, const QDate& dtBis);
// Deletes the current house's bookings with KSOLL = iKNR dated in the period, each open item with the
// bookings that belong to it; False (nothing deleted) when the database refused.
bool mKontoBuchungenLoeschen(const TAbrKontext& K, int iKNR, const QDate& dtVon, const QDate& dtBis);

// ==== household services (uAbrechnung_HD.cpp) ==================================================

// Replaces the HDBUCH row of booking iBNR (labour part rLohn of the whole amount rGesamt).
void mHDBuchSchreiben(int iBNR, const QString& sText, Currency rGesamt, Currency rLohn);

// Rebuilds HDDETAIL of house K.iONR from its household-services bookings in the period, the
// statement rows (NKMASTER) and the key shares (ABRANTEILE) of the last run. Heating costs are shared
// by ABRANTEILE.HEIZK against rSelbstHeizk (the separate heating statement's gross total). False when
// a booking's cost account has no allocation mark (a message through K explains it and nothing further
// is written).
bool mHDBescheinigungVorbereiten(const TAbrKontext& K, const QDate& dtVon, const QDate& dtBis,
                                 Currency rSelbstHeizk);

// The residents' household-services bookings of house iONR in the period, summed per kind, text and
// keys (U1_DM->HDBuchBewIBQuery's statement and parameters); not opened.
void mHDBuchBewSetzen(TIBQuery& q, int iONR, const QDate& dtVon, const QDate& dtBis);

// Names of keys 1 and 2 of house iONR ("name1/name2"; "Heizkostenabr." when there is none).
void mUmlageschluesselBez(int iONR, int iKUSchlNr1, int iKUSchlNr2, QString& sBez);

// ==== fixed amounts and the 16 % half year (uAbrechnung_Festbetraege.cpp) =======================

// The gate before a statement run: brings OPBETRAG, FESTBPROZ, MAW and NBK_16KOSTEN of the cost
// accounts with a key of type 3 or 4 up to date (iStatusAusgabeKonten a TKontenAuswahl: resident, owner
// or all accounts). True unless a database error is raised; does nothing for statement types 4 and above.
bool mFestbetraegeVorbereiten(const TAbrKontext& K, int iStatusAusgabeKonten, const QDate& dtVon,
                              const QDate& dtBis);
// FESTBPROZ of every row of Main_DM->IBDataSetFestBKonten from the period's gross and net balance.
void mFestbetragProzentNeu(const TAbrKontext& K, const QDate& dtVon, const QDate& dtBis);
// MAW of every row of Main_DM->IBDataSetFestBKonten and, for German tenant statements touching the
// half year, KONTEN.NBK_16KOSTEN; always True.
bool mSechzehnProzentKosten(const TAbrKontext& K, const QDate& dtVon, const QDate& dtBis);
// The half year of the reduced VAT rates, 01.07.2020 to 31.12.2020: 16 % in place of 19 %, 5 % in
// place of 7 %.
QDate mHalbjahr16Von();
QDate mHalbjahr16Bis();
bool mImHalbjahr16(const QDate& d);
// The rate (a fraction, kept with four decimals) is the reduced one of 7 %.
bool mIstSiebenProzent(double rMwstSatz);
// The gross factor of a rate in the half year: 1.05 for 7 %, else 1.16.
double mFaktor16(double rMwstSatz);

// The half year clipped to the period; True when at least one end of it lies in the period.
bool mSechzehnProzentFenster(QDate& dtVon16, QDate& dtBis16, const QDate& dtVon, const QDate& dtBis);

// ==== texts of the statement report (uAbrechnung_Texte.cpp) =====================================

// The texts of the statements of one report, account by account: each query is prepared at its first
// use and run again with the next account's values.
class TAbrTexte {
public:
    TAbrTexte();
    ~TAbrTexte();
    TAbrTexte(const TAbrTexte&) = delete;
    TAbrTexte& operator=(const TAbrTexte&) = delete;

    // Person periods of the account (persons, days, persons x days), 1-3 in sText1, 4-6 in sText2.
    void PersonenTage(QString& sText1, QString& sText2, int iONR, const QDate& dtAbrVon, int iKNR);
    // Meter readings of unit iENR for the account, meters 1-5 in sText1, 6-10 in sText2.
    void Zaehlerstaende(QString& sText1, QString& sText2, int iONR, int iKNR, int iENR);
    // Names and amounts of the account's direct wage costs 1 to 5.
    void Lohnkosten(QStringList& slNames, QStringList& slValues, int iONR, int iKNR);

private:
    struct Abfragen;
    std::unique_ptr<Abfragen> d;
};
// One line of each block in fixed columns.
QString mPersonenZeile(const QDate& dtVon, const QDate& dtBis, double rPersonen, int iTage);
QString mZaehlerZeile(const QString& sName, double rAnf, double rEnde, double rVerbrauch);

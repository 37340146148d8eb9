#pragma once
// The whole statement run of the current house (Vars->iAktObj) as one transaction: the accounts of the
// target list (KABRECHNEN 1) are checked, the advance payments read, the house's earlier results
// deleted (a tenant statement writes its cost lines over the earlier ones and deletes the lines left
// over after its pass), the key totals, fixed amounts and key shares prepared, every statement
// written and the point keys completed. Nothing is committed until the last statement is written;
// on any failure the run is rolled back and the earlier results of the house stay as they were.

#include "platform/db/Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TIBTransaction;

struct AbrOptionen_Typ;
struct TAbrAuswDaten;
struct TAbrKontext;

// Hints of the preparation for the accounts of the target list (KABRECHNEN 1 or 2) of house iONR,
// one German sentence each: a tenancy or an own period whose end lies before its start, naming the
// resident and the unit. Such an account would be charged with negative days.
QStringList mAbrechnungHinweise(int iONR);

// A part of a cost account's amount that the run charges to nobody: its key (first or second, iNr)
// has a house total of 0.
struct TNichtVerteilt {
    int iKNR = 0;
    int iNr = 0;
    QString sKonto;      // account number and name
    QString sSchluessel; // name of the key
    Currency rBetrag;    // the key's percentage of the account's gross amount of the period
};

// The parts of the resident pass's cost accounts (see mKostenkontenOeffnen) whose key has a house
// total of 0 in K.USchlList (the key totals of the run), in account order; parts of 0 are left out.
QList<TNichtVerteilt> mNichtVerteilteKosten(const TAbrKontext& K, const AbrOptionen_Typ& o);
// The question before the run goes on: each part with its amount, their sum.
QString mNichtVerteiltFrage(const TAbrKontext& K, const QList<TNichtVerteilt>& teile);
// The parts of the house's last run in NKNICHTVERTEILT (the earlier rows deleted), for the results list.
void mNichtVerteiltSchreiben(int iONR, const QList<TNichtVerteilt>& teile);

// Runs the statement of the current house with the options o (type Vars->iAbrTyp, keys of
// Vars->USchlList); aAusw receives the special-levy sums of the advance-payment step. Accounts of the
// target list without own dates are settled over the statement period (their empty dates are set to
// it). Only the accounts of aAusw.iGewaehltKNRList are settled when it is not empty; with
// aAusw.bTeilauswahl the credit/arrears and adjustment rows of the same period stay. Returns false
// with a German message in sFehler when the run is refused (see mAbrechnungHinweise) or fails, and
// with an empty sFehler when the fixed-amount gate stops it or aAusw.NichtVerteiltWeiter does not go on
// past the costs that a key total of 0 leaves undistributed; then nothing of the run is stored.
bool mAbrechnungErstellen(const AbrOptionen_Typ& o, TAbrAuswDaten& aAusw, QString& sFehler);

// The statement of a house is made on one PC at a time: the house's row of ABRLAUF, inserted by a
// transaction of its own on the main connection and rolled back when the object goes. Belegt() when
// another connection holds that row (another PC makes the statement of the house right now).
class TAbrLaufSperre {
public:
    explicit TAbrLaufSperre(int iONR);
    ~TAbrLaufSperre();
    TAbrLaufSperre(const TAbrLaufSperre&) = delete;
    TAbrLaufSperre& operator=(const TAbrLaufSperre&) = delete;
    bool Belegt() const { return m_belegt; }

private:
    std::unique_ptr<TIBTransaction> m_tr;
    bool m_belegt = false;
};

// The message for a house whose statement another PC is making.
QString mAbrLaufBelegtText(const QString& sHausName);

#pragma once
// The statement dialog's run fields and the values of its controls, as the statement engine reads
// them. The dialog fills the record; the engine never touches widgets. Dates are calendar days; an
// empty date (no end) is a null QDate; amounts of money are Currency.

#include "core/uKennungen.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

struct TAbrAuswDaten {
    // ---- run fields ------------------------------------------------------------------------
    QDate dtAbrVon, dtAbrBis;             // statement period
    QDate dtBKVon, dtBKBis;               // the house's statement period (BKVON, BKBIS)
    QDate dtWiplVon, dtWiplBis;           // business-plan period
    int liAbrID = 0;                      // run number (generator DOMIRA_GEN)
    int iStatusAusgabeKonten = kaBewohnerKonten; // TKontenAuswahl
    bool bGesamtAnteileBerechnet = false; // key totals computed in this dialog
    int iLEVIndex = 0;                    // direct-debit bank of the house (LEVBANKNR)
    int iLEVIndex2 = 0;                   // LEVBANKNR2
    int iInklGew = 0;                     // INKLGEW of the house
    QList<int> iKNRList;                  // accounts listed in the dialog
    // The accounts of the target list; empty: every listed account is settled.
    QList<int> iGewaehltKNRList;
    // The source list still holds residents: the credit/arrears and adjustment rows of the same
    // period stay for the accounts not settled now.
    bool bTeilauswahl = false;
    // Status texts of the run's steps (empty text: the step ended); may be empty.
    std::function<void(const QString&)> Status;
    // Asked with the question of mNichtVerteiltFrage when costs would reach nobody; false stops the run.
    // Empty: the run goes on without asking.
    std::function<bool(const QString&)> NichtVerteiltWeiter;
    int iTempAbrTyp = 0;
    QString sHausBericht;             // house text of HAUS_WOHNUNG
    QString sLEVBank;                 // direct-debit bank text of the sender block
    bool bHeizSelbst = false;         // heating costs come from a separate heating-cost statement
    Currency rSelbstHeizk;            // that statement's heating total, gross
    Currency rSelbstHeizkNetto;       // and net
    QString sInternesHeizkostenKonto; // account text of the heating line
    Currency rGesSonuml;              // special levy paid by all accounts, gross
    Currency rGesSonuml_Netto;        // and net
    // Special levy of owner statements: keys and amounts 1 to 5 (index 0 = iSonderUmlageSchl).
    std::array<int, 5> iSonderUmlageSchl{};
    std::array<Currency, 5> rIstSonUmlageBetrag{}; // -1 in the first: taken from the payments

    // ---- control values --------------------------------------------------------------------
    QString HeuteMEdit;          // text of the date field (date of the statements)
    bool EigBewCheckBox = false; // the unit's owner is the sender
    bool RechNrCheckBox = false; // give each statement an invoice number
    bool RechNrCheckBoxVisible = false;
    QStringList BEinlMemo, BGuthMemo, BNachzMemo; // lines: introduction, credit, arrears
    QStringList ENachzMemo, EGuthMemo;            // owner closing texts
    QStringList EEinlMemo;                        // owner introduction
    bool IstVZRadioButton = true;                 // actual payments (else amounts owed)
    bool BKRButton = false;                       // operating costs only, no heating line
    bool BriefkopfCBox = false;                   // "Ohne Briefkopf"
    bool NullCheckBox = false;                    // "Nullwerte unterdrücken"
    bool cbNullWGKosten = false;   // "Positionen unterdrücken, deren Gesamtkosten und Anteil 0 sind"
    bool ZaehlerCBox = false;      // "Zählerstände ausweisen"
    bool FestbetraegeCBox = false; // "Festbeträge ausweisen"
    bool HDBescheinigungCBox = false;
    // Controls on pages that stay hidden.
    bool HGBVZCheckBox = false; // "Hausgeld und Bewohner-VZ addieren"
    bool HGBVZCheckBoxVisible = false;
    int USchlCBox = 0; // "Verteilen nach:", item 0 = owners' key 50
    Currency NumberEditHEIZKOSTEN_WEG_DIFF;
    Currency NumberEditHEIZKOSTEN_WEG_DIFF_ALT;
    bool cbBGHHeiz = false;
    bool CheckBoxPosWEG_RL = false;
    bool CheckBoxPosWEG_RLKomprimiert = false;
    bool CheckBoxPosWEGOffeneRL = false;
    bool CheckBoxPosVZEIG = false;
    bool cbBanken = false;
    bool cbIstVZBDatum = false;
    bool NichtUmlZuerstCheckBox = false;
    bool CheckBoxWEGAktuelleEig = false;

    // ---- read by the statement report ----------------------------------------------------------
    // Run values prepared by the run before the preview.
    QString sOTyp;                    // OBJEKTE.ART of the house ("Haus")
    QString sLEVBank2;                // text of the second direct-debit bank
    bool bBewBank = false;            // the statement report prints the first direct-debit bank
    bool bHDBewohner = false;         // the certificate is printed for residents
    int iHausGeldPeriode = 0;         // months per house-money instalment; 0: not set
    bool bNurEig = false;             // owners only
    bool bNeueAbrechnung = false;     // business plan of a new statement
    bool bDebAnz = true;              // sums of the debtors shown
    QString sSpitze;                  // 'J': the owners' balance shown as a peak amount
    bool bSerienbriefKennung = false; // serial-letter mark of the E-POST page start
    // Controls of the hidden tabs with their form defaults.
    bool BKHKRButton = true;   // "Betriebs- u. Heizkosten" (BKRButton: "Nur BK")
    bool HKRButton = false;    // "Nur HK"
    bool RadioButton4 = false; // new advance payments "nicht runden"
    bool CheckBox1 = false;    // new advance payments printed on the current residents' statements
    bool EigBewCheckBoxVisible = false;
    bool EPostCheckBox = false;             // send by E-POST
    bool CheckBoxKeineUnterteilung = false; // "Keine Unterteilung in umlagefähige/nicht uml. Kosten"
    // Owners' statements: house money of the house and its advance payments, the end of the old
    // business plan, the text of the heating-cost notice.
    Currency rHausgGes;
    Currency rSumHausgVZ;
    QDate dtWiplAltBis;
    QString memBGHHeizk_Text;
};

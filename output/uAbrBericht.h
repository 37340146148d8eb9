#pragma once
// Adaptation of the statement and certificate templates (types "TBewAbrPr" and "HDBescheinigung") to
// the statement dialog's options, the country, the house and each printed statement row. Everything
// is keyed by component and band name on the freshly loaded report; a name the template lacks is
// skipped without a message. The handlers read the current rows of Main_DM's NKMasterIBDataSet and
// NKDetailIBDataSet.

#include "platform/report/ReportValue.h"
#include "statement/uAbrAuswDaten.h"
#include "statement/uAbrechnung.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TIBQuery;
class TReport;
class TReportBand;
class TReportElement;
class TReportDesignerDialog;
struct TReportDatasetDef;

// The run record of the statement dialog whose preview is running; the dialog sets it before the
// preview and clears it afterwards. Null: a fresh record with the four options of the house loaded
// last (sOptBriefkopf, …) and the house's kind OBJEKTE.ART.
extern const TAbrAuswDaten* AbrBerichtLauf;

// Registers the adaptation with the template store's preview loop for both template types, so that
// every preview and print of such a template is adapted on its fresh load. Idempotent.
void mAbrBerichtAnpassungAnmelden();

// The VAT breakdown of account iKNR's advance payments of position iPos (11 operating, 12 heating)
// in the period: for every rate, ascending, ", " + rate ("#0%") + " Ust. = " + amount with the
// currency symbol. bIstVZ: the payments made; else the amounts owed (open items). Empty without VAT.
QString mVorauszahlungUstText(int iONR, int iKNR, int iPos, const QDate& dtVon, const QDate& dtBis,
                              bool bIstVZ);
// Same on `q`, which keeps its preparation from one call to the next.
QString mVorauszahlungUstText(TIBQuery& q, int iONR, int iKNR, int iPos, const QDate& dtVon,
                              const QDate& dtBis, bool bIstVZ);

// The explanation lines of the allocation keys the house uses (keys 2, 3, 4, 6, 7, 8 of
// Vars->USchlList with their used flag), in key order, joined by carriage returns.
QString mErlaeuterungenText();

// Period words of the house-money instalment (1, 2, 3, 6, 12 months; otherwise empty).
QString mPeriodeAdjektiv(int iMonate);
QString mPeriodeAdverb(int iMonate);
QString mPeriodeKurz(int iMonate);

// One adaptation: the load-time rules, the band handlers and the print-run state of one loaded report.
class TAbrBerichtAnpassung : public std::enable_shared_from_this<TAbrBerichtAnpassung> {
public:
    explicit TAbrBerichtAnpassung(const TAbrAuswDaten& aDaten);
    ~TAbrBerichtAnpassung();

    // Once after each load: the load-time rules in order and the binding of the band handlers.
    void AfterReportLoaded(TReport& r);
    // The template's manager query "Verwalter" gets its SQL; other queries stay as they are.
    void BeforeOpenDataset(TReport& r, TReportDatasetDef& ds, QString& sql);
    // Print start: the counters of the band handlers start again; the report prints.
    void BeforePrint(TReport& r, bool& bPrint);

    // Band handlers (bound by band name).
    void NKBAND1BeforePrint(TReportBand& b, bool& bPrint);
    void NKBAND2BeforePrint(TReportBand& b, bool& bPrint);
    void BAND2BeforePrint(TReportBand& b, bool& bPrint);
    void NKBAND3BeforePrint(TReportBand& b, bool& bPrint);
    void NKBAND4BeforePrint(TReportBand& b, bool& bPrint);
    void NKBAND5BeforePrint(TReportBand& b, bool& bPrint);
    void NKBAND7BeforePrint(TReportBand& b, bool& bPrint);
    void NKBAND8BeforePrint(TReportBand& b, bool& bPrint);
    void BAND4BeforePrint(TReportBand& b, bool& bPrint);
    void BANDSUMKOSTENBeforePrint(TReportBand& b, bool& bPrint);

    // Further band bindings (the owners' bands): called after the tenant bands are bound.
    using TZusatzBindung = std::function<void(TAbrBerichtAnpassung&, TReport&)>;
    static void mZusatzBindungAnmelden(TZusatzBindung fn);

    // Print-run state.
    int iKtoAlt = -1; // account of the last page header
    int iSeite = 0;   // page within one account's statement
    int iKtoAlt2 = -1;
    int iKtoDruck = -1;
    int iAbrSumLauf = 0;
    bool bPrintWEGAbrChildBands = true;
    bool bMitEinnahmeKonto = false;
    bool bHGBand6Enabled = true;
    QString sHGVZLabel, sHGVZAltLabel;
    TDecimal rTeilSum;          // sum of the printed owner's shares
    int rNKKto = 0;             // account of the last printed share
    int iAbrechnungTeil_Nr = 2; // number of the next section title

    const TAbrAuswDaten d; // the run record as the load found it
    TReport* Report() const { return m_r; }
    // The component of the loaded report; null when the template has none of that name.
    TReportElement* Element(const QString& sName) const;

private:
    void mBaenderBinden(TReport& r);
    void setEnabled(const QString& sName, bool b) const;
    void setVisible(const QString& sName, bool b) const;
    void setCaption(const QString& sName, const QString& s) const;
    // "Ihre " becomes "Geforderte " with the amounts owed.
    QString vz(const QString& s) const;

    TReport* m_r = nullptr;
    // The loaded report's elements by name (case-folded and as written).
    QHash<QString, TReportElement*> m_elemente;
    // The columns of the cost lines with the fixed amounts and the key columns they replace.
    std::vector<TReportElement*> m_festbetragSpalten, m_schluesselSpalten;
    TAbrTexte m_texte;                 // the persons, meter and wage-cost texts of this report's statements
    std::unique_ptr<TIBQuery> m_vzUst; // the VAT breakdown of the advance payments, made on first use
};

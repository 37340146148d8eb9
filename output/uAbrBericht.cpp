/*
 * Fits the loaded report templates TBewAbrPr and HDBescheinigung to the options of one statement
 * run and fills their variable texts while they print. The registration wraps three events of the
 * report dialog; loading a report creates a fresh TAbrBerichtAnpassung, which indexes the elements
 * by name, sets the captions and switches that hold for the whole run, and binds its handlers to
 * the bands found. During printing those handlers read the current master or detail row, so their
 * results depend on the row in hand and on members such as iKtoAlt, which BeforePrint resets at
 * the start of a print. The run options come from AbrBerichtLauf, or from the house options when
 * that pointer is null. The German texts for periods, allocation keys and VAT on advance payments
 * are built by the free functions at the top.
 */
#include "output/uAbrBericht.h"
#include "output/uAbrBericht_HG.h"
#include "output/uAbrBericht_intern.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportModel.h"
#include "statement/uAbrechnung.h"

#include <vector>

// The options of the run in progress, not owned here. The pointer is read when a report is loaded
// and the record is copied then, so it must be set and valid at load time; a later change does not
// reach a report already loaded.
const TAbrAuswDaten* AbrBerichtLauf = nullptr;

using namespace abrbericht;

namespace {

// Expects the rate in percent points, 19 and not 0.19: a stored MWSTOP is passed as it is, while a
// fraction must be multiplied by 100 first, as NKBAND5BeforePrint does for Austria.
QString prozent(const TDecimal& r) {
    return FormatNumberMask(QStringLiteral("#0%"), r);
}
TDecimal dezimal(double r) {
    return TDecimal::FromDouble(r);
}

// Without a run record of the dialog: the four options of the house loaded last and its kind.
TAbrAuswDaten standardLauf() {
    // The options are stored as the text "1" for on; any other content, the empty string included,
    // counts as off. Fields of the record not set here keep their defaults.
    TAbrAuswDaten d;
    d.BriefkopfCBox = sOptBriefkopf == QLatin1String("1");
    d.NullCheckBox = sOptNullwerte == QLatin1String("1");
    d.ZaehlerCBox = sOptZaehler == QLatin1String("1");
    d.FestbetraegeCBox = sOptFestbetraege == QLatin1String("1");
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select ART from OBJEKTE where ONR = :IONR"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
    q.Open();
    // Without a row for the house sOTyp stays at its default, and the captions built from it
    // simply lack the kind.
    if (!q.IsEmpty()) d.sOTyp = q.FieldByName(QStringLiteral("ART")).AsString();
    q.Close();
    return d;
}

// The list lives inside the function so that it is constructed on first use; a registration made
// early, even from another unit's static initialisation, therefore finds it ready.
std::vector<TAbrBerichtAnpassung::TZusatzBindung>& zusatzBindungen() {
    static std::vector<TAbrBerichtAnpassung::TZusatzBindung> v;
    return v;
}

} // namespace

// ---- texts ------------------------------------------------------------------------------------------

QString mPeriodeAdjektiv(int iMonate) {
    // Only periods of 1, 2, 3, 6 and 12 months have a word. For other values, an unset 0 included,
    // the result is empty and callers insert it into their text without a check.
    switch (iMonate) {
    case 1:
        return QStringLiteral("monatlicher");
    case 2:
        return QStringLiteral("zweimonatlicher");
    case 3:
        return QStringLiteral("vierteljährlicher");
    case 6:
        return QStringLiteral("halbjährlicher");
    case 12:
        return QStringLiteral("jährlicher");
    }
    return {};
}

// Same periods and same empty result as mPeriodeAdjektiv, but in the uninflected form that stands
// after the noun, as in "Neuer Hausgeldvorschuss monatlich". A new period has to be added in both
// functions.
QString mPeriodeAdverb(int iMonate) {
    switch (iMonate) {
    case 1:
        return QStringLiteral("monatlich");
    case 2:
        return QStringLiteral("zweimonatlich");
    case 3:
        return QStringLiteral("vierteljährlich");
    case 6:
        return QStringLiteral("halbjährlich");
    case 12:
        return QStringLiteral("jährlich");
    }
    return {};
}

// Only 1 and 2 months are abbreviated; 3, 6 and 12 fall through to the full adjective, so 3 gives
// "vierteljährlicher" with its ending.
QString mPeriodeKurz(int iMonate) {
    switch (iMonate) {
    case 1:
        return QStringLiteral("mtl.");
    case 2:
        return QStringLiteral("zweimtl.");
    case 3:
    case 6:
    case 12:
        return mPeriodeAdjektiv(iMonate);
    }
    return {};
}

QString mErlaeuterungenText() {
    // The number of a row is its index into Vars->USchlList, so it must match the key it explains.
    // The table order is the print order, and the blanks before "=" align the texts.
    static const std::pair<int, const char*> kZeilen[] = {
        {2,
         "Personenanteile       = Kosten gesamt : Personentage gesamt x (Ihre Miettage x Ihre Personenzahl = "
         "Ihre Personentage)"},
        {3,
         "Wohnfläche            = Kosten gesamt : Wohnfläche gesamt : Tage gesamt x Ihre Wohnfläche x Ihre "
         "Miettage"},
        {4, "Einheiten             = Kosten gesamt : Einheiten gesamt : Tage gesamt x Ihre Einheiten x Ihre "
            "Miettage"},
        {6, "Prozentanteile        = Kosten gesamt : Kalendertage gesamt : 100 x Ihre Prozentanteile x Ihre "
            "Miettage"},
        {7, "Verbrauch             = Kosten gesamt : Wasserverbrauch gesamt x Ihr Wasserverbrauch"},
        {8, "Personen + Räume  = (Kosten gesamt : PersonenPlusRäumetage gesamt) x (Ihre Miettage x (Ihre "
            "Personenzahl + Ihre Räume) = Ihre PersonenPlusRäumetage)"},
    };
    QStringList zeilen;
    // Only keys the statement really uses are explained; if none of these is in use the text is
    // empty.
    for (const auto& [k, s] : kZeilen)
        if (Vars->USchlList[k].bVerwendet) zeilen << QString::fromUtf8(s);
    // The lines are parted by a carriage return alone, not by a line feed, and there is none after
    // the last line.
    return zeilen.join(QLatin1Char('\r'));
}

// For a single call: the query lives only as long as the call, so its preparation is lost
// afterwards. Callers that need the text for many accounts pass their own query to the other
// overload.
QString mVorauszahlungUstText(int iONR, int iKNR, int iPos, const QDate& dtVon, const QDate& dtBis,
                              bool bIstVZ) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    return mVorauszahlungUstText(q, iONR, iKNR, iPos, dtVon, dtBis, bIstVZ);
}

// Gives one piece per VAT rate, in ascending order of the rate, each starting with ", " so that
// the result can be appended straight to a net amount. The tax is taken out of the gross sum:
// 119.00 at 19 gives 119 - 119*100/119 = 19.00. bIstVZ selects payments made (true) or amounts
// owed (false). Without matching bookings the result is empty.
QString mVorauszahlungUstText(TIBQuery& q, int iONR, int iKNR, int iPos, const QDate& dtVon,
                              const QDate& dtBis, bool bIstVZ) {
    // Both statements return the columns UST and MWSTOP and use the same five parameter names, so
    // the code below serves either one. The signs are opposite: for payments a credit to the
    // account counts positive and a debit negative, for amounts owed a debit counts positive. Rows
    // of one rate from the separate parts are added by the outer sum, so a payment of 119 and a
    // reversal of 119 at 19 give a tax of 0.
    const auto text = [](bool bIst) {
        QStringList sql;
        if (bIst) {
            // Every part of the union is summed: equal rows of two parts must not collapse into one.
            // The split parts start from the account's bookings (its index), each joined to its split
            // rows ("+0": on the bare column the plan read every split row of the database first).
            sql << "select sum(ust) as ust, mwstop from"
                << "(SELECT -(SUM(BETRAG) - SUM((BETRAG*100) / (100+MWSTOP))) as UST, MWSTOP from buchung"
                << "WHERE ONRSOLL=:IONR and KSOLL=:IKNR"
                << "AND ARTOP=:ZPOS"
                << "AND ((WDatum >= :DTVONWDATUM and WDatum <= :DTBISWDATUM))"
                << "group by mwstop"
                << "union all"
                << "SELECT (SUM(BETRAG) - SUM((BETRAG*100) / (100+MWSTOP))) as UST, MWSTOP  from buchung"
                << "WHERE ONRHABEN=:IONR and KHABEN=:IKNR"
                << "AND ARTOP=:ZPOS"
                << "AND ((WDatum >= :DTVONWDATUM and WDatum <= :DTBISWDATUM))"
                << "group by mwstop"
                << "union all"
                << "select -(Sum(buchzahl.Betrag) - SUM((buchzahl.BETRAG*100) / (100+buchzahl.MWSTOP))) as "
                   "UST,(buchzahl.MWSTOP)  from buchung, buchzahl"
                << "where  ONRSOLL=:IONR and KSOLL=:IKNR"
                << "AND ((WDatum >= :DTVONWDATUM and WDatum <= :DTBISWDATUM))"
                << "and buchung.artop=0"
                << "and buchzahl.bnr=buchung.bnr+0"
                << "and buchzahl.artop=:ZPOS"
                << "group by buchzahl.mwstop"
                << "union all"
                << "select (Sum(buchzahl.Betrag) - SUM((buchzahl.BETRAG*100) / (100+buchzahl.MWSTOP))) as "
                   "UST,(buchzahl.MWSTOP) from buchung, buchzahl"
                << "where  ONRHABEN=:IONR and KHABEN=:IKNR"
                << "AND ((WDatum >= :DTVONWDATUM and WDatum <= :DTBISWDATUM))"
                << "and buchung.artop=0"
                << "and buchzahl.bnr=buchung.bnr+0"
                << "and buchzahl.artop=:ZPOS"
                << "group by buchzahl.mwstop)"
                << "group by mwstop order by 2";
        } else {
            // The amounts owed: the open items (debit positions) of the position in the period, the
            // position being the kind of the advance-payment account on the other side (a debit position
            // carries no ARTOP), as the statement row counts them.
            sql << "select sum(ust) as ust, mwst as mwstop from"
                << "(SELECT (SUM(BETRAG) - SUM((BETRAG*100) / (100+MWST))) as UST, MWST from buchung"
                << "WHERE ONRSOLL=:IONR and KSOLL=:IKNR and ONRHABEN=:IONR"
                << "AND ARTHABEN=:ZPOS and OPNR is not null and OPBETRAG is not null"
                << "AND ((WDatum >= :DTVONWDATUM and WDatum <= :DTBISWDATUM))"
                << "group by mwst"
                << "union all"
                << "SELECT -(SUM(BETRAG) - SUM((BETRAG*100) / (100+MWST))) as UST, MWST from buchung"
                << "WHERE ONRHABEN=:IONR and KHABEN=:IKNR and ONRSOLL=:IONR"
                << "AND ARTSOLL=:ZPOS and OPNR is not null and OPBETRAG is not null"
                << "AND ((WDatum >= :DTVONWDATUM and WDatum <= :DTBISWDATUM))"
                << "group by mwst)"
                << "group by mwst order by 2";
        }
        return sql.join(QLatin1Char('\n'));
    };
    // Both texts once; the query keeps its preparation from one statement to the next.
    static const QString kIst = text(true), kSoll = text(false);
    q.SetSQLIfChanged(bIstVZ ? kIst : kSoll);
    // The values must be set again on each call, because the query and its parameters outlive the
    // call when the caller keeps them.
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKNR);
    q.ParamByName(QStringLiteral("ZPOS")).SetAsInteger(iPos);
    TParam& von = q.ParamByName(QStringLiteral("DTVONWDATUM"));
    TParam& bis = q.ParamByName(QStringLiteral("DTBISWDATUM"));
    // An invalid date becomes NULL. A comparison with NULL is never true in SQL, so a missing
    // bound selects no booking at all; it does not mean an open period.
    if (dtVon.isValid())
        von.SetAsDate(dtVon);
    else
        von.Clear();
    if (dtBis.isValid())
        bis.SetAsDate(dtBis);
    else
        bis.Clear();
    q.Open();
    QString s;
    for (q.First(); !q.Eof(); q.Next()) {
        // Both numbers are declared inside the loop, so an amount that can't be read does not
        // inherit the value of the previous rate. Rows without a usable rate are skipped, since
        // there would be nothing to print before "Ust.".
        TDecimal rSatz, rUst;
        if (!TReportValue::FromDb(q.FieldByName(QStringLiteral("MWSTOP")).value()).ToNumber(rSatz) ||
            q.FieldByName(QStringLiteral("MWSTOP")).IsNull())
            continue;
        TReportValue::FromDb(q.FieldByName(QStringLiteral("UST")).value()).ToNumber(rUst);
        s += QStringLiteral(", ") + prozent(rSatz) + QStringLiteral(" Ust. = ") + geld(rUst);
    }
    q.Close();
    return s;
}

// ---- registration -----------------------------------------------------------------------------------

void TAbrBerichtAnpassung::mZusatzBindungAnmelden(TZusatzBindung fn) {
    // The bindings are run by mBaenderBinden at each load, so one added later takes effect only
    // with the next report loaded.
    zusatzBindungen().push_back(std::move(fn));
}

void mAbrBerichtAnpassungAnmelden() {
    mAbrBerichtHGAnmelden();
    // Run on a dialog, this installs the three event handlers. They share one outer pointer,
    // created for that dialog, whose content AfterReportLoaded replaces; that way the other two
    // events reach the adaptation of the latest load without being installed again.
    const TMain_DM::TBerichtAnpassung fn = [](TReportDesignerDialog& dlg) {
        // One adaptation per load; the events of the dialog forward to the one of the load in hand.
        auto aktuell = std::make_shared<std::shared_ptr<TAbrBerichtAnpassung>>();
        // A handler already on the dialog is kept and called after our own, so it sees the adapted
        // report and has the last word on it. The same holds for the two events below.
        const auto vorher = dlg.AfterReportLoaded;
        dlg.AfterReportLoaded = [aktuell, vorher](TReport& r) {
            *aktuell =
                std::make_shared<TAbrBerichtAnpassung>(AbrBerichtLauf ? *AbrBerichtLauf : standardLauf());
            (*aktuell)->AfterReportLoaded(r);
            if (vorher) vorher(r);
        };
        // This event can do nothing of its own before a report has been loaded, because the inner
        // pointer is still empty then; the check keeps the chained handler running in that case.
        const auto vorherOpen = dlg.BeforeOpenDataset;
        dlg.BeforeOpenDataset = [aktuell, vorherOpen](TReport& r, TReportDatasetDef& ds, QString& sql) {
            if (*aktuell) (*aktuell)->BeforeOpenDataset(r, ds, sql);
            if (vorherOpen) vorherOpen(r, ds, sql);
        };
        const auto vorherPrint = dlg.BeforePrint;
        dlg.BeforePrint = [aktuell, vorherPrint](TReport& r, bool& bPrint) {
            if (*aktuell) (*aktuell)->BeforePrint(r, bPrint);
            if (vorherPrint) vorherPrint(r, bPrint);
        };
    };
    // Both report kinds get the same function. What differs between them comes from the elements
    // and bands a template contains and from Vars->iAbrTyp.
    TMain_DM::mBerichtAnpassungAnmelden(QStringLiteral("TBewAbrPr"), fn);
    TMain_DM::mBerichtAnpassungAnmelden(QStringLiteral("HDBescheinigung"), fn);
}

// ---- helpers ----------------------------------------------------------------------------------------

TReportElement* TAbrBerichtAnpassung::Element(const QString& sName) const {
    // The spelling as written is tried first because it costs no case folding; only a miss folds
    // the name. Returns null when the template has no such element, which callers must expect.
    if (const auto it = m_elemente.constFind(sName); it != m_elemente.constEnd()) return *it;
    return m_elemente.value(sName.toCaseFolded(), nullptr);
}
// An element the template lacks is passed over silently. The handlers rely on this here and in the
// two setters below, since they name elements of several templates without asking which one is
// loaded.
void TAbrBerichtAnpassung::setEnabled(const QString& sName, bool b) const {
    if (TReportElement* e = Element(sName)) e->enabled = b;
}
void TAbrBerichtAnpassung::setVisible(const QString& sName, bool b) const {
    if (TReportElement* e = Element(sName)) e->visible = b;
}
void TAbrBerichtAnpassung::setCaption(const QString& sName, const QString& s) const {
    if (TReportElement* e = Element(sName)) e->SetCaption(s);
}
// Turns the wording from paid to demanded when the run settles the amounts owed: "Ihre
// Heizkosten-Vorauszahlungen" becomes "Geforderte Heizkosten-Vorauszahlungen". The 5 is the length
// of "Ihre " with its blank; texts that start otherwise are returned unchanged.
QString TAbrBerichtAnpassung::vz(const QString& s) const {
    if (d.IstVZRadioButton || !s.startsWith(QStringLiteral("Ihre "))) return s;
    return QStringLiteral("Geforderte ") + s.mid(5);
}

// ---- load time --------------------------------------------------------------------------------------

TAbrBerichtAnpassung::TAbrBerichtAnpassung(const TAbrAuswDaten& aDaten) : d(aDaten) {}

TAbrBerichtAnpassung::~TAbrBerichtAnpassung() = default;

// Makes the settings that stay the same for the whole run. The order of the steps counts where
// several of them touch the same element, since the later one wins. The element pointers collected
// here belong to the report and are valid only as long as it and its elements exist.
void TAbrBerichtAnpassung::AfterReportLoaded(TReport& r) {
    m_r = &r;
    // The elements by name, as TReport::FindElement finds them (the first of a name, case ignored),
    // under the case-folded name and under each name as written: the handlers look them up at every
    // print of their bands.
    m_elemente.clear();
    // First pass: the folded name maps to the first element that bears it, and later duplicates
    // are ignored.
    for (const auto& b : r.bands)
        for (const auto& e : b->elements) {
            const QString k = e->name.toCaseFolded();
            if (!m_elemente.contains(k)) m_elemente.insert(k, e.get());
        }
    // Second pass: the spellings as written are added as extra keys. They point to the element
    // chosen in the first pass, so with "Gk1" followed by "GK1" both spellings give the first one.
    for (const auto& b : r.bands)
        for (const auto& e : b->elements)
            if (!m_elemente.contains(e->name))
                m_elemente.insert(e->name, m_elemente.value(e->name.toCaseFolded()));
    // The column lists are collected once, since NKBAND2BeforePrint runs for each row and would
    // otherwise look up eight names every time. Columns missing from the template are left out, so
    // the lists hold no null pointers.
    m_festbetragSpalten.clear();
    m_schluesselSpalten.clear();
    for (const char* s : {"dbVerbrauch", "dbSAnteil", "dbEinh", "dbAbrechnen"})
        if (TReportElement* e = Element(QString::fromLatin1(s))) m_festbetragSpalten.push_back(e);
    for (const char* s : {"Expression8", "Expression9", "Expression10", "Expression11"})
        if (TReportElement* e = Element(QString::fromLatin1(s))) m_schluesselSpalten.push_back(e);
    const int iTyp = Vars->iAbrTyp;
    const QString sAdj = mPeriodeAdjektiv(d.iHausGeldPeriode);

    // 1
    if (r.title.isEmpty()) r.title = sAusdruckTitel;
    // 2
    if ((iTyp == 2 || iTyp == 3) && d.EPostCheckBox)
        setCaption(QStringLiteral("Seitenstart_Serienbrief"),
                   d.bSerienbriefKennung ? QStringLiteral("<Seitenstart Serienbrief>")
                                         : QStringLiteral("  "));
    // 3
    setCaption(QStringLiteral("MIETEIG"),
               d.bHDBewohner ? QStringLiteral("Anteil Bewohner") : QStringLiteral("Anteil Eigentümer"));
    // 4, 5
    if (Element(QStringLiteral("HGVZLabel"))) {
        sHGVZLabel =
            d.RadioButton4
                ? QStringLiteral("Ihr neuer ") + sAdj + QStringLiteral(" Hausgeldvorschuss:")
                : QStringLiteral("Ihr neuer ") + sAdj + QStringLiteral(" Hausgeldvorschuss (gerundet):");
        setCaption(QStringLiteral("HGVZLabel"), sHGVZLabel);
    }
    if (Element(QStringLiteral("lblHGAlt"))) {
        sHGVZAltLabel =
            QStringLiteral("Ihr alter ") + sAdj + QStringLiteral(" Hausgeldvorschuss (gerundet):");
        setCaption(QStringLiteral("lblHGAlt"), sHGVZAltLabel);
    }
    // 6
    if (iTyp > 3) setCaption(QStringLiteral("WIPL_TITEL"), QStringLiteral("Wirtschaftsplan"));
    // 7
    setCaption(QStringLiteral("BKHKTEXT"), d.BKHKRButton ? QStringLiteral("Betriebs-/Nebenkostenabrechnung")
                                           : d.BKRButton ? QStringLiteral("Betriebskostenabrechnung")
                                                         : QStringLiteral("Heizkostenabrechnung"));
    // 8
    if (iLand == TLand::Deutschland && (iTyp == 4 || iTyp == 5))
        setCaption(QStringLiteral("GESKLABEL"),
                   QStringLiteral("Gesamtausgaben ") + d.sOTyp +
                       QStringLiteral(" - sonstige Einnahmen + Zuführungen Erhaltungsrücklagen: "));
    else
        setCaption(QStringLiteral("GESKLABEL"), QStringLiteral("Gesamtkosten ") + d.sOTyp + QLatin1Char(':'));
    // 9: an instalment period that is not set leaves the expression empty (the division comes last,
    // and a division by zero gives the empty value).
    if (TReportElement* e = Element(QStringLiteral("expEinnahme"))) {
        // Counts calendar months with both ends included, whatever the day: July 2023 to June 2024
        // gives 1*12 + 6 - 7 + 1 = 12. If either date is missing the count is 0 and the expression
        // yields zero instead of a guess.
        const QDate von = datum(master(), "ABRVON"), bis = datum(master(), "ABRBIS");
        const int n = von.isValid() && bis.isValid()
                          ? (bis.year() - von.year()) * 12 + bis.month() - von.month() + 1
                          : 0;
        // Month count and period are written into the expression as constants, taken from the
        // master row in hand at load time. With 12 months and a period of 3 it reads
        // ((NKMasterIBDataSet.HGNEUVZ)*12)/3.
        e->expression = QStringLiteral("((NKMasterIBDataSet.HGNEUVZ)*%1)/%2").arg(n).arg(d.iHausGeldPeriode);
    }
    // 10
    for (const char* s :
         {"lblGeskosten", "GESKLABEL", "GESKFELD", "GesKExpr2", "GK1", "GK2", "BK1", "BK2", "HK1", "HK2"})
        setEnabled(QString::fromLatin1(s), !d.NullCheckBox);
    // 11
    for (const char* s :
         {"HKVZLabelAltVer", "HKVZLabel", "HKVZLabel2", "BKVZLabelAltVer", "BKVZLabel", "BKVZLabel2"})
        setEnabled(QString::fromLatin1(s), true);
    // 12, 13
    if (d.BKRButton)
        for (const char* s : {"HK1", "HK2", "HKVZLabelAltVer", "HKVZLabel", "HKVZLabel2"})
            setEnabled(QString::fromLatin1(s), false);
    // Must follow steps 10 and 11: those switch the same elements on for both cost kinds, and the
    // kind that is not settled is taken out only afterwards.
    if (d.HKRButton)
        for (const char* s : {"BK1", "BK2", "BKVZLabelAltVer", "BKVZLabel", "BKVZLabel2"})
            setEnabled(QString::fromLatin1(s), false);
    // 14, 15 (19): the bands print also without rows. Heights are millimetres here, measured at a fixed
    // reference resolution, so a display scaling of 250 % changes nothing and needs no rule.
    if (TReportBand* b = r.FindBand(QStringLiteral("NKBAND2"))) b->printIfEmpty = true;
    if (TReportBand* b = r.FindBand(QStringLiteral("HGBAND2"))) b->printIfEmpty = true;
    // 16
    mBaenderBinden(r);
    // 17
    if (Element(QStringLiteral("dbHGAlt")) || Element(QStringLiteral("lblHGAlt"))) {
        // The old advance payment is shown only if the house is marked "J". A missing house row or
        // an empty field counts as no, so both elements disappear together.
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QStringLiteral("select WIDATENALT from OBJEKTE where ONR = :IONR"));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
        q.Open();
        const bool bAlt =
            !q.IsEmpty() && q.FieldByName(QStringLiteral("WIDATENALT")).AsString() == QLatin1String("J");
        q.Close();
        for (const char* s : {"dbHGAlt", "lblHGAlt"}) {
            setVisible(QString::fromLatin1(s), bAlt);
            setEnabled(QString::fromLatin1(s), bAlt);
        }
    }
    // 18
    const QString sMaske = Vars->iAbrNachkommastellen == 2   ? QStringLiteral("#,##0.00")
                           : Vars->iAbrNachkommastellen == 3 ? QStringLiteral("#,##0.000")
                                                             : QStringLiteral("#,##0.0000");
    // Any setting other than 2 or 3 decimals gets the mask with four. The mask belongs to
    // consumption and share only; money amounts are formatted elsewhere.
    for (const char* s : {"dbVerbrauch", "dbSAnteil"})
        if (TReportElement* e = Element(QString::fromLatin1(s))) e->mask = sMaske;
    // 20, 21
    bHGBand6Enabled = true;
    // Only types 4 and 5 decide about HGBAND6; for the others the band stays as the template has
    // it and bHGBand6Enabled remains true. With sSpitze "J" the band and the member are switched
    // off together and must stay in step.
    if (iTyp == 4 || iTyp == 5) {
        if (TReportBand* b = r.FindBand(QStringLiteral("HGBAND6"))) {
            if (d.sSpitze == QLatin1String("J")) {
                b->enabled = false;
                bHGBand6Enabled = false;
            } else {
                b->enabled = true;
                setCaption(QStringLiteral("HGVZLabel2"),
                           QStringLiteral("Neuer Hausgeldvorschuss ") + mPeriodeAdverb(d.iHausGeldPeriode));
                setCaption(QStringLiteral("lblHGAlt2"), QStringLiteral("Bisheriger Hausgeldvorschuss ") +
                                                            mPeriodeAdverb(d.iHausGeldPeriode));
            }
        }
    }
}

// Called at the end of the band settings for each load. The adaptation must be owned by a
// shared_ptr, as the registration creates it, because weak_from_this gives nothing to hold on to
// otherwise.
void TAbrBerichtAnpassung::mBaenderBinden(TReport& r) {
    // The handlers keep this adaptation alive as long as the report holds them.
    const std::shared_ptr<TAbrBerichtAnpassung> self = weak_from_this().lock();
    // The handlers call through the raw pointer; self is captured only to extend the lifetime.
    TAbrBerichtAnpassung* roh = this;
    using H = void (TAbrBerichtAnpassung::*)(TReportBand&, bool&);
    // Bands the template lacks are skipped. The assignment replaces a handler the band already
    // had, so of two bindings for one band only the last is effective.
    const auto binden = [&](const char* sBand, H h) {
        if (TReportBand* b = r.FindBand(QString::fromLatin1(sBand)))
            b->BeforePrint = [self, roh, h](TReportBand& band, bool& bPrint) { (roh->*h)(band, bPrint); };
    };
    binden("NKBAND1", &TAbrBerichtAnpassung::NKBAND1BeforePrint);
    binden("NKBAND2", &TAbrBerichtAnpassung::NKBAND2BeforePrint);
    binden("BAND2", &TAbrBerichtAnpassung::BAND2BeforePrint);
    binden("NKBAND3", &TAbrBerichtAnpassung::NKBAND3BeforePrint);
    // HGBAND3 uses the same handler as NKBAND3 and therefore the same account and page counters.
    binden("HGBAND3", &TAbrBerichtAnpassung::NKBAND3BeforePrint);
    binden("NKBAND4", &TAbrBerichtAnpassung::NKBAND4BeforePrint);
    binden("NKBAND5", &TAbrBerichtAnpassung::NKBAND5BeforePrint);
    binden("NKBAND7", &TAbrBerichtAnpassung::NKBAND7BeforePrint);
    binden("NKBAND8", &TAbrBerichtAnpassung::NKBAND8BeforePrint);
    binden("HGBAND8", &TAbrBerichtAnpassung::NKBAND8BeforePrint);
    // The labour cost band is bound for type 1 only; in the other types a BAND4 of the template
    // prints without this handler.
    if (Vars->iAbrTyp == 1) binden("BAND4", &TAbrBerichtAnpassung::BAND4BeforePrint);
    binden("BAND_SUM_KOSTEN", &TAbrBerichtAnpassung::BANDSUMKOSTENBeforePrint);
    // The additional bindings come last so that they can replace one of the handlers above. Empty
    // functions are skipped.
    for (const TZusatzBindung& fn : zusatzBindungen())
        if (fn) fn(*this, r);
}

// Replaces the SQL of the dataset "Verwalter", which supplies the sender of the letter; other
// datasets keep their text. Either the manager of the house or the owner of the unit becomes the
// sender.
void TAbrBerichtAnpassung::BeforeOpenDataset(TReport&, TReportDatasetDef& ds, QString& sql) {
    if (ds.name.compare(QLatin1String("Verwalter"), Qt::CaseInsensitive) != 0) return;
    const int iTyp = Vars->iAbrTyp;
    // With the option set, type 1 takes the owner for all accounts, type 2 only for account
    // numbers below 200000: 100005 gets the owner, 200000 the manager. The decision uses the
    // master row in hand when the dataset is opened.
    const bool bEigentuemer =
        (iTyp == 1 || (iTyp == 2 && ganz(master(), "KNR") < 200000)) && d.EigBewCheckBox;
    // The manager's columns a letterhead prints; none of the mail or access settings.
    static const QString kSpalten = QStringLiteral(
        "verwalter.NR, verwalter.VERWFIRMA, verwalter.VERWNAME, verwalter.VERWSTR, verwalter.VERWORT, "
        "verwalter.VERWTEL, verwalter.VERWTEL2, verwalter.VERWMOB, verwalter.VERWFAX, verwalter.VERWMAIL, "
        "verwalter.VERWWWW, verwalter.BANK, verwalter.BLZ, verwalter.BIC, verwalter.KONTO, verwalter.IBAN, "
        "verwalter.KONTOINH, verwalter.STEUERNUMMER, verwalter.USTID, verwalter.FINANZAMT");
    if (!bEigentuemer) {
        sql = QStringLiteral("select ") + kSpalten +
              QStringLiteral(" from objekte,verwalter\n"
                             "where objekte.onr=:onr and verwalter.nr=objekte.verwnr");
        return;
    }
    // The unit's owner as sender. The template query is read once at the start of the report, so its
    // values are those of the master row in hand then. The owners' addresses have no bank and web
    // columns here: the bank text stays empty and the web address is the manager's (VERWWWW).
    sql = QStringLiteral(
              "select evname || ' ' || ename || ' ' || evname2  || ' ' || ename2 as verw_name, ezusatz as "
              "verw_zusatz, estr as verw_strasse, eplzort as verw_plz_ort, etel1 as verw_tel, efax as "
              "verw_fax, "
              "cast(null as varchar(100)) as verw_bank\n"
              ", eemail as verwmail,") +
          kSpalten +
          QStringLiteral(
              " from eigentuemer,eigadr,objekte,verwalter\n"
              "where eigentuemer.ONR=:ONR and ENR=:ENR and eigentuemer.eignr = eigadr.eignr and "
              "objekte.onr=:ONR "
              "and "
              "verwalter.nr=objekte.verwnr\n"
              "and :verw_name like '%' || ename || '%' and estr=:verw_strasse and eplzort=:verw_plz_ort and "
              "etel1=:verw_tel");
    // Changes the expression of a parameter the template already defines, ignoring case, and
    // appends it only if it is missing. This avoids two definitions of one name.
    const auto param = [&](const QString& sName, const QString& sAusdruck) {
        for (auto& p : ds.params)
            if (p.name.compare(sName, Qt::CaseInsensitive) == 0) {
                p.expression = sAusdruck;
                return;
            }
        ds.params.push_back({sName, sAusdruck});
    };
    // ONR and ENR pick the unit, the other four pick among its owners the one already entered as
    // sender in the master row. Name, street, town and telephone must all agree; a NULL in one of
    // them matches nothing and the dataset stays empty.
    param(QStringLiteral("ONR"), QStringLiteral("NKMasterIBDataSet.ONR"));
    param(QStringLiteral("ENR"), QStringLiteral("NKMasterIBDataSet.ENR"));
    param(QStringLiteral("verw_name"), QStringLiteral("NKMasterIBDataSet.VERW_NAME"));
    param(QStringLiteral("verw_strasse"), QStringLiteral("NKMasterIBDataSet.VERW_STRASSE"));
    param(QStringLiteral("verw_plz_ort"), QStringLiteral("NKMasterIBDataSet.VERW_PLZ_ORT"));
    param(QStringLiteral("verw_tel"), QStringLiteral("NKMasterIBDataSet.VERW_TEL"));
}

// Runs at the start of a print, so that a second print of the same loaded report, after a preview
// for instance, begins counting afresh. The value -1 stands for no account yet. iSeite needs no
// reset here because NKBAND3BeforePrint sets it to 1 when the account changes.
void TAbrBerichtAnpassung::BeforePrint(TReport&, bool& bPrint) {
    iKtoAlt = -1;
    iKtoAlt2 = -1;
    iKtoDruck = -1;
    iAbrSumLauf = 0;
    bPrintWEGAbrChildBands = true;
    bPrint = true;
}

// ---- band handlers ----------------------------------------------------------------------------------

void TAbrBerichtAnpassung::NKBAND1BeforePrint(TReportBand&, bool& bPrint) {
    QString s1, s2;
    // The start date given with the run goes before the one stored in the master row.
    const QDate dtVon = d.dtAbrVon.isValid() ? d.dtAbrVon : datum(master(), "ABRVON");
    m_texte.PersonenTage(s1, s2, ganz(master(), "ONR"), dtVon, ganz(master(), "KNR"));
    const QString texte[2] = {s1, s2};
    // Index 0 belongs to the elements numbered 1, index 1 to those numbered 2. Visibility is set
    // in both directions, because the elements keep their state from the previous account and a
    // block hidden there has to come back.
    for (int t = 0; t < 2; ++t) {
        const bool b = !texte[t].isEmpty();
        setVisible(QStringLiteral("PersonenzahlText%1").arg(t + 1), b);
        for (int i = 1; i <= 4; ++i)
            setVisible(QStringLiteral("col%1label%2").arg(t + 1).arg(i), b);
        if (b) setCaption(QStringLiteral("PersonenzahlText%1").arg(t + 1), texte[t]);
    }
    setVisible(QStringLiteral("pTitel"), !s1.isEmpty() || !s2.isEmpty());
    // These labels are only ever hidden here, never shown again. That suffices because the options
    // stay the same for all accounts of a load.
    if (!d.ZaehlerCBox)
        for (const char* s : {"WverbLabel", "WverbText", "IhrWverbLabel", "IhrWverbText"})
            setVisible(QString::fromLatin1(s), false);
    if (d.BriefkopfCBox)
        for (int i = 1; i <= 4; ++i)
            setVisible(QStringLiteral("BriefkopfLabel%1").arg(i), false);
    setCaption(QStringLiteral("WmLabel"), QString());
    bPrint = true;
}

void TAbrBerichtAnpassung::NKBAND2BeforePrint(TReportBand&, bool&) {
    // The two column groups exclude each other: with fixed amounts the first is on and the second
    // off, otherwise the reverse.
    for (TReportElement* e : m_festbetragSpalten)
        e->enabled = d.FestbetraegeCBox;
    for (TReportElement* e : m_schluesselSpalten)
        e->enabled = !d.FestbetraegeCBox;
}

void TAbrBerichtAnpassung::BAND2BeforePrint(TReportBand&, bool& bPrint) {
    // Without the meter option the band is dropped before the meter texts are fetched, which saves
    // that work for each account.
    bPrint = d.ZaehlerCBox;
    if (!bPrint) return;
    QString s1, s2;
    m_texte.Zaehlerstaende(s1, s2, ganz(master(), "ONR"), ganz(master(), "KNR"), ganz(master(), "ENR"));
    const QString texte[2] = {s1, s2};
    // As in NKBAND1BeforePrint, a block without text is hidden with its four column labels and
    // shown again for the next account that has one.
    for (int t = 0; t < 2; ++t) {
        const bool b = !texte[t].isEmpty();
        setVisible(QStringLiteral("ZaehlerStaendeText%1").arg(t + 1), b);
        for (int i = 1; i <= 4; ++i)
            setVisible(QStringLiteral("zcol%1label%2").arg(t + 1).arg(i), b);
        if (b) setCaption(QStringLiteral("ZaehlerStaendeText%1").arg(t + 1), texte[t]);
    }
}

void TAbrBerichtAnpassung::NKBAND3BeforePrint(TReportBand&, bool& bPrint) {
    // The band is the heading of continuation pages. Its first call for an account only notes the
    // number and suppresses the band; further calls count up. For the accounts 5, 5, 5, 7 it
    // prints nothing, "- Seite 2 -", "- Seite 3 -" and nothing. The note in iKtoAlt is also read
    // by NKBAND8BeforePrint.
    const int iKNR = ganz(master(), "KNR");
    if (iKNR == iKtoAlt) {
        ++iSeite;
        setCaption(QStringLiteral("SEITE"), QStringLiteral("- Seite %1 -").arg(iSeite));
        bPrint = true;
    } else {
        iKtoAlt = iKNR;
        iSeite = 1;
        bPrint = false;
    }
}

void TAbrBerichtAnpassung::NKBAND4BeforePrint(TReportBand&, bool&) {
    // A VAT amount of zero in the master row means the statement shows gross totals; otherwise the
    // net fields are used.
    const bool bOhneUst = zahl(master(), "NKANTUST").IsZero();
    if (iLand == TLand::Oesterreich) {
        // Only Austria changes the wording per account; elsewhere the caption set at load stays. A
        // caption that is empty is left empty.
        TReportElement* e = Element(QStringLiteral("GESKLABEL"));
        if (e && !e->caption.isEmpty())
            e->SetCaption(
                (bOhneUst ? QStringLiteral("Gesamtkosten ") : QStringLiteral("Netto-Gesamtkosten ")) +
                d.sOTyp + QLatin1Char(':'));
    }
    const bool fb = d.FestbetraegeCBox;
    // Of the four total fields exactly one is enabled, chosen by VAT and by fixed amounts. With
    // VAT and without fixed amounts it is GesKNettoOhneFB. All four are set each time, so nothing
    // remains from the previous account.
    setEnabled(QStringLiteral("GesKExpr"), bOhneUst && !fb);
    setEnabled(QStringLiteral("GesKHExpr"), bOhneUst && fb);
    setEnabled(QStringLiteral("GesKNettoOhneFB"), !bOhneUst && !fb);
    setEnabled(QStringLiteral("GesKNettoMitFB"), !bOhneUst && fb);
}

void TAbrBerichtAnpassung::NKBAND5BeforePrint(TReportBand&, bool& bPrint) {
    TDataSet& m = master();
    // r only decides whether the statement shows VAT: in Austria by the rate, elsewhere by the tax
    // amount of the master row.
    const TDecimal r = iLand == TLand::Oesterreich ? zahl(m, "MWSTAUS") : zahl(m, "NKANTUST");
    struct Art {
        const char *label, *altVer;
        bool bAus;         // the other cost kind alone is settled
        const char* sName; // "Betriebskosten" / "Heizkosten"
        const char *vzFeld, *ustFeld;
        int iPos;
    };
    // One row per cost kind, so both go through the same code. The last number is handed to the
    // VAT query as :ZPOS and also tells the two kinds apart in the Austrian branch.
    const Art arten[2] = {
        {"BKVZLabel", "BKVZLabelAltVer", d.HKRButton, "Betriebskosten", "BKVZ", "BKVZUST", 11},
        {"HKVZLabel", "HKVZLabelAltVer", d.BKRButton, "Heizkosten", "HKVZ", "HKVZUST", 12}};
    for (const Art& a : arten) {
        const QString sLabel = QString::fromLatin1(a.label), sAlt = QString::fromLatin1(a.altVer);
        const QString sArt = QString::fromLatin1(a.sName);
        if (a.bAus) {
            setEnabled(sLabel, false);
            setEnabled(sAlt, false);
            continue;
        }
        setEnabled(sLabel, true);
        setEnabled(sAlt, true);
        QString sText, sTextAlt;
        // Without VAT both label variants carry the same plain text.
        if (r.IsZero()) {
            sText = QStringLiteral("Ihre ") + sArt +
                    QStringLiteral("-Vorauszahlungen für den Abrechnungszeitraum:");
            sTextAlt = sText;
        } else if (iLand == TLand::Oesterreich) {
            // rSatz is a fraction in both cases: MWSTAUS is in percent points and divided by 100,
            // the heating rate is used as stored. With MWSTAUS 10 and an advance payment of 110
            // the net is 110 / 1.10 = 100, the tax 10, and the rate prints as 0.10 * 100.
            TDecimal rSatz;
            if (a.iPos == 11)
                zahl(m, "MWSTAUS").Divide(TDecimal::FromInt(100), rSatz);
            else
                rSatz = dezimal(Vars->rMwstSatzAustria_HK);
            const TDecimal rVZ = zahl(m, a.vzFeld);
            TDecimal rNetto;
            // If the division is not possible the gross amount stands as net, which makes the tax
            // shown 0.
            if (!rVZ.Divide(TDecimal::FromInt(1) + rSatz, rNetto)) rNetto = rVZ;
            sText = QStringLiteral("Ihre ") + sArt + QStringLiteral("-Vorauszahlungen (") +
                    QStringLiteral("Netto = ") + geld(rNetto) + QStringLiteral(", ") +
                    prozent(rSatz * TDecimal::FromInt(100)) + QStringLiteral(" Ust. = ") +
                    geld(rVZ - rNetto) + QStringLiteral("):");
            sTextAlt = sText;
        } else {
            // Advance payments that carry VAT are the gross figure beside the label: no "Netto-" then.
            const bool bMitUst = !zahl(m, a.ustFeld).IsZero();
            sText = QStringLiteral("Ihre ") + (bMitUst ? QString() : QStringLiteral("Netto-")) + sArt +
                    QStringLiteral("-Vorauszahlungen für den Abrechnungszeitraum:");
            const TDecimal rNetto = (zahl(m, a.vzFeld) - zahl(m, a.ustFeld)).Round(2);
            // Created at the first account that needs it and kept in the member, so the statement
            // text is prepared once and not for each account and cost kind.
            if (!m_vzUst)
                m_vzUst = std::make_unique<TIBQuery>(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
            sTextAlt = QStringLiteral("Ihre ") + sArt + QStringLiteral("-Vorausz. (") +
                       QStringLiteral("Netto ") + geld(rNetto) +
                       mVorauszahlungUstText(*m_vzUst, ganz(m, "ONR"), ganz(m, "KNR"), a.iPos,
                                             datum(m, "ABRVON"), datum(m, "ABRBIS"), d.IstVZRadioButton) +
                       QStringLiteral("):");
        }
        // The wording is changed only now, after all branches, because vz looks for "Ihre " at the
        // start of the finished text; the branches above therefore all begin with it.
        setCaption(sLabel, vz(sText));
        setCaption(sAlt, vz(sTextAlt));
    }
    setCaption(QStringLiteral("ErlaeuterungenText"), mErlaeuterungenText());
    bPrint = true;
}

void TAbrBerichtAnpassung::NKBAND7BeforePrint(TReportBand&, bool& bPrint) {
    // Without this option the band with the new payments does not print and its elements are left
    // untouched.
    if (!d.CheckBox1) {
        bPrint = false;
        return;
    }
    TDataSet& m = master();
    // The rent line needs both its text and an amount other than zero.
    const bool bMiete = !text(m, "MIETTEXT").isEmpty() && !zahl(m, "MIETE").IsZero();
    setEnabled(QStringLiteral("MIETE4"), bMiete);
    setEnabled(QStringLiteral("MIETE3"), bMiete);
    setEnabled(QStringLiteral("MIETE7"), true);
    setEnabled(QStringLiteral("MIETE8"), false);
    // Only rows whose ALT is exactly "N" print. The cost elements below are set in any case; label
    // and amount are switched together so that neither stands alone.
    bPrint = text(m, "ALT") == QLatin1String("N");
    const bool bBK = !zahl(m, "BKNEUVZ").IsZero(), bHK = !zahl(m, "HKNEUVZ").IsZero();
    setEnabled(QStringLiteral("BK4"), bBK);
    setEnabled(QStringLiteral("BK3"), bBK);
    setEnabled(QStringLiteral("HK4"), bHK);
    setEnabled(QStringLiteral("HK3"), bHK);
}

void TAbrBerichtAnpassung::NKBAND8BeforePrint(TReportBand&, bool&) {
    // Without either bank text both labels are emptied. If one exists, bBewBank chooses which is
    // printed, and the chosen one may itself be empty.
    if (d.sLEVBank.isEmpty() && d.sLEVBank2.isEmpty()) {
        setCaption(QStringLiteral("BankLabel"), QString());
        setCaption(QStringLiteral("BankLabel0"), QString());
    } else {
        setCaption(QStringLiteral("BankLabel"), d.bBewBank ? d.sLEVBank : d.sLEVBank2);
    }
    // Must come after the block above, because the owner's bank from NKMASTER replaces the text
    // set there. Without a row the label becomes empty and does not fall back to the other bank.
    if (d.EigBewCheckBox && d.EigBewCheckBoxVisible) {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QStringLiteral("select VERW_BANK from NKMASTER where ONR = :IONR and KNR = :IKNR"));
        q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
        // The account is the one NKBAND3BeforePrint noted last, not the current master row; that
        // handler has to have run for this account before, otherwise the value is still the
        // previous account's or -1.
        q.ParamByName(QStringLiteral("IKNR")).SetAsInteger(iKtoAlt);
        q.Open();
        setCaption(QStringLiteral("BankLabel"),
                   q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("VERW_BANK")).AsString());
        q.Close();
    }
}

void TAbrBerichtAnpassung::BAND4BeforePrint(TReportBand&, bool&) {
    QStringList names, werte;
    m_texte.Lohnkosten(names, werte, ganz(master(), "ONR"), ganz(master(), "KNR"));
    // The template has five lines. The shorter of the two lists sets the limit, so a name without
    // an amount or the reverse is not read.
    const int n = std::min<int>(5, std::min(names.size(), werte.size()));
    setEnabled(QStringLiteral("LKLine1"), n >= 1);
    setEnabled(QStringLiteral("LKLine2"), n >= 1);
    setCaption(QStringLiteral("LKTitel"), n >= 1 ? QStringLiteral("Lohnkosten") : QString());
    setCaption(QStringLiteral("LKTitel1"), n >= 1 ? QStringLiteral("Bezeichnung") : QString());
    setCaption(QStringLiteral("LKTitel2"), n >= 1 ? QStringLiteral("Betrag") : QString());
    // Sets the alignment each time, since the line that held the right-aligned sum for one account
    // may hold an ordinary name for the next.
    const auto zeile = [&](int i, const QString& sName, const QString& sWert, Qt::Alignment a) {
        if (TReportElement* e = Element(QStringLiteral("LKName%1").arg(i))) {
            e->SetCaption(sName);
            e->alignment = a;
        }
        setCaption(QStringLiteral("LKVal%1").arg(i), sWert);
    };
    // With no entries all five lines are cleared, or the amounts of the previous account would
    // remain.
    if (n == 0) {
        for (int i = 1; i <= 5; ++i)
            zeile(i, QString(), QString(), Qt::AlignLeft);
        return;
    }
    // Every amount with the currency symbol of the data, as all other amounts.
    TDecimal rSumme;
    for (int i = 1; i <= n; ++i) {
        // An amount that can't be parsed counts and prints as zero. Rounding comes before adding,
        // so the sum is made of the rounded values.
        TDecimal r;
        if (!TDecimal::Parse(werte[i - 1], r)) r = TDecimal();
        r = r.Round(4); // a currency value
        rSumme = rSumme + r;
        zeile(i, names[i - 1], geld(r), Qt::AlignLeft);
    }
    if (n < 5) {
        zeile(n + 1, QStringLiteral("Summe:"), geld(rSumme), Qt::AlignRight);
        for (int i = n + 2; i <= 5; ++i)
            zeile(i, QString(), QString(), Qt::AlignLeft);
        setCaption(QStringLiteral("LKSumme"), QString());
        setCaption(QStringLiteral("LKSummeVal"), QString());
    } else {
        setCaption(QStringLiteral("LKSumme"), QStringLiteral("Summe:"));
        setCaption(QStringLiteral("LKSummeVal"), geld(rSumme));
    }
}

// The band prints only after the group with HAUPT_NR 1, at EAR 3 if there are income accounts and
// at EAR 1 if not, so the total appears at one of the two places and its caption says whether
// income is deducted.
void TAbrBerichtAnpassung::BANDSUMKOSTENBeforePrint(TReportBand&, bool& bPrint) {
    TDataSet& dt = detail();
    bPrint = ganz(dt, "HAUPT_NR") == 1 && ganz(dt, "EAR") == (bMitEinnahmeKonto ? 3 : 1);
    if (bPrint)
        setCaption(QStringLiteral("ReportLabelSumKosten"), bMitEinnahmeKonto
                                                               ? QStringLiteral("Kosten abzgl. Erträge")
                                                               : QStringLiteral("Summe Kosten"));
    // The total is shown except in type 3 without CheckBoxWEGAktuelleEig, where bDebAnz decides.
    // The element is set even if this band itself does not print.
    bool bSumme = true;
    if (Vars->iAbrTyp == 3 && !d.CheckBoxWEGAktuelleEig) bSumme = d.bDebAnz;
    setEnabled(QStringLiteral("SUM_GESAMT2"), bSumme);
}

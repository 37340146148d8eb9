/*
 * Decides for each bound band of the house-money statements and business plans whether it prints,
 * and sets the captions, columns and masks it shows. The registration at the end ties the handlers
 * to a loaded report, which calls them while printing; most then branch on HAUPT_NR and EAR of the
 * current detail row. State passes between them through the adaptation: HGBAND2 adds up the shares
 * that HGBAND10 prints, and HGBAND4 raises the flag that HGBAND5, HGBAND6 and HGBAND_BGHHEIZK
 * test. The height of HGBAND23 carries one more signal, from HGBAND9 and HGBAND22 to its own
 * handler, so the order of the calls matters.
 */
#include "output/uAbrBericht_HG.h"
#include "output/uAbrBericht_intern.h"

#include "platform/report/ReportModel.h"
#include "statement/mAbrEngine.h"

using namespace abrbericht;

namespace {

// Heights of the subtotal band are given in pixels at 96 dots per inch; the report measures in mm.
constexpr double kMmJePixel = 25.4 / 96.0;

// Read afresh on every call, while the choice of bound handlers is made once per load from the
// same variable.
int typ() {
    return Vars->iAbrTyp;
}

// The master row and the detail row belong to one account.
bool gleichesKonto() {
    // An account is identified by house and number together, so KNR alone would mix up accounts of
    // different houses. The row checks come first, so no field is read from a dataset without a
    // row.
    return hatZeile(master()) && hatZeile(detail()) && ganz(master(), "ONR") == ganz(detail(), "ONR") &&
           ganz(master(), "KNR") == ganz(detail(), "KNR");
}
// Sections 1 to 5 of the statement; any other value makes the switches below suppress their band.
int abschnitt() {
    return ganz(detail(), "HAUPT_NR");
}
// In section 1 the value tells costs (1), income (3) and the maintenance reserve (4) apart;
// outside it these meanings do not hold, so test the section first.
int ear() {
    return ganz(detail(), "EAR");
}
// The meaning depends on the section: 0 marks reserve lines among the costs of section 1, 1 lets
// the group head of sections 2 and 3 print, and 2 marks the payments in section 4.
int abrnr() {
    return ganz(detail(), "ABRNR");
}

// Types 3 and 4 of a house of kind 1 settle only the owners' costs: no shares, no sums.
bool nurEigOhneSummen(const TAbrAuswDaten& d) {
    return (typ() == 3 || typ() == 4) && iObjektArt == TObjektArt::Eigentuemergemeinschaft && d.bNurEig;
}

// A change made through these helpers stays on the loaded component until something sets it again.
// A handler that alters a component for one row must therefore also set it for the other cases, or
// the next row inherits the change.
void setEnabled(TAbrBerichtAnpassung& a, const char* sName, bool b) {
    if (TReportElement* e = a.Element(QString::fromLatin1(sName))) e->enabled = b;
}
void setCaption(TAbrBerichtAnpassung& a, const char* sName, const QString& s) {
    if (TReportElement* e = a.Element(QString::fromLatin1(sName))) e->SetCaption(s);
}
void setMask(TAbrBerichtAnpassung& a, const char* sName, const QString& s) {
    if (TReportElement* e = a.Element(QString::fromLatin1(sName))) e->mask = s;
}
// Underline is assigned as well, so a call without the last argument also removes an underline set
// earlier.
void setBold(TAbrBerichtAnpassung& a, const char* sName, bool bUnterstrichen = false) {
    if (TReportElement* e = a.Element(QString::fromLatin1(sName))) {
        e->font.bold = true;
        e->font.underline = bUnterstrichen;
    }
}

TReportBand* band(TAbrBerichtAnpassung& a, const char* sName) {
    return a.Report() ? a.Report()->FindBand(QString::fromLatin1(sName)) : nullptr;
}
// The height does double duty: HGBAND23BeforePrint converts it back to pixels and decides from it
// what the subtotal band shows. 30 pixels become 7.94 mm, 2 pixels 0.53 mm.
void setBandHoehePixel(TAbrBerichtAnpassung& a, const char* sName, int iPixel) {
    if (TReportBand* b = band(a, sName)) b->height = iPixel * kMmJePixel;
}

// Any setting other than 2 or 3 gives four decimals.
QString anteilMaske() {
    return Vars->iAbrNachkommastellen == 2   ? QStringLiteral("#,##0.00")
           : Vars->iAbrNachkommastellen == 3 ? QStringLiteral("#,##0.000")
                                             : QStringLiteral("#,##0.0000");
}

// The VAT part of a gross amount at rate r (fraction), rounded to cents.
TDecimal ustAnteil(const TDecimal& rBrutto, const TDecimal& r) {
    // The net amount is gross / (1 + r), and the tax is the rest: 119.00 at 0.19 gives 100.00 net
    // and 19.00 tax. Only the tax is rounded, so callers subtract it from their total and both
    // parts still add up to that total.
    TDecimal rNetto;
    if (!rBrutto.Divide(TDecimal::FromInt(1) + r, rNetto)) return {};
    return (rBrutto - rNetto).Round(2);
}

// BETRAG of the account's adjustment row of kind iArt (NKANPASS); 0 without one.
TDecimal anpassBetrag(int iONR, int iKNR, int iArt) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select BETRAG from NKANPASS where ONR = :ONR and KNR = :KNR and ART = :ART"));
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("KNR")).SetAsInteger(iKNR);
    q.ParamByName(QStringLiteral("ART")).SetAsInteger(iArt);
    q.Open();
    const TDecimal r = zahl(q, "BETRAG");
    q.Close();
    return r;
}

} // namespace

namespace hgband {

// Section 1 yields an empty title, because HGBANDHAUPTNRBeforePrint writes that heading itself,
// number included.
QString mAbschnittTitel(int iHauptNr) {
    switch (iHauptNr) {
    case 2:
        return QStringLiteral("Entwicklung der Erhaltungsrücklagen");
    case 3:
        return QStringLiteral("Ausweis der offenen Erhaltungsrücklagen-Rückstände");
    case 4:
        return QStringLiteral("Ihre Hausgeldvorschüsse");
    case 5:
        return QStringLiteral("Entwicklung der Geldkonten");
    }
    return {};
}

// For house kind 2 a bound BAND3 is there to be suppressed. For kind 1 with types 3 and 4 the
// handler is also bound without the option, because the row test at its end is needed then. Keep
// these cases in step with BAND3BeforePrint.
bool BAND3Gebunden(int iAbrTyp, int iArt, bool bKeineUnterteilung) {
    return (iArt == 1 && (iAbrTyp == 3 || iAbrTyp == 4)) ||
           (iArt == 1 && iAbrTyp != 200 && bKeineUnterteilung) ||
           (iArt == 2 && (iAbrTyp == 3 || iAbrTyp == 5) && bKeineUnterteilung) ||
           (iArt == 2 && (iAbrTyp == 2 || iAbrTyp == 4));
}

// Starts an account: without the reset, shares and section numbers of the previous account would
// run on into this one.
void HGBAND1BeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool&) {
    a.rTeilSum = {};
    a.iAbrechnungTeil_Nr = 2;
    // The business plans keep their lines in the twin table.
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(
        QStringLiteral("select count(*) as anz from %1 where ONR=:ONR and KNR=:KNR and HAUPT_NR=1 and "
                       "EAR=3")
            .arg(typ() == 4 || typ() == 5 ? QStringLiteral("NKDETAIL_WIPL") : QStringLiteral("NKDETAIL")));
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(ganz(master(), "ONR"));
    q.ParamByName(QStringLiteral("KNR")).SetAsInteger(ganz(master(), "KNR"));
    q.Open();
    // Remembers whether section 1 of this account has any income lines (EAR 3).
    a.bMitEinnahmeKonto = ganz(q, "ANZ") > 0;
    q.Close();
}

// Prints one detail line. Section 5 prints none here, and a detail row of another account is held
// back.
void HGBAND2BeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool& bPrint) {
    if (!gleichesKonto() || abschnitt() == 5) {
        bPrint = false;
        return;
    }
    bPrint = true;
    // The other sections keep the columns that HGBANDHAUPTNRBeforePrint switched on for them.
    if (abschnitt() != 1) return;
    // Reserve lines hide share and consumption except in types 4 and 5, where both columns stay as
    // the previous call left them. The other branch switches them on again, since the hiding would
    // otherwise last into the next cost line.
    if (ear() == 4) {
        if (typ() != 4 && typ() != 5) {
            setEnabled(a, "dbSAnteil", false);
            setEnabled(a, "dbVerbrauch", false);
        }
    } else {
        setEnabled(a, "dbSAnteil", true);
        setEnabled(a, "dbVerbrauch", true);
    }
}

// The engine calls it only for a band that printed.
void HGBAND2AfterPrint(TAbrBerichtAnpassung& a, TReportBand&) {
    // Records whose shares the sum holds, so that HGBAND10 can refuse a sum that belongs to
    // another account.
    a.rNKKto = ganz(detail(), "KNR");
    // Each printed line counts, whatever its section; lines suppressed in HGBAND2BeforePrint leave
    // the sum alone.
    a.rTeilSum = a.rTeilSum + zahl(detail(), "KANTEIL");
}

// Prints once per NR: iAbrSumLauf keeps the NR printed last, and a further call with the same NR
// is refused. Only a call that prints raises bPrintWEGAbrChildBands again, so the dependent bands
// get one new chance per NR.
void HGBAND4BeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool& bPrint) {
    const int iNR = ganz(detail(), "NR");
    if (!hatZeile(detail()) || abschnitt() != 1 || iNR == a.iAbrSumLauf) {
        bPrint = false;
        return;
    }
    a.bPrintWEGAbrChildBands = true;
    bool bSumme = true;
    // Type 3 without the option for the current owners shows the total only if bDebAnz is set; in
    // all other cases it shows.
    if (typ() == 3 && !a.d.CheckBoxWEGAktuelleEig) bSumme = a.d.bDebAnz;
    setEnabled(a, "SUM_GESAMT", bSumme);
    a.iAbrSumLauf = iNR;
    bPrint = true;
}

// Prints the new and the old house-money advance, split into net and VAT for accounts with a VAT
// rate.
void HGBAND5BeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool& bPrint) {
    if (abschnitt() != 1 || !a.bPrintWEGAbrChildBands) {
        bPrint = false;
        return;
    }
    bPrint = true;
    TDecimal rSatz;
    zahl(master(), "MWSTAUS").Divide(TDecimal::FromInt(100), rSatz);
    // The captions are put back here because an account with VAT may have overwritten them earlier
    // in the same run.
    if (rSatz.IsZero()) {
        setCaption(a, "HGVZLabel", a.sHGVZLabel);
        setCaption(a, "lblHGAlt", a.sHGVZAltLabel);
        return;
    }
    const int iONR = ganz(master(), "ONR"), iKNR = ganz(master(), "KNR");
    const QString sKurz = mPeriodeKurz(a.d.iHausGeldPeriode);
    const TDecimal rNeu = zahl(master(), "HGNEUVZ");
    // Only the adjustment amount of kind 18 contains VAT, not the whole advance. With HGNEUVZ
    // 300.00, an adjustment of 119.00 and 19 percent, the tax is 19.00 and the caption shows
    // 281.00 net plus 19.00.
    const TDecimal rNeuNetto = rNeu - ustAnteil(anpassBetrag(iONR, iKNR, 18), rSatz);
    setCaption(a, "HGVZLabel",
               QStringLiteral("Ihr neuer ") + (a.d.RadioButton4 ? QString() : QStringLiteral("gerundeter ")) +
                   sKurz + QStringLiteral(" Hausgeldvorschuss (Netto: ") + geld(rNeuNetto) +
                   QStringLiteral(" zzgl. Ust. ") + geld(rNeu - rNeuNetto) + QStringLiteral("):"));
    // The old advance payment: the graduated amount of position 1 at the end of the old plan.
    TDecimal rZ;
    // Without an engine rZ stays zero, and the caption then shows all of HGALT as net with zero
    // VAT.
    if (AbrEngine) {
        rZ_Typ z{};
        rZDatum_Typ zd{};
        TAbrKontext K = mAbrKontextAusVars();
        K.iONR = iONR;
        AbrEngine->mHoleStaffelundVZ(K, iKNR, z, zd, a.d.dtWiplAltBis, 1);
        rZ = TDecimal::FromDouble(z[1].ToDouble());
    }
    const TDecimal rAlt = zahl(master(), "HGALT");
    const TDecimal rAltNetto = rAlt - ustAnteil(rZ, rSatz);
    setCaption(a, "lblHGAlt",
               QStringLiteral("Ihr alter gerundeter ") + sKurz +
                   QStringLiteral(" Hausgeldvorschuss (Netto: ") + geld(rAltNetto) +
                   QStringLiteral(" zzgl. Ust. ") + geld(rAlt - rAltNetto) + QStringLiteral("):"));
}

void HGBAND6BeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool& bPrint) {
    if (!gleichesKonto() || abschnitt() != 1 || !a.bPrintWEGAbrChildBands) {
        bPrint = false;
        return;
    }
    bPrint = a.bHGBand6Enabled;
    // Set even when bHGBand6Enabled keeps the band itself from printing. Unless the option is on
    // and ALT is "J", this closes the dependent bands for calls that come later, until HGBAND4
    // prints again.
    a.bPrintWEGAbrChildBands = a.d.cbBGHHeiz && text(master(), "ALT") == QLatin1String("J");
}

// Prints the group head within a section and, for sections 1 to 3, sets the height by which
// HGBAND23 later decides whether to show a subtotal.
void HGBAND9BeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool& bPrint) {
    if (!gleichesKonto()) {
        bPrint = false;
        return;
    }
    const int h = abschnitt();
    // The advance payments and the bank heading have no subtotal (the column heads band keeps it
    // low there).
    if (h != 4 && h != 5) setBandHoehePixel(a, "HGBAND23", a.d.bNurEig ? 2 : 30);
    switch (h) {
    case 1: {
        // The same five labels serve all sections, so texts left over from an earlier group have
        // to be emptied.
        for (const char* s : {"GR3_2", "GR3_3", "GR3_4", "GR3_5"})
            setCaption(a, s, QString());
        // The cost lines carry the number of their statement in ABRNR: only reserve lines of the
        // cost kind (ABRNR 0) get a title.
        setCaption(a, "GR3_1", ear() == 1 && abrnr() == 0 ? QStringLiteral("Rücklagen") : QString());
        setBold(a, "GR3_1");
        // Statements for the owner's costs only have no group heads here; the new statement form
        // keeps them for cost lines alone.
        bPrint = !a.d.bNurEig && (!a.d.bNeueAbrechnung || ear() == 1);
        break;
    }
    case 2:
        setCaption(a, "GR3_1", text(detail(), "KBBEZ"));
        setBold(a, "GR3_1");
        setEnabled(a, "GR3_1", true);
        for (const char* s : {"GR3_2", "GR3_3", "GR3_4", "GR3_5"})
            setCaption(a, s, QString());
        // The reserve position is named once, over its first group.
        bPrint = abrnr() == 1;
        break;
    case 3:
        bPrint = abrnr() == 1;
        break;
    case 4: {
        // Group titles of the owed amount and the payments; the column heads of the three amounts
        // over the first line.
        const bool bKopf = text(detail(), "KANRS").trimmed() == QLatin1String("000001");
        const int n = abrnr();
        QString sTitel;
        // The line "Summe Bezahlt" names its group itself.
        if (bKopf)
            sTitel = QStringLiteral("Gefordert");
        else if (n == 2)
            sTitel = QStringLiteral("Bezahlt");
        setCaption(a, "GR3_1", sTitel);
        setBold(a, "GR3_1");
        setCaption(a, "GR3_2", QString());
        if (bKopf) {
            setCaption(a, "GR3_3", QStringLiteral("Hausgeld"));
            setCaption(a, "GR3_4", QStringLiteral("Rücklagen"));
            setCaption(a, "GR3_5", QStringLiteral("Gesamt"));
        } else if (n == 2) {
            // The payments' title carries what the owner paid in all: house money and reserves
            // together (HG_IST), the reserves of it (WEG_ZUF_GES_IST).
            const TDecimal rIst = zahl(master(), "HG_IST"), rRL = zahl(master(), "WEG_ZUF_GES_IST");
            // HG_IST includes the reserves, so they are taken out of the house-money column:
            // 1,200.00 paid with 200.00 for reserves gives 1,000.00, 200.00 and 1,200.00.
            setCaption(a, "GR3_3", geld(rIst - rRL));
            setCaption(a, "GR3_4", geld(rRL));
            setCaption(a, "GR3_5", geld(rIst));
        } else {
            for (const char* s : {"GR3_3", "GR3_4", "GR3_5"})
                setCaption(a, s, QString());
        }
        // Groups without a title print no head at all.
        bPrint = !sTitel.isEmpty();
        break;
    }
    default:
        bPrint = false;
    }
}

void HGBAND10BeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool& bPrint) {
    // Only the house of the detail row is compared. The account is checked through rNKKto instead,
    // so the sum does not depend on which account the detail row shows at this moment.
    const bool bGleichesHaus =
        hatZeile(master()) && hatZeile(detail()) && ganz(master(), "ONR") == ganz(detail(), "ONR");
    // A sum of exactly zero suppresses the band too, as does an account for which HGBAND2 has
    // printed nothing.
    if (!bGleichesHaus || a.rNKKto != ganz(master(), "KNR") || a.rTeilSum.IsZero()) {
        bPrint = false;
        return;
    }
    const TDecimal rHausg = TDecimal::FromCurrency(a.d.rHausgGes),
                   rVZ = TDecimal::FromCurrency(a.d.rSumHausgVZ);
    setCaption(a, "SumAnteil", geld(a.rTeilSum));
    setCaption(a, "SumHausgVZ", geld(rVZ));
    // Costs less advances: 1,500.00 against 1,200.00 gives 300.00, and a surplus of advances comes
    // out negative.
    setCaption(a, "ErgHausg", geld(rHausg - rVZ));
    bPrint = !nurEigOhneSummen(a.d);
}

void HGBAND12BeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool& bPrint) {
    // EAR 1 means costs in section 1 only (in section 2 it is the number of the reserve position).
    bPrint = gleichesKonto() && abschnitt() == 1 && ear() == 1 && !nurEigOhneSummen(a.d);
}

// Prints the heading of a line group. In sections 4 and 5 it prints nothing, but its call is still
// needed to set the height of HGBAND23.
void HGBAND22BeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool& bPrint) {
    if (!gleichesKonto()) {
        bPrint = false;
        return;
    }
    switch (abschnitt()) {
    case 1: {
        const int e = ear();
        setCaption(a, "GR2_1",
                   e == 1   ? QStringLiteral("Kosten")
                   : e == 3 ? QStringLiteral("Erträge")
                   : e == 4 ? QStringLiteral("Erhaltungsrücklage (s. Entwicklung der Erhaltungsrücklagen)")
                            : QString());
        setBold(a, "GR2_1", true);
        // "Netto" appears only for accounts with a VAT rate; reserve lines show the actual
        // amount's head instead.
        setCaption(a, "GR2_2",
                   e == 4 ? QStringLiteral("Ist (") + symbol() + QLatin1Char(')')
                   : !zahl(master(), "MWSTAUS").IsZero() ? QStringLiteral("Netto")
                                                         : QString());
        setCaption(a, "GR2_3", e == 4 ? QStringLiteral("Soll (") + symbol() + QLatin1Char(')') : QString());
        for (const char* s : {"GR2_3", "GR2_4", "GR2_5"})
            setEnabled(a, s, false);
        if (e == 1 || e == 3)
            for (const char* s : {"GR2_4", "GR2_5"}) {
                setCaption(a, s, QString());
                setEnabled(a, s, true);
            }
        bPrint = true;
        break;
    }
    case 2:
        // A gap before each reserve position; the heads of the cost section do not belong here.
        for (const char* s : {"GR2_1", "GR2_2", "GR2_3", "GR2_4", "GR2_5"})
            setCaption(a, s, QString());
        bPrint = true;
        break;
    case 4:
        // Two pixels lie below the limit for the sums but above that for the line, so HGBAND23
        // draws its closing line only.
        setBandHoehePixel(a, "HGBAND23", 2);
        bPrint = false;
        break;
    case 5:
        // The bank heading has no subtotal and no closing line.
        setBandHoehePixel(a, "HGBAND23", 1);
        bPrint = false;
        break;
    default:
        bPrint = false;
    }
}

void HGBAND23BeforePrint(TAbrBerichtAnpassung& a, TReportBand& b, bool& bPrint) {
    if (!gleichesKonto()) {
        bPrint = false;
        return;
    }
    // Turns the height back into the pixels that HGBAND9 or HGBAND22 set: 30 shows sums and line,
    // 2 the line alone, 1 neither. A change to those heights must respect the limits 10 and 1.
    const double rPixel = b.height / kMmJePixel;
    setEnabled(a, "Band23Sum", rPixel > 10);
    setEnabled(a, "ZWISCHEN_SUM_GESAMT", rPixel > 10);
    setEnabled(a, "Band23SumLabel", rPixel > 10);
    setEnabled(a, "HGBAND23LINIE", rPixel > 1);
    bPrint = true;
}

// Prepares the detail columns for a section and prints its heading. The call for section 1 prints
// nothing, yet it is needed: it sets the columns and masks for the cost lines.
void HGBANDHAUPTNRBeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool& bPrint) {
    const int h = abschnitt();
    if (h == 1) {
        if (a.d.bNeueAbrechnung)
            setCaption(a, "ReportlabelAbrechnungsart", QStringLiteral("1. Hausgeldabrechnung"));
    } else if (h >= 2 && h <= 5) {
        setCaption(a, "ReportlabelAbrechnungsart",
                   QString::number(a.iAbrechnungTeil_Nr) + QStringLiteral(". ") + mAbschnittTitel(h));
        // Numbers follow the sections that occur, not HAUPT_NR: an account with sections 1, 2 and
        // 4 gets the numbers 2 and 3 for the latter two. Each call counts, so a second call for
        // the same section would skip a number.
        ++a.iAbrechnungTeil_Nr;
    }
    // The columns of the section: which print and how amounts are shown.
    struct Spalte {
        const char* sName;
        bool bAn[5]; // sections 1 to 5
    };
    static const Spalte kSpalten[] = {
        {"dbBezeichnung", {true, true, true, true, true}},
        {"dbEinh", {true, false, false, false, false}},
        {"dbUmlage", {true, true, false, true, false}},
        {"dbVerbrauch", {true, true, false, false, false}},
        {"dbSAnteil", {true, true, false, true, false}},
        {"dbAbrechnen", {true, false, false, false, false}},
        {"dbAnteil", {true, true, true, true, false}},
    };
    // The range check protects the index h - 1, which has to stay within the five entries.
    if (h >= 1 && h <= 5)
        for (const Spalte& s : kSpalten)
            setEnabled(a, s.sName, s.bAn[h - 1]);
    const QString sGeld = QStringLiteral("#,##0.00");
    setMask(a, "dbUmlage", sGeld);
    setMask(a, "dbAnteil", sGeld);
    // In section 1 these two columns hold consumption and shares with the configured decimals; in
    // the other sections they are formatted as amounts of money.
    setMask(a, "dbVerbrauch", h == 1 ? anteilMaske() : sGeld);
    setMask(a, "dbSAnteil", h == 1 ? anteilMaske() : sGeld);
    // Column heads.
    const QString sSoll = QStringLiteral("Soll lt. Wirtschaftsplan (") + symbol() + QLatin1Char(')');
    const QString sIst = QStringLiteral("Bezahlt (") + symbol() + QLatin1Char(')');
    // Every head is written on each call, so that sections without column heads clear those of
    // sections 2 and 3.
    setCaption(a, "lblKopfBezeichnung", h == 3 ? QStringLiteral("Eigentümer") : QString());
    setCaption(a, "lblKopfGesamt", h == 2 ? QStringLiteral("Gesamt") : QString());
    setCaption(a, "lblKopfAnteil", h == 2 ? QStringLiteral("Ihr Anteil") : QString());
    setCaption(a, "lblKopfGesSoll", h == 2 ? sSoll : QString());
    setCaption(a, "lblKopfGesIst", h == 2 ? sIst : QString());
    setCaption(a, "lblKopfAntSoll", h == 2 ? sSoll : QString());
    setCaption(a, "lblKopfAntIst", h == 2 ? sIst : h == 3 ? QStringLiteral("Rückstand") : QString());
    bPrint = h > 1;
}

void HGBANDBANKENBeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool& bPrint) {
    // The option is on the page of the owners' statements (types below 4).
    bPrint = a.d.cbBanken && typ() < 4;
}

// Prints the heating-cost text for accounts whose ALT is "N", provided the option is on and no
// earlier band has closed the flag.
void HGBANDBGHHEIZKBeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool& bPrint) {
    if (text(master(), "ALT") == QLatin1String("N") && abschnitt() == 1 && a.bPrintWEGAbrChildBands &&
        a.d.cbBGHHeiz) {
        setCaption(a, "memBGHText", a.d.memBGHHeizk_Text);
        if (TReportElement* e = a.Element(QStringLiteral("memBGHText"))) e->lines = a.d.memBGHHeizk_Text;
        bPrint = true;
        // Closes this band, HGBAND5 and HGBAND6 until HGBAND4 prints for a new NR, so the text is
        // not repeated.
        a.bPrintWEGAbrChildBands = false;
    } else {
        bPrint = false;
    }
}

// Suppresses the band where the house kind, type and option leave no subdivision; otherwise it
// prints for cost lines of the current account. Types from 200 up skip all these tests.
void BAND3BeforePrint(TAbrBerichtAnpassung& a, TReportBand&, bool& bPrint) {
    const int t = typ();
    if (t >= 200) {
        bPrint = true;
        return;
    }
    const bool bKU = a.d.CheckBoxKeineUnterteilung;
    if ((iObjektArt == TObjektArt::Eigentuemergemeinschaft && bKU) ||
        (iObjektArt == TObjektArt::Sondereigentum && (t == 3 || t == 5) && bKU) ||
        (iObjektArt == TObjektArt::Sondereigentum && (t == 2 || t == 4))) {
        bPrint = false;
        return;
    }
    bPrint = gleichesKonto() && ear() == 1 && !nurEigOhneSummen(a.d);
}

} // namespace hgband

void mAbrBerichtHGAnmelden() {
    // A second registration would add the same binding again, so later calls return at once.
    static bool bAngemeldet = false;
    if (bAngemeldet) return;
    bAngemeldet = true;
    TAbrBerichtAnpassung::mZusatzBindungAnmelden([](TAbrBerichtAnpassung& a, TReport& r) {
        // The handlers keep the adaptation alive as long as the report holds them.
        const std::shared_ptr<TAbrBerichtAnpassung> self = a.weak_from_this().lock();
        // Calls go through the raw pointer, because self is empty when no shared_ptr owns the
        // adaptation; in that case the caller has to keep it alive.
        TAbrBerichtAnpassung* roh = &a;
        using H = void (*)(TAbrBerichtAnpassung&, TReportBand&, bool&);
        // The stored handler copies self, roh and h, since binden and its arguments are gone by
        // the time the report prints. A band missing from the template is skipped.
        const auto binden = [&](const char* sBand, H h) {
            if (TReportBand* b = r.FindBand(QString::fromLatin1(sBand)))
                b->BeforePrint = [self, roh, h](TReportBand& band, bool& bPrint) { h(*roh, band, bPrint); };
        };
        const int t = Vars->iAbrTyp;
        const bool b235 = t == 2 || t == 3 || t == 5;
        binden("HGBAND1", &hgband::HGBAND1BeforePrint);
        binden("HGBAND2", &hgband::HGBAND2BeforePrint);
        binden("HGBAND4", &hgband::HGBAND4BeforePrint);
        binden("HGBAND5", &hgband::HGBAND5BeforePrint);
        binden("HGBAND6", &hgband::HGBAND6BeforePrint);
        binden("HGBAND12", &hgband::HGBAND12BeforePrint);
        binden("HGBAND22", &hgband::HGBAND22BeforePrint);
        binden("HGBAND23", &hgband::HGBAND23BeforePrint);
        binden("HGBAND_HAUPTNR", &hgband::HGBANDHAUPTNRBeforePrint);
        binden("HGBANDBANKEN", &hgband::HGBANDBANKENBeforePrint);
        binden("HGBAND_BGHHEIZK", &hgband::HGBANDBGHHEIZKBeforePrint);
        if (b235 || (t == 4 && iObjektArt == TObjektArt::Eigentuemergemeinschaft))
            if (TReportBand* b = r.FindBand(QStringLiteral("HGBAND2")))
                b->AfterPrint = [self, roh](TReportBand& band) { hgband::HGBAND2AfterPrint(*roh, band); };
        // With other types HGBAND9 does not set the height of HGBAND23.
        if (b235) binden("HGBAND9", &hgband::HGBAND9BeforePrint);
        // This comes to the same types and house kind as the AfterPrint binding above. Keep the
        // two equal: without that binding nothing is added up, and HGBAND10 has no sum to print.
        if (b235 || ((t == 3 || t == 4) && iObjektArt == TObjektArt::Eigentuemergemeinschaft))
            binden("HGBAND10", &hgband::HGBAND10BeforePrint);
        if (hgband::BAND3Gebunden(t, static_cast<int>(iObjektArt), a.d.CheckBoxKeineUnterteilung))
            binden("BAND3", &hgband::BAND3BeforePrint);
    });
}

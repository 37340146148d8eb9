// Row writers of the statement loop: heating line, master row with its adjustment rows and special
// levy, credit/arrears row.

#include "statement/uAbrZeilen.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uRunden.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrAdresse.h"
#include "statement/uAbrZeilen_Master.h"
#include "statement/uAbrZeilen_intern.h"
#include "statement/uAbrechnung.h"

#include <QLocale>

#include <cmath>

using namespace abrzeilen;

// A part whose value is blank drops out together with its label, so no bare "IBAN " is left: a
// bank name, an empty IBAN and a BIC "X" give "Name, BIC X". Values are trimmed, labels are taken
// as passed, including their trailing blank.
QString mBankZeile(std::initializer_list<std::pair<QString, QString>> teile) {
    QStringList l;
    for (const auto& [sName, sWert] : teile)
        if (!sWert.trimmed().isEmpty()) l << sName + sWert.trimmed();
    return l.join(QStringLiteral(", "));
}

// These three caches have external linkage, unlike the ones in the unnamed namespace below. mf, df
// and qf are short names for the same objects, so a field looked up under either name uses the
// same cache.
TFeldCache abrzeilen::masterFelder, abrzeilen::detailFelder, abrzeilen::bewohnerFelder;

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// The fields of the rows written here per statement account and of the account query, found once
// per field list.
TFeldCache& mf = masterFelder;
TFeldCache& df = detailFelder;
TFeldCache gf; // credit and arrears rows (NKGUTNA)
TFeldCache af; // adjustment rows (NKANPASS)
TFeldCache& qf = bewohnerFelder;
TFeldCache vf; // the advance payments of the run (dxMemDataVZ)
TFeldCache kf; // the advance-payment kinds of the house (VorauszIBDataSet)

// Degree days per month (per mille of a year) and their labels.
constexpr double kGradtage[13] = {0, 170, 150, 130, 80, 40, 13.33, 13.33, 13.34, 30, 80, 120, 160};
// Entry 0 is empty here and 0 in kGradtage so that month numbers 1 to 12 index both tables
// directly. The twelve degree-day values add up to 1000, with June to August making 40 together;
// the formula printed by gradtageInfo relies on that total.
const char* const kMonat[13] = {"",     "Jan.", "Feb.", "Mrz.", "Apr.", "Mai", "Jun.",
                                "Jul.", "Aug.", "Sep.", "Okt.", "Nov.", "Dez."};

// "#,##0.00" and "0.00" in the German number format.
QString betragText(double r) {
    return QLocale(QLocale::German, QLocale::Germany).toString(r, 'f', 2);
}

// An amount in cents by the one rounding, "#,##0.00".
QString betragText(Currency c) {
    // Works on whole cents and puts the sign back by hand: -5 cents give 0 full units, so dividing
    // the signed value would lose the minus of "-0,05". The cents are padded to two digits, so
    // 123405 becomes "1.234,05".
    const qlonglong u = Gerundet(c).ToScaled(2), a = u < 0 ? -u : u;
    return (u < 0 ? QStringLiteral("-") : QString()) +
           QLocale(QLocale::German, QLocale::Germany).toString(a / 100) + QLatin1Char(',') +
           QString::number(a % 100).rightJustified(2, QLatin1Char('0'));
}

// Differs from betragText only in leaving out the thousands separator: 1234.5 gives "1234,50" here
// and "1.234,50" there.
QString zahlText(double r) {
    QLocale l(QLocale::German, QLocale::Germany);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(r, 'f', 2);
}

// Line n (1..3) of a memo, at most 120 characters.
QString memoZeile(const QStringList& memo, int n) {
    // QStringList::value returns an empty string past the end, so a memo with fewer than three
    // lines gives empty fields instead of an invalid access.
    return memo.value(n - 1).left(120);
}

// Title, first name and name joined by blanks.
QString personName(const QString& sTitel, const QString& sVName, const QString& sName) {
    QStringList namen;
    for (const QString& s : {sTitel, sVName, sName})
        if (!s.trimmed().isEmpty()) namen << s.trimmed();
    return namen.join(QLatin1Char(' '));
}

// The unit's owner as sender of the statement; false when none is taken.
bool eigentuemerAlsAbsender(const AbrLauf_Typ& aLauf, TDataSet& r, int iENr) {
    if (!aLauf.Eigentuemer) return false;
    TIBQuery& eig = *aLauf.Eigentuemer;
    // The query object is shared by the accounts of the run, so it is closed before the new
    // parameters are set. The way out without an owner and the normal one both close it again.
    eig.Close();
    eig.ParamByName(QStringLiteral("IONR")).SetAsInteger(aLauf.K.iONR);
    eig.ParamByName(QStringLiteral("IENR")).SetAsInteger(iENr);
    eig.Open();
    // The resident's own period is read from the master row and not from the account query, so
    // masterKopf must have filled IHRABRVON and IHRABRBIS before this is called.
    const QDate dtIhrVon = datum(mf.Finden(r, "IHRABRVON"));
    const QDate dtIhrBis = datum(mf.Finden(r, "IHRABRBIS"));
    bool gefunden = false;
    for (eig.First(); !eig.Eof(); eig.Next()) {
        QDate von = datum(eig, QStringLiteral("EZBEGINN"));
        QDate bis = datum(eig, QStringLiteral("EZENDE"));
        // An open start or end of ownership is replaced by the limit of the statement period. For
        // a statement of a calendar year, an owner from 1 July with no end counts as 1 July to 31
        // December and does not match a resident who left on 30 June.
        if (!von.isValid()) von = aLauf.Optionen.dtAbrVon;
        if (!bis.isValid()) bis = aLauf.Optionen.dtAbrBis;
        // Two periods overlap when each begins no later than the other ends; a single common day
        // is enough. The first matching row wins, so with several owners in the resident's period
        // the row order of the query decides.
        if (von <= dtIhrBis && bis >= dtIhrVon) {
            gefunden = true;
            break;
        }
    }
    // A unit with a single owner row takes that owner even without an overlap. With several rows
    // and no match the function returns false, and the caller enters the manager as sender
    // instead.
    if (!gefunden && eig.RecordCount() == 1) {
        eig.First();
        gefunden = true;
    }
    if (!gefunden) {
        eig.Close();
        return false;
    }
    const bool bZweite = !txt(eig, QStringLiteral("EName2")).trimmed().isEmpty() ||
                         !txt(eig, QStringLiteral("EVName2")).trimmed().isEmpty();
    QString sName = personName(txt(eig, QStringLiteral("ETitel")), txt(eig, QStringLiteral("EVName")),
                               txt(eig, QStringLiteral("EName")))
                        .left(40);
    // The comma leads over to the second owner, whose name goes into VERW_ZUSATZ. It is added
    // after the cut to 40 characters, so a long first name cannot push it out.
    if (bZweite) sName += QLatin1Char(',');
    setText(mf(r, "VERW_NAME"), sName);
    setText(mf(r, "VERW_ZUSATZ"),
            personName(txt(eig, QStringLiteral("ETitel2")), txt(eig, QStringLiteral("EVName2")),
                       txt(eig, QStringLiteral("EName2"))),
            40);
    setText(mf(r, "VERW_STRASSE"), txt(eig, QStringLiteral("EStr")), 40);
    setText(mf(r, "VERW_PLZ_ORT"), txt(eig, QStringLiteral("EPLZOrt")), 40);
    setText(mf(r, "VERW_TEL"), txt(eig, QStringLiteral("ETel1")), 25);
    setText(mf(r, "VERW_FAX"), txt(eig, QStringLiteral("EFax")), 25);
    setText(mf(r, "VERW_BANK"),
            mBankZeile({{QString(), txt(eig, QStringLiteral("EBank"))},
                        {QStringLiteral("IBAN "), txt(eig, QStringLiteral("EIBAN"))},
                        {QStringLiteral("BIC "), txt(eig, QStringLiteral("EBIC"))},
                        {QString(), txt(eig, QStringLiteral("EKONTOINH"))}}),
            100);
    setText(mf(r, "UST_ID"), txt(eig, QStringLiteral("USTID")));
    setText(mf(r, "STEUERNUMMER"), txt(eig, QStringLiteral("STEUERNUMMER")));
    setText(mf(r, "FINANZAMT"), txt(eig, QStringLiteral("FINANZAMT")));
    if (aLauf.Optionen.RechNrCheckBox && aLauf.Optionen.RechNrCheckBoxVisible)
        setText(mf(r, "RECHNR"), txt(eig, QStringLiteral("RECHNRSTR")) +
                                     QString::number(ganz(eig, QStringLiteral("RECHNR")) + 1));
    eig.Close();
    return true;
}

// Explanation of a new heating advance computed from degree days.
QString gradtageInfo(int m1, int jahr1, int m2, int jahr2, double G, Currency rHKAnt, Currency rHKNeuVZ) {
    // The months' degree days, the same for every account.
    static const QString liste = [] {
        // Built at the first call and kept, since it depends on the constant tables alone. The
        // chop below removes the "; " after December.
        QString l;
        for (int m = 1; m <= 12; ++m)
            l += QString::fromLatin1(kMonat[m]) + QLatin1Char('=') + zahlText(kGradtage[m]) +
                 QStringLiteral("; ");
        l.chop(2);
        return l;
    }();
    // The text repeats the calculation made in mNKMasterZeileSchreiben with its own figures: a
    // share of 300,00 over 500 degree days reads (((300,00 / 500,00) * 1000) / 12) = 50,00. The
    // amount after the equals sign is already rounded to the step, hence the closing remark in
    // brackets.
    return QStringLiteral("Erläuterung zur Berechnung der neuen Heizkostenvorauszahlung auf Grundlage der "
                          "Gradtage:") +
           kCRLF + kCRLF + QStringLiteral("Für ein Jahr gelten 1000 Gradtage (") + liste + QLatin1Char(')') +
           kCRLF + kCRLF + QStringLiteral("Ihre Gradtage vom ") +
           QStringLiteral("%1").arg(m1, 2, 10, QLatin1Char('0')) + QLatin1Char('.') + QString::number(jahr1) +
           QStringLiteral(" bis ") + QStringLiteral("%1").arg(m2, 2, 10, QLatin1Char('0')) +
           QLatin1Char('.') + QString::number(jahr2) + QStringLiteral(" ergeben ") + betragText(G) +
           QStringLiteral(" Gradtage. Daraus ergibt sich folgende Formel ((((Heizkosten / Ihre Gradtage) * "
                          "Gesamt-Gradtage) / Anzahl Monate im Jahr)): ") +
           kCRLF + QStringLiteral("(((") + betragText(rHKAnt) + QStringLiteral(" / ") + betragText(G) +
           QStringLiteral(") * 1000) / 12) = ") + betragText(rHKNeuVZ) +
           QStringLiteral(" (gegebenenfalls gerundet auf runde Beträge)");
}

// VAT in an advance payment rBrutto: Austria by the rate of the cost kind, elsewhere gross − net.
Currency vzUst(TLand land, Currency rBrutto, Currency rNetto, bool bMwstAusw, double rSatz,
               double rSatzPrivat) {
    // In Austria the net argument is ignored and the tax is taken out of the gross amount: with a
    // gross factor of 1.1, 110.00 gives 110.00 - 100.00 = 10.00. bMwstAusw chooses between the
    // normal and the private rate.
    if (land == TLand::Oesterreich) {
        if (rBrutto == Currency()) return Currency();
        return Gerundet(rBrutto - rBrutto / mBruttoFaktor(bMwstAusw ? rSatz : rSatzPrivat));
    }
    return rBrutto - rNetto;
}

} // namespace

namespace abrzeilen {

// Quotient for key shares that yields 0 where a division has no usable result: for a zero divisor
// and for a quotient that is infinite or not a number.
double teile(double a, double b) {
    if (b == 0) return 0;
    const double q = a / b;
    return std::isfinite(q) ? q : 0;
}

QDate heuteDatum(const AbrOptionen_Typ& o) {
    // Asked for twice per master row: the text is read again only when it changes.
    static QString s_text;
    static QDate s_datum;
    static bool s_gelesen = false;
    if (!s_gelesen || o.HeuteMEdit != s_text) {
        // A text that is not in the form dd.MM.yyyy gives an invalid date, which is kept like a
        // valid one. Callers must check it; mNKMasterZeileSchreiben falls back to the current date
        // when it looks up the rents.
        s_datum = QDate::fromString(o.HeuteMEdit.trimmed(), QStringLiteral("dd.MM.yyyy"));
        s_text = o.HeuteMEdit;
        s_gelesen = true;
    }
    return s_datum;
}

void verwalterAlsAbsender(const AbrLauf_Typ& aLauf, TDataSet& r) {
    QStringList& v = aLauf.Verwalter;
    // The manager's data are queried for the first account and then reused from the list in the
    // run data. The list therefore belongs to the one house iONR and must be empty when a run for
    // another house starts.
    if (v.isEmpty()) {
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(
            QStringLiteral("select verwalter.VerwName, verwalter.VerwFirma, verwalter.VerwStr, "
                           "verwalter.VerwOrt, verwalter.VerwTel, verwalter.VerwFax from verwalter, objekte "
                           "where verwalter.nr=objekte.verwnr and objekte.onr=:onr"));
        q.ParamByName(QStringLiteral("onr")).SetAsInteger(aLauf.K.iONR);
        q.Open();
        // The order of these names is the order of the indexes v[0] to v[5] below; a field added
        // or moved here must be moved there too.
        for (const char* f : {"VerwName", "VerwFirma", "VerwStr", "VerwOrt", "VerwTel", "VerwFax"})
            v << txt(q, QString::fromLatin1(f));
        q.Close();
    }
    setText(mf(r, "VERW_NAME"), v[0], 70);
    setText(mf(r, "VERW_ZUSATZ"), v[1], 40);
    setText(mf(r, "VERW_STRASSE"), v[2], 40);
    setText(mf(r, "VERW_PLZ_ORT"), v[3], 40);
    setText(mf(r, "VERW_TEL"), v[4]);
    setText(mf(r, "VERW_FAX"), v[5]);
    setText(mf(r, "UST_ID"), aLauf.K.sUstId);
    setText(mf(r, "FINANZAMT"), aLauf.K.sObjFinanzamt, 40);
    setText(mf(r, "STEUERNUMMER"), aLauf.K.sObjSteuerNr, 20);
    setText(mf(r, "VERW_BANK"), aLauf.Optionen.sLEVBank, 100);
    if (aLauf.Optionen.RechNrCheckBox && aLauf.Optionen.RechNrCheckBoxVisible) {
        int iRechNr = 0;
        // Counts up the counter that the run data point to and uses the new value, so a counter at
        // 5 gives this statement number 6. Every call uses up a number, so call this once per
        // master row. Without a counter the number is 0.
        if (aLauf.K.piRechNr) iRechNr = ++*aLauf.K.piRechNr;
        setText(mf(r, "RECHNR"), aLauf.K.sRechNr + QString::number(iRechNr));
    }
}

// Expects r to be in insert or edit state already and leaves it unposted. bAlt and iENr are handed
// back because the caller needs them later: bAlt for the way the heating advance is computed, iENr
// to look up the unit's owner.
void masterKopf(const AbrLauf_Typ& aLauf, TDataSet& q, TDataSet& r, bool& bAlt, int& iENr) {
    const AbrOptionen_Typ& o = aLauf.Optionen;
    const int iKNR = ganz(qf.Finden(q, "KNR"));
    // 1–2: keys, former resident, vacancy.
    setGanz(mf(r, "ONR"), aLauf.K.iONR);
    setGanz(mf(r, "KNR"), iKNR);
    setText(mf(r, "ABRMNR"), txt(qf.Finden(q, "ABRMNR")));
    // Start values for fields that later steps fill in some cases only: mSonderumlageSchreiben
    // leaves early when there is no levy, and HKNEUVZ_INFO gets a text only when degree days are
    // used.
    setZahl(mf(r, "SONUML_ANTEIL"), 0);
    setText(mf(r, "HKNEUVZ_INFO"), QString());
    bAlt = false;
    iENr = 0;
    mGetWhgNr(iKNR, bAlt, iENr);
    // A vacancy is an account below 200000 with BEWSTATUS 1; a query without that field counts as
    // not vacant. It is marked "J" in ALT like a former resident, but bAlt itself stays unchanged,
    // so a vacancy alone does not alter how the caller computes the heating advance.
    const bool bLeer = iKNR < 200000 && qf.Finden(q, "BEWSTATUS") && ganz(qf.Finden(q, "BEWSTATUS")) == 1;
    setText(mf(r, "ALT"), bAlt || bLeer ? QStringLiteral("J") : QStringLiteral("N"));
    setGanz(mf(r, "ENR"), iENr);

    // 3, 5: date, own period, contact, periods and days, house text.
    setText(mf(r, "ORT_DATUM"), o.HeuteMEdit, 40);
    setDatum(mf(r, "ERSTELLTAM"), heuteDatum(o));
    setDatum(mf(r, "IHRABRVON"), datum(qf.Finden(q, "IHRABRVON")));
    setDatum(mf(r, "IHRABRBIS"), datum(qf.Finden(q, "IHRABRBIS")));
    if (TField* f = qf.Finden(q, "KOMMUNIKATIONSKANAL"); f && !f->IsNull())
        setGanz(mf(r, "KOMMUNIKATIONSKANAL"), f->AsInteger());
    // The e-mail address is taken over when EMAIL_JA is "J" or when the account query has no such
    // field at all. In the other cases EMAIL is not set.
    if (!qf.Finden(q, "EMAIL_JA") || txt(qf.Finden(q, "EMAIL_JA")) == QStringLiteral("J"))
        setText(mf(r, "EMAIL"), txt(qf.Finden(q, "EMAIL")));
    setText(mf(r, "FAX"), txt(qf.Finden(q, "FAX")));
    setDatum(mf(r, "ABRVON"), o.dtAbrVon);
    setDatum(mf(r, "ABRBIS"), o.dtAbrBis);
    setGanz(mf(r, "ABRTAGE"), aLauf.iAbrTage);
    setGanz(mf(r, "IHRABRTAGE"), aLauf.iIhrAbrTage);
    setText(mf(r, "HAUS_WOHNUNG"),
            QStringLiteral("für ") + o.sHausBericht + QStringLiteral(",  ") + txt(qf.Finden(q, "EBEZ")), 250);
}

void hausSummen(const AbrLauf_Typ& aLauf, TDataSet& r) {
    mf(r, "HAUSGGES").SetAsCurrency(aLauf.rHausgGes);
    mf(r, "BKGES").SetAsCurrency(aLauf.rBKGes);
    mf(r, "HKGES").SetAsCurrency(aLauf.rHKGes);
    mf(r, "GESAMTMITNUML").SetAsCurrency(aLauf.rGesMitUml);
    mf(r, "GESAMTMITNUMLNETTO").SetAsCurrency(aLauf.rGesMitUmlNetto);
    setZahl(mf(r, "HAUSGANT"), Gerundet(aLauf.rHausgAnt));
}

void mwstUndWaehrung(const AbrLauf_Typ& aLauf, TDataSet& r) {
    const AbrOptionen_Typ& o = aLauf.Optionen;
    // Austria: the net totals of this account's own lines.
    mf(r, "HAUSGES_NETTO")
        .SetAsCurrency(aLauf.K.Land == TLand::Oesterreich ? Gerundet(aLauf.rKGesamtSumme) : aLauf.rNettoGes);
    // Rates are stored as fractions and shown in per cent, so 0.2 becomes 20. In Austria the
    // heating rate applies when heating alone is billed (iBKHK 2); a statement of both kinds shows
    // the operating-cost rate. If no branch applies, the row shows 0.
    double rMwstAus = 0;
    if (aLauf.K.Land == TLand::Oesterreich) {
        if (o.bWEGUST) {
            if (o.iBKHK == 2)
                rMwstAus = 100 * (aLauf.bMwstAusw ? aLauf.K.rMwstSatzAustria_HK
                                                  : aLauf.K.rMwstSatzAustria_HK_Privat);
            else
                rMwstAus = 100 * (aLauf.bMwstAusw ? aLauf.K.rMwstSatzAustria_BK
                                                  : aLauf.K.rMwstSatzAustria_BK_Privat);
        }
    } else if (aLauf.bMwstAusw) {
        rMwstAus = 100 * aLauf.rMwstSatz;
    }
    setZahl(mf(r, "MWSTAUS"), rMwstAus);
    setText(mf(r, "WSYMBOL"), aLauf.K.sGeldSymbol.trimmed(), 3);
}

void briefZeilen(TDataSet& r, const QStringList& einl, const QStringList& abschluss) {
    static const char* const kEinl[3] = {"EINL_ZEILE1", "EINL_ZEILE2", "EINL_ZEILE3"};
    static const char* const kAbschl[3] = {"ABSCHL_ZEILE1", "ABSCHL_ZEILE2", "ABSCHL_ZEILE3"};
    for (int i = 1; i <= 3; ++i)
        setText(mf(r, kEinl[i - 1]), memoZeile(einl, i));
    for (int i = 1; i <= 3; ++i)
        setText(mf(r, kAbschl[i - 1]), memoZeile(abschluss, i));
}

bool vzZeile(int iKNR) {
    // The table has one row per account; the statement loop has usually made it current.
    TdxMemData& vz = Main_DM->dxMemDataVZ;
    // On success dxMemDataVZ stands on the account's row and callers read from it directly. The
    // comparison with the current row saves a search. On false the table may stand on another
    // account's row, so its values must not be used.
    return vz.Active() && ((!vz.Eof() && !vz.IsEmpty() && ganz(vf.Finden(vz, "KNR")) == iKNR) ||
                           vz.Locate(QStringLiteral("KNR"), iKNR));
}

} // namespace abrzeilen

// Months count in full, whatever the day of moving in or out. A month outside 1 to 12 gives 0.
double mGradtage(int m1, int m2) {
    if (m1 < 1 || m1 > 12 || m2 < 1 || m2 > 12) return 0;
    double G = 0;
    // A last month before the first one means the period runs over the turn of the year: November
    // to February gives 120 + 160 + 170 + 150 = 600. Equal months count as one month, not as a
    // whole year.
    if (m2 >= m1) {
        for (int m = m1; m <= m2; ++m)
            G += kGradtage[m];
    } else {
        for (int m = m1; m <= 12; ++m)
            G += kGradtage[m];
        for (int m = 1; m <= m2; ++m)
            G += kGradtage[m];
    }
    return G;
}

// ---- heating line -------------------------------------------------------------------------------

void mHeizkostenZeileSchreiben(AbrLauf_Typ& aLauf) {
    const AbrOptionen_Typ& o = aLauf.Optionen;
    // The line is written only when heating costs are part of the statement and are billed
    // separately. It then carries the account's finished heating share as one sum.
    if (o.bNurBK || !o.bHeizSelbst) return;
    TDataSet& q = *aLauf.Bewohner;
    TIBDataSet& d = Main_DM->NKDetailIBDataSet;
    const Currency H = aLauf.rHeizK;
    const Currency rGesamt = Gerundet(o.rSelbstHeizk);

    // The record is filled completely before it is decided at the end whether to post or cancel
    // it. The sums in aLauf are changed along the way, so this must run once per account and
    // before mNKMasterZeileSchreiben reads rHKAnt.
    d.Append();
    setGanz(df(d, "ONR"), aLauf.K.iONR);
    setGanz(df(d, "HAUPT_NR"), 1);
    setText(df(d, "KNAME"), QStringLiteral("Heizkosten siehe Heizk.-Abr."));
    setZahl(df(d, "KBRUTTOGESAMT"), rGesamt);
    setZahl(df(d, "SGESAMT"), rGesamt);

    Currency rKGesamt;
    // Starts as the gross share. In the Austrian branch with bWEGUST it is replaced by the net
    // share, while SANTEIL and KBRUTTOANTEIL keep the gross one.
    Currency rKAnteil = Gerundet(H);
    if (aLauf.K.Land == TLand::Oesterreich) {
        if (o.bWEGUST) {
            const double rSatz = aLauf.K.rMwstSatzAustria_HK;
            rKGesamt = Gerundet(o.rSelbstHeizk / mBruttoFaktor(rSatz));
            setZahl(df(d, "MWST1"), 100 * rSatz);
            // The rate stays in the run data after this line: mSonderumlageSchreiben later takes
            // the tax out of the special levy with it.
            aLauf.rMwstSatz = rSatz;
            rKAnteil = Gerundet(H / mBruttoFaktor(rSatz));
            const Currency rBrutto = Gerundet(H);
            setZahl(df(d, "SANTEIL"), rBrutto);
            setZahl(df(d, "KBRUTTOANTEIL"), rBrutto);
            // The tax is the difference of two rounded amounts, so net and tax add up to the gross
            // share to the cent: with a factor of 1.2, 120.00 splits into 100.00 and 20.00.
            aLauf.rUstHK += rBrutto - rKAnteil;
            aLauf.rHKAnt += rBrutto;
        } else {
            setZahl(df(d, "MWST1"), 0);
            aLauf.rMwstSatz = 0;
            rKGesamt = rGesamt;
            setZahl(df(d, "SANTEIL"), rKAnteil);
            setZahl(df(d, "KBRUTTOANTEIL"), rKAnteil);
            aLauf.rHKAnt += rKAnteil;
        }
        // These net sums grow even if the line is cancelled below for a zero share, so
        // HAUSGES_NETTO in the master row still contains the house total of the heating costs.
        aLauf.rKGesamtSumme += rKGesamt;
        aLauf.rHKAntNetto += rKAnteil;
    } else {
        // Outside Austria the house total is shown net when the resident shows VAT, but the share
        // stays gross; the net share goes into NETTO6 for German statements.
        rKGesamt = aLauf.bMwstAusw ? Gerundet(o.rSelbstHeizkNetto) : rGesamt;
        setZahl(df(d, "SANTEIL"), rKAnteil);
        setZahl(df(d, "KBRUTTOANTEIL"), rKAnteil);
        if (aLauf.bMwstAusw && aLauf.K.Land == TLand::Deutschland) {
            if (mImHalbjahr16(o.dtAbrBis)) {
                // The unrounded share is collected here; mNKMasterZeileSchreiben adds it to the
                // operating-cost part and rounds the sum once, to split net and tax at the
                // half-year's rate.
                aLauf.rHKAnt16 += H;
                setZahl(df(d, "NETTO6"), Gerundet(rKAnteil / TBruch::Dezimal(mFaktor16(aLauf.rMwstSatz))));
            } else {
                // Outside the half-year a share of 119.00 gives 100.00 net; every rate that is not
                // the seven per cent one is divided by 1.19.
                setZahl(
                    d, QStringLiteral("NETTO6"),
                    Gerundet(rKAnteil / TBruch::Dezimal(mIstSiebenProzent(aLauf.rMwstSatz) ? 1.07 : 1.19)));
            }
        }
    }
    setZahl(df(d, "KGESAMT"), rKGesamt);
    setZahl(df(d, "KANTEIL"), rKAnteil);

    setText(df(d, "SNAME"), QStringLiteral("Heizk. Abr."));
    setText(df(d, "SEINH"), aLauf.K.sGeldSymbol);
    setText(df(d, "KBEW"), aLauf.sLetztesKBEW);
    setGanz(df(d, "KKST"), 2);
    setGanz(df(d, "SART"), 3);
    setZahl(df(d, "FESTBPROZ"), aLauf.rIntHKUstSatz);
    setText(df(d, "KANRS"), o.sInternesHeizkostenKonto);
    setGanz(df(d, "EAR"), 1);
    setGanz(df(d, "KKLASSE"), 1);
    setGanz(df(d, "KNR"), ganz(qf.Finden(q, "KNR")));
    setText(df(d, "KBBEZ"), txt(qf.Finden(q, "KBEZ")), 30);
    setText(df(d, "KBNRS"), txt(qf.Finden(q, "KNRSTR")));
    setGanz(df(d, "ABRNR"), aLauf.iAbrNr);
    // Numbers come from a block reserved in the run data, and from the database generator one at a
    // time once the block is used up. A line cancelled below has already taken its number, so gaps
    // in NR are normal.
    setGanz(df(d, "NR"), aLauf.iDetailNrNaechste <= aLauf.iDetailNrLetzte
                             ? aLauf.iDetailNrNaechste++
                             : Main_DM->mGetGenValue(QStringLiteral("NKDETAIL_NR_GEN"), 1));

    // A line of share 0 (or, with the second option, of share and total 0) is not kept.
    const Currency n0;
    // The first option alone decides when it is set: share 0 drops the line whatever the house
    // total is. Otherwise the second option needs both to be 0, so a share of 0 in a total of
    // 5000.00 is kept.
    if (o.bNullWerteUnterdr ? rKAnteil == n0 : o.bNullWertGeskUnterdr && rKAnteil == n0 && rKGesamt == n0)
        d.Cancel();
    else
        d.Post();

    // The Austrian branches have added their gross share to rHKAnt already, so they are left out
    // here to avoid counting it twice.
    if (aLauf.K.Land != TLand::Oesterreich && H != n0) aLauf.rHKAnt += rKAnteil;
}

// ---- adjustments of advance payments ----------------------------------------------------------------

void mNKAnpassZeileSchreiben(const AbrLauf_Typ& aLauf, int iArt, int iKNR, Currency rBetrag,
                             const QString& sRuecklBez) {
    // Business plans write their own tables only.
    if (aLauf.bWipl || !CheckWechsel(iKNR)) return;
    const int iONR = aLauf.K.iONR;
    TIBDataSet& a = Main_DM->NKAnpassIBDataSet;
    if (!a.Active()) {
        a.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        a.Open();
    }
    // Remembers which keys have a row, so the table is searched only for a known key. The Locate
    // still has the last word. Together they keep one row per house, account and kind: a second
    // call for the same key edits the row instead of appending another.
    static TSchluesselMenge schluessel;
    if (schluessel.Enthaelt(a, {"ONR", "KNR", "ART"}, {iONR, iKNR, iArt}) &&
        a.Locate(QStringLiteral("ONR;KNR;ART"), {iONR, iKNR, iArt}))
        a.Edit();
    else
        a.Append();
    setGanz(af(a, "ONR"), iONR);
    setGanz(af(a, "KNR"), iKNR);
    setGanz(af(a, "ART"), iArt);
    setZahl(af(a, "BETRAG"), rBetrag);
    setDatum(af(a, "ABRVON"), aLauf.Optionen.dtAbrVon);
    setDatum(af(a, "ABRBIS"), aLauf.Optionen.dtAbrBis);
    setText(af(a, "STATUS"), QStringLiteral("N"));
    // An existing row is reset as well: with status "N", no SOLLGEST and no old reserve label, it
    // looks like a newly written one.
    af(a, "SOLLGEST").Clear();
    if (sRuecklBez.isEmpty())
        af(a, "RUECKLBEZ").Clear();
    else
        setText(af(a, "RUECKLBEZ"), sRuecklBez);
    // Read from the master row that is being written, so the name must be in it already.
    // mNKMasterZeileSchreiben therefore calls this after the address step.
    setText(af(a, "NAME"), txt(mf.Finden(Main_DM->NKMasterIBDataSet, "NAME")), 30);
    TDataSet& q = *aLauf.Bewohner;
    setText(af(a, "WOHNUNG"),
            txt(qf.Finden(q, "ART")) + QLatin1Char(' ') + txt(qf.Finden(q, "ENR")) + QLatin1Char(' ') +
                txt(qf.Finden(q, "EBEZ")),
            36);
    a.Post();
    // Entered after the Post, so a row that could not be stored leaves no key behind.
    schluessel.Neu({iONR, iKNR, iArt});
}

// ---- special levy ---------------------------------------------------------------------------------

void mSonderumlageSchreiben(AbrLauf_Typ& aLauf) {
    if (!MitRuecklagen(aLauf.K.AbrTyp)) return;
    const AbrOptionen_Typ& o = aLauf.Optionen;
    // The value -1 in the first slot is a marker and not an amount: the levy then comes from the
    // payments of the run instead of the five entered amounts.
    const bool bAusZahlungen = o.rIstSonUmlageBetrag[0] == Currency::FromInt(-1);
    Currency rGesamt;
    if (bAusZahlungen) {
        rGesamt = o.rGesSonuml;
    } else {
        for (Currency r : o.rIstSonUmlageBetrag)
            rGesamt += r;
    }
    // Leaving here is fine for SONUML_ANTEIL, which masterKopf has set to 0 for residents.
    if (rGesamt == Currency()) return;

    TDataSet& r = Main_DM->NKMasterIBDataSet;
    const int iKNR = ganz(mf.Finden(r, "KNR"));
    TdxMemData& vz = Main_DM->dxMemDataVZ;
    const bool bVZ = vz.Active() && vz.Locate(QStringLiteral("KNR"), iKNR);
    Currency rAnteil, rUst;
    // An account without a levy payment goes to the loop below even with the marker set; the -1 in
    // slot 0 is skipped there because it is not positive.
    if (bVZ && betrag(vz, QStringLiteral("SonUml")) != Currency() && bAusZahlungen) {
        rAnteil = betrag(vz, QStringLiteral("SonUml"));
        rUst = rAnteil - betrag(vz, QStringLiteral("SonUml_Netto"));
    } else {
        for (int i = 0; i < 5; ++i) {
            const int k = o.iSonderUmlageSchl[i];
            const Currency rBetrag = o.rIstSonUmlageBetrag[i];
            // Skips invalid keys, keys whose total is 0, which would be the divisor of the share,
            // and slots without a positive amount.
            if (!AbrEngine->misKUSchlNrValid(k) || (*aLauf.K.USchlList)[k].rGesamt == 0 ||
                rBetrag <= Currency())
                continue;
            // Entered amount times key share over key total, rounded per slot: 1000.00 with a
            // share of 50 in a total of 1000 gives 50.00.
            Currency rTeil = Gerundet(
                rBetrag * AbrEngine->mAnteilBruch(aLauf.rKontoAnteil[k], (*aLauf.K.USchlList)[k].rGesamt));
            // A fixed share is cut down to the account's own days: 50.00 for 182 of 365 days gives
            // 24.93. The other key kinds are not reduced here.
            if ((*aLauf.K.USchlList)[k].SArt == TSchlArt::Festanteil)
                rTeil = Gerundet(rTeil * TBruch(aLauf.iIhrAbrTage) / TBruch(aLauf.iAbrTage));
            rAnteil += rTeil;
        }
        rUst = Gerundet(rAnteil - rAnteil / mBruttoFaktor(aLauf.rMwstSatz));
    }
    setZahl(mf(r, "SONUML_GESAMT"), rGesamt);
    setZahl(mf(r, "SONUML_ANTEIL"), rAnteil);
    setZahl(mf(r, "SONUML_UST"), o.bWEGUST ? rUst : Currency());
}

// ---- master row ---------------------------------------------------------------------------------------

void mNKMasterZeileSchreiben(AbrLauf_Typ& aLauf) {
    // Owner accounts have a writer of their own; everything below deals with residents.
    if (!aLauf.bBewohner) {
        mNKMasterEigZeileSchreiben(aLauf);
        return;
    }
    const AbrOptionen_Typ& o = aLauf.Optionen;
    TDataSet& q = *aLauf.Bewohner;
    TIBDataSet& r = Main_DM->NKMasterIBDataSet;
    const int iONR = aLauf.K.iONR;
    const int iKNR = ganz(qf.Finden(q, "KNR"));
    // iBKHK selects what is billed: 1 operating costs, 2 heating costs, 3 both.
    const bool bBK = o.iBKHK == 1 || o.iBKHK == 3;
    const bool bHK = o.iBKHK == 2 || o.iBKHK == 3;

    // 1–5: keys, former resident, own period, contact, periods and days, house text; the current
    // monthly amounts.
    r.Append();
    bool bAlt = false;
    int iENr = 0;
    masterKopf(aLauf, q, r, bAlt, iENr);
    const QDate dtHeute = heuteDatum(o);
    const QDate dtIhrVon = datum(qf.Finden(q, "IHRABRVON"));
    const QDate dtIhrBis = datum(qf.Finden(q, "IHRABRBIS"));
    static const QString kZ[8] = {QStringLiteral("Z1"), QStringLiteral("Z2"), QStringLiteral("Z3"),
                                  QStringLiteral("Z4"), QStringLiteral("Z5"), QStringLiteral("Z6"),
                                  QStringLiteral("Z7"), QStringLiteral("Z8")};
    Currency rHGAlt;
    for (const QString& sZ : kZ)
        rHGAlt += betrag(q, sZ);
    setZahl(mf(r, "HGALT"), rHGAlt);

    // 6: rent-loss risk, on the operating-cost share only. Shares and risk are stored in cents and
    // every result below is formed from the stored figures, so the printed figures add up.
    const Currency rBKAnt = Gerundet(aLauf.rBKAnt), rHKAnt = Gerundet(aLauf.rHKAnt);
    // The rate rMAW is in per cent: 2 on an operating-cost share of 1000.00 gives 20.00. The run
    // flag, the account's "J" and an account number below 200000 must all be there, otherwise the
    // risk is 0.
    const Currency rMAWagnis =
        txt(qf.Finden(q, "MAWAGNIS")) == QStringLiteral("J") && iKNR < 200000 && aLauf.bMAWagnis
            ? Gerundet(rBKAnt * TBruch::Dezimal(aLauf.rMAW) / 100)
            : Currency();
    setZahl(mf(r, "MAWAGNIS"), rMAWagnis);

    // 7–8: house totals, shares, the own days in the half-year of 2020.
    hausSummen(aLauf, r);
    setZahl(mf(r, "BKANT"), rBKAnt);
    setZahl(mf(r, "HKANT"), rHKAnt);
    // Cleared first because they are filled for German accounts with VAT only.
    // mNKGutNaZeileSchreiben later takes a NEUVZ8 other than 0 as the sign that the half-year
    // split applies.
    for (const char* sVZ : {"NEUVZ4", "NEUVZ5", "NEUVZ6", "NEUVZ7", "NEUVZ8"})
        setZahl(mf(r, sVZ), 0);
    if (aLauf.K.Land == TLand::Deutschland && aLauf.bMwstAusw) {
        QDate von = dtIhrVon, bis = dtIhrBis;
        int iTage = 0;
        if (AbrEngine->mImZeitraum(mHalbjahr16Von(), mHalbjahr16Bis(), von, bis, iTage))
            setZahl(mf(r, "NEUVZ4"), iTage);
    }
    // Set to 0 because steps 16 and 17 fill in only the kinds that are billed, while
    // mNKGutNaZeileSchreiben adds up both.
    setZahl(mf(r, "BKVZ"), 0);
    setZahl(mf(r, "HKVZ"), 0);

    // 10: VAT in the shares.
    const Currency S = rBKAnt + rHKAnt;
    Currency rNKAntUst;
    if (aLauf.K.Land == TLand::Oesterreich) {
        rNKAntUst = S - Gerundet(aLauf.rBKAntNetto + aLauf.rHKAntNetto);
    } else if (aLauf.bMwstAusw && aLauf.K.Land == TLand::Deutschland) {
        // The half-year part A in cents, split into net (NEUVZ7) and tax (NEUVZ8) that add up to A;
        // the tax of the rest X at the resident's rate and of A at the half-year's, rounded once.
        const Currency A = Gerundet(aLauf.rBKAnt16 + aLauf.rHKAnt16);
        const Currency X = S - A;
        const TBruch f = TBruch::Dezimal(mFaktor16(aLauf.rMwstSatz));
        const Currency rNetto16 = Gerundet(A / f);
        // With S = 235.00, a half-year part A of 116.00 at factor 1.16 and the rest X of 119.00 at
        // 1.19, the tax is 19.00 + 16.00 = 35.00. Without a half-year part, A is 0 and the whole
        // share is taxed at the resident's rate.
        rNKAntUst = Gerundet(X - X / mBruttoFaktor(aLauf.rMwstSatz) + (A - A / f));
        setZahl(mf(r, "NEUVZ8"), A - rNetto16);
        setZahl(mf(r, "NEUVZ7"), rNetto16);
        // The two numbers are the first and last payment class, 11 for operating costs and 12 for
        // heating: both kinds give 11 to 12, one kind alone gives the same class twice.
        if (bBK || bHK) mZahlungenNettoUst(aLauf, bBK ? 11 : 12, bHK ? 12 : 11);
    } else if (aLauf.bMwstAusw) {
        rNKAntUst = Gerundet(S - S / mBruttoFaktor(aLauf.rMwstSatz));
    }
    setZahl(mf(r, "NKANTUST"), rNKAntUst);

    // 11–13: net total, rate shown, currency.
    mwstUndWaehrung(aLauf, r);

    // 14: address block and salutation.
    mMakeAdresseNKMASTER(q, aLauf.Optionen.Adresse);

    // 15: advance payments of the account; none when the run has no row for it.
    TdxMemData& vz = Main_DM->dxMemDataVZ;
    // Places the table on the account's row once; vzWert then reads from that row up to step 17,
    // so nothing in between may move it.
    const bool bVZ = vzZeile(iKNR);
    auto vzWert = [&](const char* name) { return bVZ ? Gerundet(betrag(vf.Finden(vz, name))) : Currency(); };

    // New monthly advance: share / own days × 365 / 12, exact, then rounded up to the step.
    const bool bMwst2006 = aLauf.K.Land == TLand::Deutschland && o.dtAbrBis == QDate(2006, 12, 31) &&
                           std::fabs(aLauf.rMwstSatz) > 0.00001;
    // 610.00 for 183 own days gives 610 / 183 * 365 / 12 = 101.39 a month before rounding to the
    // step. The fraction is kept exact until then, so a cent rounded too early cannot lift the
    // result to the next step. The own days must not be 0.
    auto neueVZ = [&](Currency rAnteil) {
        TBruch rMonat = TBruch::Betrag(rAnteil) / aLauf.iIhrAbrTage * 365 / 12;
        if (bMwst2006) rMonat = rMonat * TBruch::Dezimal(1.025862);
        return Gerundet(AbrEngine->mRundenAuf(o.iRunden, rMonat));
    };

    // 16: operating costs.
    Currency rBKVZ, rHKVZ, rBKErg, rHKErg;
    if (bBK) {
        rBKVZ = vzWert("BK");
        setZahl(mf(r, "BKVZ"), rBKVZ);
        setZahl(mf(r, "BKVZUST"), vzUst(aLauf.K.Land, rBKVZ, vzWert("BK_NETTO"), aLauf.bMwstAusw,
                                        aLauf.K.rMwstSatzAustria_BK, aLauf.K.rMwstSatzAustria_BK_Privat));
        // Payments minus costs, so a positive result is a credit: 1000.00 paid, 20.00 risk and a
        // share of 900.00 leave 80.00.
        rBKErg = rBKVZ - rMAWagnis - rBKAnt;
        setZahl(mf(r, "BKERG"), rBKErg);
        const Currency rBKNeuVZ = neueVZ(rBKAnt);
        setZahl(mf(r, "BKNEUVZ"), rBKNeuVZ);
        mNKAnpassZeileSchreiben(aLauf, 1, iKNR, rBKNeuVZ);
    }

    // 17: heating costs; a current resident who moved in or out during the period gets the new
    // advance by degree days.
    if (bHK) {
        rHKVZ = vzWert("HK");
        setZahl(mf(r, "HKVZ"), rHKVZ);
        setZahl(mf(r, "HKVZUST"), vzUst(aLauf.K.Land, rHKVZ, vzWert("HK_NETTO"), aLauf.bMwstAusw,
                                        aLauf.K.rMwstSatzAustria_HK, aLauf.K.rMwstSatzAustria_HK_Privat));
        rHKErg = o.iBKHK != 2 || aLauf.bMAWagnis ? rHKVZ - rHKAnt : rHKVZ - rMAWagnis - rHKAnt;
        setZahl(mf(r, "HKERG"), rHKErg);
        Currency rHKNeuVZ;
        if (aLauf.K.Land != TLand::Deutschland || o.dtAbrBis == QDate(2006, 12, 31) || bAlt ||
            aLauf.iAbrTage == aLauf.iIhrAbrTage) {
            rHKNeuVZ = neueVZ(rHKAnt);
        } else {
            // March to December of one year has 680 degree days, so a share of 680.00 gives 680 /
            // 680 * 1000 / 12 = 83.33 before rounding to the step. Going by days instead would
            // spread the costs evenly over winter and summer.
            const int m1 = dtIhrVon.month(), m2 = dtIhrBis.month();
            const double G = mGradtage(m1, m2);
            rHKNeuVZ = Gerundet(
                AbrEngine->mRundenAuf(o.iRunden, TBruch::Betrag(rHKAnt) / TBruch::Dezimal(G) * 1000 / 12));
            setText(mf(r, "HKNEUVZ_INFO"),
                    gradtageInfo(m1, dtIhrVon.year(), m2, dtIhrBis.year(), G, rHKAnt, rHKNeuVZ));
        }
        setZahl(mf(r, "HKNEUVZ"), rHKNeuVZ);
        mNKAnpassZeileSchreiben(aLauf, 2, iKNR, rHKNeuVZ);
    }

    // 18: result (positive: credit).
    const Currency rGesErg = rBKErg + rHKErg;
    // A kind that is not billed has left its result at 0, so the sum holds for all three settings
    // of iBKHK.
    setZahl(mf(r, "GESERG"), rGesErg);

    mSonderumlageSchreiben(aLauf);

    // 19: sender.
    if (!(o.EigBewCheckBox && eigentuemerAlsAbsender(aLauf, r, iENr))) verwalterAlsAbsender(aLauf, r);

    // 20: letter lines; the closing text follows the result. The payments of a resident who shows VAT
    // are gross amounts like the shares, so the result needs no VAT added.
    briefZeilen(r, o.BEinlMemo, rGesErg < Currency() ? o.BNachzMemo : o.BGuthMemo);

    // 21: current rent and advance payments of the graduated amounts.
    rZ_Typ rZ{};
    rZDatum_Typ rZDatum{};
    // The amounts are those valid on the statement's date; the current date stands in when that
    // text is not a valid date.
    AbrEngine->mHoleStaffelundVZ(aLauf.K, iKNR, rZ, rZDatum,
                                 dtHeute.isValid() ? dtHeute : QDate::currentDate(), 1);
    TIBDataSet& arten = Main_DM->VorauszIBDataSet;
    if (!arten.Active()) {
        arten.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        arten.Open();
    }
    Currency rMiete, rBKSumme, rHKSumme;
    QString sMiete;
    int iMietTeile = 0;
    int i = 1;
    // rZ is indexed by the position of the kind in this list, starting at 1. The counter therefore
    // moves in the loop header, so rows skipped by continue are counted too; moving it into the
    // body would assign amounts to the wrong kinds.
    for (arten.First(); !arten.Eof() && i <= 48; arten.Next(), ++i) {
        if (ganz(kf.Finden(arten, "SOLL")) != 1) continue;
        const int iKlasse = ganz(kf.Finden(arten, "KKLASSE"));
        if (iKlasse == 10) {
            rMiete += rZ[i];
            if (rZ[i] > Currency()) {
                sMiete += txt(kf.Finden(arten, "BEZ")).trimmed() + QStringLiteral(" (") + betragText(rZ[i]) +
                          QLatin1Char(' ') + aLauf.K.sGeldSymbol + QStringLiteral(") ");
                ++iMietTeile;
            }
        } else if (iKlasse == 11) {
            rBKSumme += rZ[i];
        } else if (iKlasse == 12) {
            rHKSumme += rZ[i];
        }
    }
    // With a single rent part the amount in brackets is dropped by cutting at the first blank:
    // "Miete (500,00 EUR)" becomes "Miete". A label of several words keeps its first word. Two or
    // more parts stay listed with their amounts.
    if (iMietTeile < 2 && sMiete.indexOf(QLatin1Char(' ')) >= 0)
        sMiete = sMiete.left(sMiete.indexOf(QLatin1Char(' ')));
    setZahl(mf(r, "MIETE"), rMiete);
    setText(mf(r, "MIETTEXT"), sMiete.trimmed().left(120) + QLatin1Char(':'));
    // The kind that is not part of this statement shows its current monthly advance, since no new
    // one was computed for it.
    if (o.iBKHK == 1) setZahl(mf(r, "HKNEUVZ"), rHKSumme);
    if (o.iBKHK == 2) setZahl(mf(r, "BKNEUVZ"), rBKSumme);

    // 22.
    setText(mf(r, "KNRSTR"), txt(qf.Finden(q, "KNRSTR")));
    setText(mf(r, "KBEZ"), txt(qf.Finden(q, "KBEZ")), 25);
    r.Post();
}

// ---- credit and arrears ---------------------------------------------------------------------------

void mNKGutNaZeileSchreiben(const AbrLauf_Typ& aLauf, int iKNR) {
    const int iONR = aLauf.K.iONR;
    TIBDataSet& m = Main_DM->NKMasterIBDataSet;
    // The master row is usually the one just posted.
    const bool bMasterDa =
        m.Active() && !m.Eof() && ganz(mf.Finden(m, "ONR")) == iONR && ganz(mf.Finden(m, "KNR")) == iKNR;
    // The row is built from the stored master row alone, so without one nothing is written.
    // mNKMasterZeileSchreiben must have run for this account before.
    if (!bMasterDa && (!m.Active() || !m.Locate(QStringLiteral("ONR;KNR"), {iONR, iKNR}))) return;
    static TSchluesselMenge schluessel;
    TIBDataSet& g = DM_2->NKNachzIBDataSet;
    // A failure here ends the run (its caller rolls back and reports): a missing row would lose the
    // resident's credit or arrears.
    if (!g.Active()) {
        g.ParamByName(QStringLiteral("IONR")).SetAsInteger(iONR);
        g.Open();
    }
    g.First();
    // The key set works with three parts; the 0 fills the unused third one and must be the same in
    // the call to Neu below.
    if (schluessel.Enthaelt(g, {"ONR", "KNR"}, {iONR, iKNR, 0}) &&
        g.Locate(QStringLiteral("ONR;KNR"), {iONR, iKNR}))
        g.Edit();
    else
        g.Append();
    // Must be read before Post or Cancel changes the state; it decides below how a zero result is
    // removed.
    const bool bNeu = g.State() == TDataSetState::Insert;

    const bool bEig = iKNR > kEigentuemerKontenVon;
    const Currency rBKAnt = betrag(mf.Finden(m, "BKANT")), rHKAnt = betrag(mf.Finden(m, "HKANT"));
    const Currency rBKVZ = betrag(mf.Finden(m, "BKVZ")), rHKVZ = betrag(mf.Finden(m, "HKVZ"));
    // Payments and costs are both gross amounts, also for a resident who shows VAT; an owner's
    // costs are the house-money share, the payments house money, reserves and special levy.
    const Currency rKosten = Gerundet(bEig ? betrag(mf.Finden(m, "HAUSGANT"))
                                           : rBKAnt + rHKAnt + betrag(mf.Finden(m, "MAWAGNIS")));
    // For an owner the special levy share counts among the payments although HAUSGANT does not
    // contain it.
    const Currency rVZ = Gerundet(
        bEig ? betrag(mf.Finden(m, "HAUSGVZ")) + betrag(mf.Finden(m, "SONUML_ANTEIL")) : rBKVZ + rHKVZ);
    setGanz(gf(g, "KNR"), iKNR);
    setGanz(gf(g, "ONR"), iONR);
    setDatum(gf(g, "ABRVON"), datum(mf.Finden(m, "IHRABRVON")));
    setDatum(gf(g, "ABRBIS"), datum(mf.Finden(m, "IHRABRBIS")));
    gf(g, "GESERG").Assign(mf(m, "GESERG").value());
    // An owner has no statement number: the account text stands for it.
    const QString sNr = txt(mf.Finden(m, "ABRMNR"));
    setText(gf(g, "KNRSTR"), bEig && sNr.isEmpty() ? txt(mf.Finden(m, "KNRSTR")) : sNr);
    setText(gf(g, "KBEZ"), txt(mf.Finden(m, "KBEZ")), 25);
    setZahl(gf(g, "KOSTEN"), rKosten);
    setZahl(gf(g, "VZ"), rVZ);
    setText(gf(g, "SOLLG"), QStringLiteral("N"));
    gf(g, "OPGN").Assign(mf(m, "OPGN").value());
    setGanz(gf(g, "STATUS"), aLauf.Optionen.bIstVZ ? -1 : 0);
    if (bEig) {
        mNKGutNaEigRLSchreiben(aLauf, g, iKNR);
    } else {
        if (aLauf.K.Land == TLand::Oesterreich) {
            gf(g, "RL1").Assign(mf(m, "BKERG").value());
            gf(g, "RL2").Assign(mf(m, "HKERG").value());
        } else if (aLauf.K.Land == TLand::Deutschland && betrag(mf.Finden(m, "NEUVZ8")) != Currency()) {
            const Currency v5 = betrag(mf.Finden(m, "NEUVZ5")), v6 = betrag(mf.Finden(m, "NEUVZ6"));
            const Currency v7 = betrag(mf.Finden(m, "NEUVZ7")), v8 = betrag(mf.Finden(m, "NEUVZ8"));
            setZahl(gf(g, "RL1"), Gerundet(v5 + v6 - v7 - v8));
            // RL1 is the result of the half-year part, RL2 that of the rest. With payments of
            // 500.00, of which 250.00 in v5 + v6, and costs of 480.00, of which 232.00 in v7 + v8,
            // they are 18.00 and 2.00, together 20.00. The rent-loss risk is in neither of them.
            setZahl(gf(g, "RL2"), Gerundet((rBKVZ + rHKVZ) - (v5 + v6) - ((rBKAnt + rHKAnt) - (v7 + v8))));
        }
    }
    const Currency rGesErg = Gerundet(rVZ - rKosten);
    setZahl(gf(g, "GESERG"), rGesErg);
    // Only accounts with a credit or arrears keep a row; a result of exactly 0 leaves none behind.
    if (rGesErg != Currency()) {
        g.Post();
        schluessel.Neu({iONR, iKNR, 0});
    } else if (bNeu) {
        // The new row was never stored, so dropping the insert is enough.
        g.Cancel();
    } else {
        // The row found is still in edit state, so that is ended first and the row is deleted
        // afterwards.
        g.Post();
        // The key stays in the set after the deletion. That is why the lookup above also asks
        // Locate: a known key without a row leads to Append.
        g.Delete();
    }
}

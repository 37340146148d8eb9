// Text blocks of a resident's statement for a fixed-pitch font: person periods, meter readings and
// the direct wage costs. Lines are separated by a carriage return.

#include "statement/uAbrechnung.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "statement/uAbrechnung_intern.h"

using namespace abr_intern;

namespace {

// s preceded by blanks up to the width; a longer text is not cut.
QString rechts(const QString& s, int iBreite) {
    return s.rightJustified(iBreite, QLatin1Char(' '), false);
}

// A null date gives an empty text rather than ten blanks, so the columns behind it in
// mPersonenZeile move left by ten.
QString datumText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString fest3(double r) {
    return QString::number(r, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(','));
}

// An amount in German form without trailing zeros ("150,5", "150").
QString betragKurz(Currency c) {
    // The loop relies on the decimals: it turns "150,5000" into "150,5" and "150,0000" into
    // "150,", while a text without decimals would lose zeros of the whole number.
    QString s = c.ToString(4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char(','))) s.chop(1);
    return s;
}

// The separator goes in front of a line once the text holds something, so no separator is added
// before the first line or after the last.
void anhaengen(QString& sText, const QString& sZeile) {
    if (!sText.isEmpty()) sText += QLatin1Char('\r');
    sText += sZeile;
}

} // namespace

// Two valid dates take 23 characters, and the widths 7, 10 and 9 bring the line to 49 as long as
// the numbers fit. The last column is the product in person days: 2 persons for 31 days give 62.
QString mPersonenZeile(const QDate& dtVon, const QDate& dtBis, double rPersonen, int iTage) {
    return datumText(dtVon) + QStringLiteral(" - ") + datumText(dtBis) +
           rechts(GermanFloatToStr(rPersonen), 7) + rechts(QString::number(iTage), 10) +
           rechts(GermanFloatToStr(rPersonen * iTage), 9);
}

QString mZaehlerZeile(const QString& sName, double rAnf, double rEnde, double rVerbrauch) {
    const QString sAnf = fest3(rAnf);
    QString s = sName;
    // The first reading ends at character 31: a name of 10 characters and "12,500" get 15 blanks
    // between them. A longer name is not cut and moves the columns to the right.
    while (s.size() + sAnf.size() < 31)
        s += QLatin1Char(' ');
    return s + sAnf + rechts(fest3(rEnde), 11) + rechts(fest3(rVerbrauch), 12);
}

struct TAbrTexte::Abfragen {
    TIBQuery personen, zaehler, lohn;
};

TAbrTexte::TAbrTexte() : d(std::make_unique<Abfragen>()) {
    // LEAD fetches the start of the next period, and the day before it ends the current one:
    // starts on 01.01. and 01.07. give 30.06. as the first end. The last period has no successor
    // and falls back to VENDE + 1 - 1, which is VENDE, or NULL without one. TZAHL counts both end
    // days.
    aufHauptverbindung(d->personen, "PersonenTageQuery");
    // A tenancy without move-out date runs to the end of the account's statement period (IHRABRBIS).
    d->personen.SetSQL(
        QStringLiteral("select ab, bis, anz, DATEDIFF(day from ab to bis)+1 as tzahl, (select IHRABRBIS from "
                       "konten where onr = :onr and knr = :knr) as ihrabrbis from (select ab, "
                       "DATEADD(day, -1, LEAD(ab, "
                       "1, (SELECT VENDE from bewohner where onr = :onr and knr = :knr) + 1) over "
                       "(order by ab)) as bis, anz "
                       "from personen where onr = :onr and knr = :knr)"));
    aufHauptverbindung(d->zaehler, "ZaehlerstaendeQuery");
    d->zaehler.SetSQL(QStringLiteral(
        "select stm.ID, stm.ZAEHLNAM as ZNAME, std.ZANF as ZANF, std.ZENDE as ZENDE, (std.ZENDE "
        "- std.ZANF) as ZVERBRAUCH from zaehlerstamm stm, zaehlerstand std where std.onr=:onr "
        "and std.knr=:knr and std.ID_ZAEHLER = stm.ID and stm.ENR = :enr and (std.ZANF <> 0 or "
        "std.ZENDE <> 0) order by stm.ID"));
    aufHauptverbindung(d->lohn, "LohnkostenQuery");
    d->lohn.SetSQL(QStringLiteral(
        "SELECT S31, S32, S33, S34, S35, LKBEZ FROM ANTEILE WHERE ONR = :iONR AND KNR = :iKNR"));
}

TAbrTexte::~TAbrTexte() = default;

void TAbrTexte::PersonenTage(QString& sText1, QString& sText2, int iONR, const QDate& dtAbrVon, int iKNR) {
    sText1.clear();
    sText2.clear();
    TIBQuery& q = d->personen;
    // The queries live as long as the object, so a result left open by an earlier call is closed
    // before the parameters change.
    q.Close();
    q.ParamByName(QStringLiteral("onr")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("knr")).SetAsInteger(iKNR);
    q.Open();
    if (q.IsEmpty()) return;

    // The subselect yields the same date for each row, so reading it once from the first row is
    // enough.
    const QDate dtOffenesEnde = dateOf(q.FieldByName(QStringLiteral("IHRABRBIS")));
    int i = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const QDate dtAb = dateOf(q.FieldByName(QStringLiteral("AB")));
        QDate dtBis = dateOf(q.FieldByName(QStringLiteral("BIS")));
        const bool bOffen = !dtBis.isValid();
        if (bOffen) dtBis = dtOffenesEnde;
        // A period that ended before the statement period is no part of it.
        if (dtBis.isValid() && dtBis < dtAbrVon) continue;
        QDate dtStart = dtAb;
        int iTage = q.FieldByName(QStringLiteral("TZAHL")).AsInteger();
        // A period that began earlier is cut to the statement start and its days are counted anew:
        // 15.11.2023 to 31.01.2024 with a statement from 01.01.2024 gives 31 days. Without any end
        // date the days are 0.
        if (dtAb < dtAbrVon) {
            dtStart = dtAbrVon;
            iTage = dtBis.isValid() ? static_cast<int>(dtAbrVon.daysTo(dtBis)) + 1 : 0;
        } else if (bOffen) {
            // TZAHL is computed from BIS, which is NULL here, so the days come from the
            // substituted end.
            iTage = dtBis.isValid() ? static_cast<int>(dtAb.daysTo(dtBis)) + 1 : 0;
        }
        // Counted after the skip above, so periods before the statement use up none of the six
        // places, three in each text.
        ++i;
        if (i > 6) break;
        const QString sZeile =
            mPersonenZeile(dtStart, dtBis, q.FieldByName(QStringLiteral("ANZ")).AsFloat(), iTage);
        anhaengen(i <= 3 ? sText1 : sText2, sZeile);
    }
    q.Close();
}

void TAbrTexte::Zaehlerstaende(QString& sText1, QString& sText2, int iONR, int iKNR, int iENR) {
    sText1.clear();
    sText2.clear();
    TIBQuery& q = d->zaehler;
    q.Close();
    q.ParamByName(QStringLiteral("onr")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("knr")).SetAsInteger(iKNR);
    q.ParamByName(QStringLiteral("enr")).SetAsInteger(iENR);
    q.Open();
    int i = 0;
    // At most ten meters are shown, five in each text; the order by ID decides which ones.
    for (q.First(); !q.Eof() && i < 10; q.Next()) {
        ++i;
        const QString sZeile = mZaehlerZeile(q.FieldByName(QStringLiteral("ZNAME")).AsString(),
                                             q.FieldByName(QStringLiteral("ZANF")).AsFloat(),
                                             q.FieldByName(QStringLiteral("ZENDE")).AsFloat(),
                                             q.FieldByName(QStringLiteral("ZVERBRAUCH")).AsFloat());
        anhaengen(i <= 5 ? sText1 : sText2, sZeile);
    }
    q.Close();
}

// Appends to both lists without clearing them. Name and value are added together, so equally long
// lists stay equally long.
void TAbrTexte::Lohnkosten(QStringList& slNames, QStringList& slValues, int iONR, int iKNR) {
    TIBQuery& q = d->lohn;
    q.Close();
    q.ParamByName(QStringLiteral("iONR")).SetAsInteger(iONR);
    q.ParamByName(QStringLiteral("iKNR")).SetAsInteger(iKNR);
    q.Open();
    if (!q.IsEmpty()) {
        const QString sBez = q.FieldByName(QStringLiteral("LKBEZ")).AsString();
        // Splitting an empty text would give one empty name, and S31 would then appear without a
        // label.
        const QStringList names = sBez.isEmpty() ? QStringList() : sBez.split(QLatin1Char(';'));
        for (int i = 1; i <= 5; ++i) {
            const Currency c = q.FieldByName(QStringLiteral("S%1").arg(30 + i)).AsCurrency();
            // Names belong to columns by position, so a zero amount skips its name too: with
            // "A;B;C" and S32 = 0, A and C remain. An amount beyond the last name is left out.
            if (c == Currency() || i > names.size()) continue;
            slNames << names[i - 1];
            slValues << betragKurz(c);
        }
    }
    q.Close();
}

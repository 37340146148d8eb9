// Household-services tables of the certificate under §35a: HDBUCH rows of the bookings and the
// HDDETAIL rows of each statement recipient.

#include "statement/uAbrechnung.h"

#include "core/mDM_2.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uRunden.h"
#include "platform/db/TTransaktion.h"
#include "statement/mAbrEngine.h"
#include "statement/uAbrKontext.h"
#include "statement/uAbrechnung_intern.h"

using namespace abr_intern;

// Takes total and labour and derives material as the difference, so the three always add up:
// 119,00 with 50,00 labour gives 69,00 material. BETRAG holds the labour part, BETRAG_GES the
// total. The text is cut to 50 characters, the same length that mHDDetailZeile uses for HDDETAIL.
// BNR and NR are left to the caller.
TSollZeile abr_intern::hdZeile(const QString& sText, Currency rGesamt, Currency rLohn) {
    TSollZeile z;
    z(QStringLiteral("BETRAG"), rLohn)(QStringLiteral("TEXT"), sText.left(50))(
        QStringLiteral("ART"), int64_t{4})(QStringLiteral("BETRAG_GES"),
                                           rGesamt)(QStringLiteral("BETRAG_MATERIAL"), rGesamt - rLohn);
    return z;
}

// Replaces whatever HDBUCH holds for this booking by a single new row, so a second call for the
// same BNR does not add a second row.
void mHDBuchSchreiben(int iBNR, const QString& sText, Currency rGesamt, Currency rLohn) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select bnr from hdbuch where bnr=:bnr"));
    q.ParamByName(QStringLiteral("bnr")).SetAsInteger(iBNR);
    q.Open();
    const bool bVorhanden = !q.IsEmpty();
    q.Close();
    // The delete goes by BNR and takes all rows of the booking. It has to come before the append,
    // or the new row would go with them.
    if (bVorhanden) {
        TIBSQL sql(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        sql.SetSQL(QStringLiteral("delete from hdbuch where BNR=:BNR"));
        sql.ParamByName(QStringLiteral("BNR")).SetAsInteger(iBNR);
        sql.ExecQuery();
        sql.Close();
    }
    TIBDataSet& ds = DM_2->HDBuchIBDataSet;
    ds.Close();
    ds.Open();
    try {
        ds.Append();
        ds.FieldByName(QStringLiteral("BNR")).SetAsInteger(iBNR);
        hdZeile(sText, rGesamt, rLohn).Setzen(ds);
        // NR is drawn from the generator for each new row, so a rewritten booking gets a new
        // number.
        ds.FieldByName(QStringLiteral("NR"))
            .SetAsInteger(Main_DM->mGetGenValue(QStringLiteral("HDBUCH_NR_GEN"), 1));
        ds.Post();
    } catch (...) {
        // A half-filled row is dropped before the dataset is closed, and the error goes on to the
        // caller.
        if (ds.State() == TDataSetState::Insert) ds.Cancel();
        ds.Close();
        throw;
    }
    ds.Close();
}

// Returns the key name for the certificate, both names joined by a slash when there is a second
// key. With one key that has no name, the heating text takes its place.
void mUmlageschluesselBez(int iONR, int iKUSchlNr1, int iKUSchlNr2, QString& sBez) {
    // The first key alone picks the table: 49 still reads buschlu, 50 reads euschlu. The second
    // key is looked up in the same table, so both must belong to the same range.
    const QString sTabelle = iKUSchlNr1 > 49 ? QStringLiteral("euschlu") : QStringLiteral("buschlu");
    TIBQuery q;
    aufHauptverbindung(q, "UschlBezIBQuery");
    q.SetSQL(QStringLiteral("select bez from ") + sTabelle +
             QStringLiteral(" where onr = :onr and nr = :nr"));
    // The query is closed before the parameters change and again after reading, so one query
    // object serves both keys.
    auto bez = [&](int iNr) {
        q.Close();
        q.ParamByName(QStringLiteral("onr")).SetAsInteger(iONR);
        q.ParamByName(QStringLiteral("nr")).SetAsInteger(iNr);
        q.Open();
        const QString s = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("BEZ")).AsString();
        q.Close();
        return s;
    };
    sBez = bez(iKUSchlNr1);
    if (iKUSchlNr2 > 0) sBez += QLatin1Char('/') + bez(iKUSchlNr2);
    if (sBez.isEmpty()) sBez = QStringLiteral("Heizkostenabr.");
}

namespace {

// The queries of one certificate run.
struct THDLauf {
    // Keeps a reference to the context, not a copy; the context must outlive the run.
    explicit THDLauf(const TAbrKontext& k) : K(k) {}
    const TAbrKontext& K;
    TIBQuery gruppen; // the residents' groups of household-services bookings
    TIBQuery details; // one row per household-services booking
    TIBQuery anteile; // ABRANTEILE of the recipient
    TIBQuery ausnahme;
    TIBDataSet hd;         // HDDETAIL of the house
    Currency rSelbstHeizk; // the separate heating statement's gross total
};

// The filter shared by the group and the detail query: household-services bookings of the house with a
// value date in the period; a booking between two cost accounts counts negatively.
const char* const kHDBasis = "from HDBUCH h join BUCHUNG b on b.BNR = h.BNR "
                             "left join KONTEN k on k.ONR = b.ONRSOLL and k.KNR = b.KSOLL "
                             "where b.ONRSOLL = :ONR1 and coalesce(b.WDATUM, b.DATUM) >= :DT1 and "
                             "coalesce(b.WDATUM, b.DATUM) <= :DT2 ";

// The field name is put in at both places of the expression. Labour, total and material all go
// through it, so a reversed booking turns all three and the split stays consistent.
QString vorzeichen(const char* feld) {
    return QStringLiteral("iif(b.ARTSOLL = 1 and b.ARTHABEN = 1, -%1, %1)").arg(QLatin1String(feld));
}

// ABRANTEILE has one column per key, S1, S2 and so on. A recipient without a row, or a key without
// a column, has the value 0 and therefore no share.
double anteilS(TIBQuery& anteile, int iSchl) {
    if (anteile.IsEmpty()) return 0;
    TField* f = anteile.FindField(QStringLiteral("S%1").arg(iSchl));
    return f ? f->AsFloat() : 0;
}

// Tells whether this recipient is exempt from the booking. An exemption for either the debit or
// the credit account is enough. It runs once per booking shared by key, hence the one query that
// is reopened with new parameters.
bool istAusgenommen(THDLauf& lauf, int iKNR, int iKSoll, int iKHaben) {
    TIBQuery& q = lauf.ausnahme;
    q.Close();
    q.ParamByName(QStringLiteral("ionr")).SetAsInteger(lauf.K.iONR);
    q.ParamByName(QStringLiteral("bknr")).SetAsInteger(iKNR);
    q.ParamByName(QStringLiteral("knr1")).SetAsInteger(iKSoll);
    q.ParamByName(QStringLiteral("knr2")).SetAsInteger(iKHaben);
    q.Open();
    const bool b = !q.IsEmpty();
    q.Close();
    return b;
}

// Share of one key (percentage in hundredths of a percent) of the labour amount rB, exact; rH is the
// account's key value.
TBruch schluesselAnteil(const TAbrKontext& K, int iSchl, int iProz, double rH, Currency rB, int iAbrTage,
                        int iIhrAbrTage) {
    const UschlRec_Typ& s = (*K.USchlList)[iSchl];
    // A key without a house total gives no share; the division below would otherwise be by zero.
    if (s.rGesamt == 0) return {};
    // Example: labour 200,00, key value 50 of 1000 gives 10,00. For a fixed share with 73 of 365
    // days this becomes 2,00, and with a key percentage of 5000, which is 50 %, 1,00.
    TBruch o = TBruch::Betrag(rB) * TBruch::Dezimal(rH) / TBruch::Dezimal(s.rGesamt);
    // Only fixed shares are cut by days, and only if the recipient's days differ from those of the
    // house. A day count below 1 skips the step and so cannot become a divisor.
    if (s.SArt == TSchlArt::Festanteil && iAbrTage >= 1 && iAbrTage != iIhrAbrTage)
        o = o * iIhrAbrTage / iAbrTage;
    if (iProz != 10000) o = o * iProz / 10000;
    return o;
}

// One HDDETAIL row of recipient iKNR for one group; False after the message about a booking without
// allocation mark.
bool mHDDetailZeile(THDLauf& lauf, int iKNR, int iArt, int iKUSchlNr2, int iKUSchlNr1, int iAbrTage,
                    int iIhrAbrTage, const QString& sKVerteilung, const QString& sText) {
    TIBQuery& d = lauf.details;
    // The shares by key are products of fractions, rounded once where they are stored.
    TBruch rAnteil;
    Currency cDirekt, cLohnGes, cGes, cMaterial;
    QString sKBew = QStringLiteral("N");
    // The detail query covers all bookings of the house, so it is rewound and filtered again for
    // each group and each recipient.
    for (d.First(); !d.Eof(); d.Next()) {
        const QString sVert = d.FieldByName(QStringLiteral("KVERTEILUNG")).AsString();
        // This test stands before the comparison with the group. A booking without a mark
        // therefore stops the run even if it belongs to another group, or to none: the group query
        // leaves out accounts without a KONTEN row, while the left join keeps them here.
        if (sVert.isEmpty()) {
            const QString sKonto = d.FieldByName(QStringLiteral("KBEZ")).AsString().trimmed();
            lauf.K.Meldungen.mHinweis(
                QStringLiteral("Leider ist bei der Verarbeitung für die Bescheinigung ein Problem "
                               "aufgetreten: Die §35a-Buchung \"%1\" vom %2 ist auf das Konto %3%4 gebucht, "
                               "für das keine Verteilung eingetragen ist. Bitte beenden Sie Tarvion und "
                               "starten Sie es erneut; beim Start erhalten die Kostenarten der Häuser ihre "
                               "Verteilung. Sollte diese Meldung wieder erscheinen, ist die Buchung nicht "
                               "auf eine Kostenart des Hauses gebucht (sondern z. B. auf ein Bestandskonto). "
                               "§35a-Buchungen sollten nur bei Ausgaben gegen die Bank gebucht sein.")
                    .arg(d.FieldByName(QStringLiteral("BUCHTEXT")).AsString().trimmed(),
                         d.FieldByName(QStringLiteral("DATUM"))
                             .AsDate()
                             .toString(QStringLiteral("dd.MM.yyyy")),
                         d.FieldByName(QStringLiteral("KSOLL")).AsString(),
                         sKonto.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(sKonto)));
            return false;
        }
        // These fields, together with the allocation mark tested below, are the ones the group
        // query groups by. If a column is added there, it must be compared here too, or a booking
        // would count in several groups.
        if (d.FieldByName(QStringLiteral("ART")).AsInteger() != iArt ||
            d.FieldByName(QStringLiteral("BUCHTEXT")).AsString() != sText ||
            d.FieldByName(QStringLiteral("KUSCHLNR1")).AsInteger() != iKUSchlNr1 ||
            d.FieldByName(QStringLiteral("KUSCHLNR2")).AsInteger() != iKUSchlNr2)
            continue;
        // A resident shares the bookings of cost accounts that are allocated, within the accounts
        // the group query admits, and only in the group of the same allocation mark.
        const QString sKBewZeile = d.FieldByName(QStringLiteral("KBEW")).AsString();
        if (sVert != QLatin1String("J") || sVert != sKVerteilung ||
            (sKBewZeile != QLatin1String("J") && sKBewZeile != QLatin1String("N")))
            continue;

        const Currency rB = d.FieldByName(QStringLiteral("BETRAG")).AsCurrency();
        const bool bHeiz = d.FieldByName(QStringLiteral("BHEIZ")).AsString() == QLatin1String("J") ||
                           (d.FieldByName(QStringLiteral("IHEIZK")).AsInteger() >= 1 &&
                            d.FieldByName(QStringLiteral("KKSTNR")).AsInteger() == 3);
        const int iDirekt = d.FieldByName(QStringLiteral("BEKNRDIREKT")).AsInteger();
        // With a separate heating statement, a heating booking follows the recipient's part of
        // that statement instead of the keys: labour 100,00 with heating costs of 250,00 out of
        // 5000,00 gives 5,00. This comes before the test for a direct recipient. A heating total
        // of zero leads on to the other branches, so it never becomes the divisor.
        if (bHeiz && lauf.rSelbstHeizk != Currency()) {
            const Currency rHeizK = lauf.anteile.IsEmpty()
                                        ? Currency()
                                        : lauf.anteile.FieldByName(QStringLiteral("HEIZK")).AsCurrency();
            rAnteil =
                rAnteil + TBruch::Betrag(rB) * TBruch::Betrag(rHeizK) / TBruch::Betrag(lauf.rSelbstHeizk);
        } else if (iDirekt < 100001) {
            const int k1 = d.FieldByName(QStringLiteral("KUSCHLNR1")).AsInteger();
            const int k2 = d.FieldByName(QStringLiteral("KUSCHLNR2")).AsInteger();
            const int p1 = d.FieldByName(QStringLiteral("KUSCHLPROZ1")).AsInteger();
            const int p2 = d.FieldByName(QStringLiteral("KUSCHLPROZ2")).AsInteger();
            const bool bAus = istAusgenommen(lauf, iKNR, d.FieldByName(QStringLiteral("KSOLL")).AsInteger(),
                                             d.FieldByName(QStringLiteral("KHABEN")).AsInteger());
            // An exemption takes away the recipient's share but not the house totals added up
            // below.
            if (!bAus) {
                // Both keys may contribute to one booking, each with its own percentage. The range
                // test protects the index into the key list, and a percentage of 0 turns a key
                // off.
                if (k1 >= 1 && k1 <= 99 && p1 > 0)
                    rAnteil = rAnteil + schluesselAnteil(lauf.K, k1, p1, anteilS(lauf.anteile, k1), rB,
                                                         iAbrTage, iIhrAbrTage);
                if (k2 >= 1 && k2 <= 99 && p2 > 0)
                    rAnteil = rAnteil + schluesselAnteil(lauf.K, k2, p2, anteilS(lauf.anteile, k2), rB,
                                                         iAbrTage, iIhrAbrTage);
            }
        } else if (iDirekt == iKNR) {
            cDirekt += d.FieldByName(QStringLiteral("BETRAG")).AsCurrency();
        }
        // These sums cover the bookings of the group for the whole house, also those borne
        // directly by somebody else, so that the certificate can set the recipient's part against
        // the total.
        cLohnGes += d.FieldByName(QStringLiteral("BETRAG")).AsCurrency();
        cGes += d.FieldByName(QStringLiteral("BETRAG_GES")).AsCurrency();
        cMaterial += d.FieldByName(QStringLiteral("BETRAG_MATERIAL")).AsCurrency();
        // The allocation mark of the booking ends up in the column KBEW of HDDETAIL, not the KBEW
        // of the account.
        sKBew = sVert;
    }

    // No row is written if nothing falls to the recipient, which includes shares that cancel out,
    // such as 10,00 and -10,00.
    if (rAnteil != TBruch() || cDirekt != Currency()) {
        TIBDataSet& hd = lauf.hd;
        hd.Append();
        hd.FieldByName(QStringLiteral("ONR")).SetAsInteger(lauf.K.iONR);
        hd.FieldByName(QStringLiteral("KNR")).SetAsInteger(iKNR);
        hd.FieldByName(QStringLiteral("BETRAGHD_GES")).SetAsCurrency(cLohnGes);
        hd.FieldByName(QStringLiteral("TEXT")).SetAsString(sText.left(50));
        hd.FieldByName(QStringLiteral("ART")).SetAsInteger(iArt);
        // A direct amount does not come from a key, so its key name stays empty.
        if (cDirekt != Currency()) {
            hd.FieldByName(QStringLiteral("BETRAG")).SetAsCurrency(Gerundet(cDirekt));
            hd.FieldByName(QStringLiteral("USCHL_BEZ")).SetAsString(QString());
        } else {
            QString sBez;
            mUmlageschluesselBez(lauf.K.iONR, iKUSchlNr1, iKUSchlNr2, sBez);
            // Three bookings with a share of 10/3 each are stored as 10,00; rounding each one
            // first would give 9,99.
            hd.FieldByName(QStringLiteral("BETRAG")).SetAsCurrency(Gerundet(rAnteil));
            // The column takes 15 characters here, so two joined names are often cut; the heating
            // text with its 14 fits.
            hd.FieldByName(QStringLiteral("USCHL_BEZ")).SetAsString(sBez.left(15));
        }
        hd.FieldByName(QStringLiteral("BETRAG_GES")).SetAsCurrency(cGes);
        hd.FieldByName(QStringLiteral("BETRAG_MATERIAL")).SetAsCurrency(cMaterial);
        hd.FieldByName(QStringLiteral("KBEW")).SetAsString(sKBew);
        hd.FieldByName(QStringLiteral("NR"))
            .SetAsInteger(Main_DM->mGetGenValue(QStringLiteral("HDDETAIL_NR_GEN"), 1));
        hd.Post();
    }
    return true;
}

// All rows of one recipient.
bool mHDDetailFuerKonto(THDLauf& lauf, int iKNR, int iAbrTage, int iIhrAbrTage) {
    lauf.anteile.Close();
    lauf.anteile.ParamByName(QStringLiteral("ionr")).SetAsInteger(lauf.K.iONR);
    lauf.anteile.ParamByName(QStringLiteral("knr")).SetAsInteger(iKNR);
    lauf.anteile.Open();
    bool bOk = true;
    TIBQuery& g = lauf.gruppen;
    for (g.First(); !g.Eof() && bOk; g.Next())
        bOk = mHDDetailZeile(lauf, iKNR, g.FieldByName(QStringLiteral("ART")).AsInteger(),
                             g.FieldByName(QStringLiteral("KUSCHLNR2")).AsInteger(),
                             g.FieldByName(QStringLiteral("KUSCHLNR1")).AsInteger(), iAbrTage, iIhrAbrTage,
                             g.FieldByName(QStringLiteral("KVERTEILUNG")).AsString(),
                             g.FieldByName(QStringLiteral("TEXT")).AsString());
    lauf.anteile.Close();
    return bOk;
}

} // namespace

// Sets text and parameters of the group query but does not open it; that is left to the caller.
// One group stands for one possible line of the certificate.
void mHDBuchBewSetzen(TIBQuery& q, int iONR, const QDate& dtVon, const QDate& dtBis) {
    q.Close();
    // The sign expression appears in the select list and again in the having clause, so a group
    // whose bookings cancel out, such as 80,00 and -80,00, is left out. Each literal gets its
    // argument before the parts are joined.
    q.SetSQL(QStringLiteral("select h.ART, h.TEXT, k.KVERTEILUNG, k.KUSCHLNR1, k.KUSCHLNR2, sum(%1) as "
                            "BETRAG ")
                 .arg(vorzeichen("h.BETRAG")) +
             QLatin1String(kHDBasis) +
             QStringLiteral("and (k.KBEW = 'J' or (k.KBEW = 'N' and k.KVERTEILUNG = 'J')) "
                            "group by h.ART, h.TEXT, k.KVERTEILUNG, k.KUSCHLNR1, k.KUSCHLNR2 "
                            "having sum(%1) <> 0")
                 .arg(vorzeichen("h.BETRAG")));
    q.ParamByName(QStringLiteral("ONR1")).SetAsInteger(iONR);
    setDate(q, QStringLiteral("DT1"), dtVon);
    setDate(q, QStringLiteral("DT2"), dtBis);
}

// Rebuilds the HDDETAIL rows of the house from HDBUCH. NKMASTER and ABRANTEILE are only read, so
// both must already be filled for this statement. A heating total of zero means that heating
// bookings are shared by key like the others. The result is false once a booking without an
// allocation mark has been reported.
bool mHDBescheinigungVorbereiten(const TAbrKontext& K, const QDate& dtVon, const QDate& dtBis,
                                 Currency rSelbstHeizk) {
    const int iONR = K.iONR;
    // The rows of the certificate in one unit: a failure leaves the earlier rows.
    TTransaktion schritt(Main_DM->IBTransaction1);
    {
        TIBSQL sql(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        sql.objectName = QStringLiteral("HDDetailLoeschenSQL");
        // The old rows of the house go first, or a second run would list each amount twice.
        sql.SetSQL(QStringLiteral("delete from HDDetail where ONR = :ONR"));
        sql.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
        sql.ExecQuery();
    }

    THDLauf lauf(K);
    lauf.rSelbstHeizk = rSelbstHeizk;
    aufHauptverbindung(lauf.hd, "IBDataSetHD");
    lauf.hd.SetSelectSQL(QStringLiteral("select * from HDDetail where ONR = :ONR"));
    TMain_DM::pKeyed(lauf.hd, QStringLiteral("HDDETAIL"), QStringLiteral("NR"));
    // Opened after the delete, the dataset serves only to append the new rows.
    lauf.hd.ParamByName(QStringLiteral("ONR")).SetAsInteger(iONR);
    lauf.hd.Open();

    aufHauptverbindung(lauf.anteile, "HDAnteileQuery");
    lauf.anteile.SetSQL(QStringLiteral("select * from abranteile where onr = :ionr and knr = :knr"));
    aufHauptverbindung(lauf.ausnahme, "HDAusnahmeQuery");
    lauf.ausnahme.SetSQL(QStringLiteral(
        "select * from umlageausnahme where onr = :ionr and beknr = :bknr and (knr = :knr1 or knr = :knr2)"));

    aufHauptverbindung(lauf.gruppen, "HDBuchBewIBQuery");
    mHDBuchBewSetzen(lauf.gruppen, iONR, dtVon, dtBis);
    aufHauptverbindung(lauf.details, "HDBuchEdIBQuery");
    // The column order does not matter, but the names do: mHDDetailZeile reads them by name, with
    // h.TEXT renamed to BUCHTEXT and the amounts already signed.
    lauf.details.SetSQL(
        QStringLiteral("select h.NR, h.TEXT as BUCHTEXT, h.BNR, %1 as BETRAG, h.ART, b.DATUM, "
                       "b.KSOLL, b.KHABEN, k.KBEW, k.KVERTEILUNG, k.KBEZ, k.KUSCHLNR1, k.KUSCHLNR2, "
                       "k.KUSCHLPROZ1, k.KUSCHLPROZ2, b.ONRSOLL, k.BHEIZ, k.IHEIZK, k.KKSTNR, "
                       "%2 as BETRAG_GES, %3 as BETRAG_MATERIAL, h.BEKNRDIREKT ")
            .arg(vorzeichen("h.BETRAG"), vorzeichen("h.BETRAG_GES"), vorzeichen("h.BETRAG_MATERIAL")) +
        QLatin1String(kHDBasis) + QStringLiteral("order by h.TEXT, h.ART, b.DATUM"));
    // Both queries are built on the same filter and must get the same house and period, or groups
    // and bookings would no longer match.
    for (TIBQuery* q : {&lauf.gruppen, &lauf.details}) {
        q->ParamByName(QStringLiteral("ONR1")).SetAsInteger(iONR);
        setDate(*q, QStringLiteral("DT1"), dtVon);
        setDate(*q, QStringLiteral("DT2"), dtBis);
    }

    TSanduhr sanduhr;
    TIBQuery empf;
    aufHauptverbindung(empf, "HDEmpfaengerQuery");
    // The recipients of a tenant statement; the owners' certificate is not produced by this program.
    empf.SetSQL(
        QStringLiteral("select KNR, IHRABRTAGE, ABRTAGE, IHRABRVON, IHRABRBIS, NAME from nkmaster where "
                       "onr = :ionr and KNR < %1 order by knr")
            .arg(kEigentuemerKontenVon));
    empf.ParamByName(QStringLiteral("ionr")).SetAsInteger(iONR);
    empf.Open();
    // Groups and bookings do not depend on the recipient; they are opened once and rewound for
    // each one.
    lauf.gruppen.Open();
    lauf.details.Open();

    bool bOk = true;
    // The days of the house are passed before those of the recipient. Both are plain integers, so
    // the compiler would not notice a swap, which would turn the share by days upside down.
    for (empf.First(); !empf.Eof() && bOk; empf.Next())
        bOk = mHDDetailFuerKonto(lauf, empf.FieldByName(QStringLiteral("KNR")).AsInteger(),
                                 empf.FieldByName(QStringLiteral("ABRTAGE")).AsInteger(),
                                 empf.FieldByName(QStringLiteral("IHRABRTAGE")).AsInteger());
    empf.Close();
    lauf.gruppen.Close();
    lauf.details.Close();
    lauf.hd.Close();
    schritt.Commit();
    return bOk;
}

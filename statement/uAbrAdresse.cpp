// Address block and salutation of a statement row.

#include "statement/uAbrAdresse.h"

#include "core/mMain_Datamod.h"
#include "statement/uAbrZeilen_intern.h"

#include <QRegularExpression>

using namespace abrzeilen;

namespace {

// Line break inside the address fields.
const QString NL = QStringLiteral("\n\r");

// s without leading and trailing characters below code 33.
QString T(const QString& s) {
    // The kept part is the half-open range a to e. A text of blanks only ends with a equal to e
    // and gives an empty string, which istLeer relies on.
    int a = 0, e = static_cast<int>(s.size());
    while (a < e && s.at(a).unicode() < 33)
        ++a;
    while (e > a && s.at(e - 1).unicode() < 33)
        --e;
    return s.mid(a, e - a);
}

// Counts a text of blanks as empty, which QString::isEmpty does not. The code below uses both
// tests, so exchanging one for the other changes results.
bool istLeer(const QString& s) {
    return T(s).isEmpty();
}

// A blank and the value, for each value that is not empty.
QString names(std::initializer_list<QString> werte) {
    // The result starts with a blank, so it can follow a salutation directly: "Dr.", "" and "Berg"
    // give " Dr. Berg". If all values are empty nothing is added, not even the blank.
    QString s;
    for (const QString& w : werte)
        if (!istLeer(w)) s += QLatin1Char(' ') + w;
    return s;
}

// First character in lower case.
QString lf(const QString& s) {
    if (s.isEmpty()) return s;
    return s.left(1).toLower() + s.mid(1);
}

// The addition of a Zusatz text to the address block, as the options ask for it.
QString z(const TAdressOptionen& o, const QString& x) {
    // The separator is part of the result, so callers append it straight to an address line and an
    // unwanted or empty addition leaves no gap.
    if (!o.bZusatzUebernehmen || x.isEmpty()) return QString();
    return (o.bZusatzNeueZeile ? NL : QStringLiteral(" ")) + x;
}

// Every "Herr " as "Herrn ", ignoring case.
QString R(QString s) {
    // The blank belongs to the pattern: "Herrn " does not match again, and a "Herr" at the very
    // end of the text stays as it is.
    return s.replace(QStringLiteral("Herr "), QStringLiteral("Herrn "), Qt::CaseInsensitive);
}

// Compares exactly, with case and surrounding blanks, and accepts the plain salutation as well as
// the letter form.
bool istFrau(const QString& s) {
    return s == QStringLiteral("Frau") || s == QStringLiteral("Sehr geehrte Frau");
}

const QString kFirma = QStringLiteral("Firma");
// Kept without the closing comma, because these texts are compared with the BriefAn field; the
// comma is appended when the greeting is put together.
const QString kDamenHerren = QStringLiteral("Sehr geehrte Damen und Herren");
const QString kWG = QStringLiteral("Sehr geehrte Wohngemeinschaft");

// The address lines of a postal address, written into aIBDataSet.
void postanschriftSchreiben(TDataSet& r, const QString& adr1, const QString& z1, const QString& adr2,
                            const QString& z2, const QString& sStrasse, const QString& sPlzOrt) {
    setText(r, QStringLiteral("ADR_1"), adr1, 120);
    setText(r, QStringLiteral("ADR_2"), adr2, 120);
    setText(r, QStringLiteral("STRASSE"), sStrasse);
    setText(r, QStringLiteral("PLZ_ORT"), sPlzOrt);
    // The additions z1 and z2 go into the combined block only; ADR_1 and ADR_2 receive the bare
    // lines.
    setText(r, QStringLiteral("ADR"), adr1 + z1 + NL + adr2 + z2 + NL + sStrasse + NL + sPlzOrt, 450);
}

// Resident or owner address liNR (prefix "B" or "E") as postal address.
void ausPersonenListe(int liNR, TDataSet& r, const QString& sql, const QChar p, const TAdressOptionen& o) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("NR")).SetAsInteger(liNR);
    q.Open();
    // Without a row for the number nothing is written, so the address already in r stays.
    if (q.Eof()) {
        q.Close();
        return;
    }
    auto f = [&q, p](const char* name) { return txt(q, p + QString::fromLatin1(name)); };
    // Salutation, title, first name and name of person 1 or 2, each step cut to 120 characters.
    auto zeile = [&](int k) {
        // Person 2 has the same columns with a trailing "2". "Frau", "Dr.", "Anna" and "Berg"
        // become "Frau Dr. Anna Berg"; an empty title or first name leaves no double blank.
        const QString n = k == 2 ? QStringLiteral("2") : QString();
        QString s = (txt(q, p + QStringLiteral("Anrede") + n) + QLatin1Char(' ')).left(120);
        const QString t = txt(q, p + QStringLiteral("Titel") + n);
        if (!t.isEmpty()) s = (s + t + QLatin1Char(' ')).left(120);
        const QString vname = txt(q, p + QStringLiteral("VName") + n);
        const QString name = txt(q, p + QStringLiteral("Name") + n);
        return (s + (vname.isEmpty() ? name : vname + QLatin1Char(' ') + name)).left(120);
    };
    QString adr1, adr2, z1, z2;
    const QString sAnrede2 = txt(q, p + QStringLiteral("Anrede2"));
    if (!istLeer(sAnrede2)) {
        // A second person with the salutation "Frau" moves to the first line, even when person 1
        // is a woman too; otherwise the entered order stays. Each addition moves with its person,
        // so z1 always belongs to adr1.
        if (T(sAnrede2) == QStringLiteral("Frau")) {
            adr1 = zeile(2);
            z1 = z(o, txt(q, QStringLiteral("Zusatz2")));
            adr2 = zeile(1);
            z2 = z(o, txt(q, QStringLiteral("Zusatz")));
        } else {
            adr1 = zeile(1);
            z1 = z(o, txt(q, QStringLiteral("Zusatz")));
            adr2 = zeile(2);
            z2 = z(o, txt(q, QStringLiteral("Zusatz2")));
        }
    } else {
        // A single person is spread over both lines, salutation and title above the name. The
        // addition therefore follows the name as z2, and z1 stays empty.
        adr1 = (f("Anrede") + QLatin1Char(' ')).left(120);
        if (!f("Titel").isEmpty()) adr1 = (adr1 + f("Titel") + QLatin1Char(' ')).left(120);
        adr2 = (f("VName").isEmpty() ? f("Name") : f("VName") + QLatin1Char(' ') + f("Name")).left(120);
        z2 = z(o, txt(q, QStringLiteral("Zusatz")));
    }
    // Street, place and country are read before Close, since f reads from the open query.
    const QString sStrasse = f("Str");
    const QString sPlzOrt = Main_DM->mCheckLand(f("PLZOrt"), T(f("Land")));
    q.Close();
    postanschriftSchreiben(r, adr1, z1, adr2, z2, sStrasse, sPlzOrt);
}

} // namespace

// Puts the title behind the letter salutation: "Sehr geehrter Herr" and "Dr." give "Sehr geehrter
// Herr Dr.". A text with neither "Herr" nor "Frau" in it, such as the one for a shared flat, comes
// back unchanged. sAnrede only serves to leave companies without a title.
QString mAnredeMitTitel(const QString& sBriefAn, const QString& sTitel, const QString& sAnrede) {
    if (istLeer(sTitel) || sAnrede == kFirma || istLeer(sBriefAn)) return sBriefAn;
    if (sBriefAn.contains(QStringLiteral("Herr")) || sBriefAn.contains(QStringLiteral("Frau")))
        return sBriefAn + QLatin1Char(' ') + sTitel;
    return sBriefAn;
}

// The columns must be named as the prefix letter plus the names ausPersonenListe looks up. Zusatz
// and Zusatz2 are read without the prefix, hence their aliases.
void mMakeAdresseNKMASTER_AusBewList(int liNR, TDataSet& aIBDataSet, const TAdressOptionen& o) {
    ausPersonenListe(
        liNR, aIBDataSet,
        QStringLiteral("select BAnrede, BTitel, BName, BVname, BZusatz as Zusatz, BAnrede2, BTitel2, "
                       "BName2, BVname2, BZusatz2 as Zusatz2, BStr, BPLZOrt, BLand  from bewadr where "
                       "bewnr=:NR"),
        QLatin1Char('B'), o);
}

// Differs from the resident variant in table, key column and prefix only. Both selects must
// deliver the same set of columns, because ausPersonenListe reads them with the same code.
void mMakeAdresseNKMASTER_AusEigList(int liNR, TDataSet& aIBDataSet, const TAdressOptionen& o) {
    ausPersonenListe(
        liNR, aIBDataSet,
        QStringLiteral("select EAnrede, ETitel, EName, EVname, EZusatz as Zusatz, EAnrede2, ETitel2, "
                       "EName2, EVname2, EZusatz2 as Zusatz2, EStr, EPLZOrt, ELand  from eigAdr where "
                       "eignr=:NR"),
        QLatin1Char('E'), o);
}

void mMakeAdresseNKMASTER_AusKontakt(int liNR, TDataSet& aIBDataSet, const TAdressOptionen& o) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select Anrede, Titel, Name, Strasse, PLZ, Ort, Land, Zusatz, Firma, Vorname "
                            "from lieferan where KNR=:NR"));
    q.ParamByName(QStringLiteral("NR")).SetAsInteger(liNR);
    q.Open();
    if (q.Eof()) {
        q.Close();
        return;
    }
    const QString sAnrede = txt(q, QStringLiteral("Anrede")), sTitel = txt(q, QStringLiteral("Titel"));
    const QString sName = txt(q, QStringLiteral("Name")), sVorname = txt(q, QStringLiteral("Vorname"));
    const QString sFirma = txt(q, QStringLiteral("Firma"));
    const QString sPerson = istLeer(sVorname) ? sName : sVorname + QLatin1Char(' ') + sName;
    QString adr1, adr2;
    if (!istLeer(sFirma)) {
        // "Muster GmbH" stays as it is, while "Muster AG" becomes "Firma Muster AG". The test
        // respects case.
        adr1 = sFirma.contains(QStringLiteral("GmbH")) ? sFirma : QStringLiteral("Firma ") + sFirma;
        if (!istLeer(sAnrede) && sAnrede != kFirma) adr2 += sAnrede + QLatin1Char(' ');
        if (!istLeer(sTitel)) adr2 += sTitel + QLatin1Char(' ');
        adr2 += sPerson;
    } else {
        if (!istLeer(sAnrede)) adr1 += sAnrede + QLatin1Char(' ');
        if (!istLeer(sTitel)) adr1 += sTitel;
        adr2 = sPerson;
    }
    adr1 = adr1.left(120);
    adr2 = adr2.left(120);
    const QString sStrasse = txt(q, QStringLiteral("Strasse")).left(120);
    // The cut to 40 characters comes after mCheckLand, so it applies to the finished text with
    // whatever that call made of the country.
    const QString sPlzOrt =
        Main_DM
            ->mCheckLand(txt(q, QStringLiteral("PLZ")) + QLatin1Char(' ') + T(txt(q, QStringLiteral("Ort"))),
                         T(txt(q, QStringLiteral("Land"))))
            .left(40);
    const QString sZusatz = z(o, txt(q, QStringLiteral("Zusatz")));
    q.Close();
    postanschriftSchreiben(aIBDataSet, adr1, QString(), adr2, sZusatz, sStrasse, sPlzOrt);
}

// Builds a greeting from salutations and names by pairing them in order, and falls back to the
// general one as soon as a part does not fit. "Herr und Frau" with the single name "Max Berg"
// gives "Sehr geehrter Herr Berg, sehr geehrte Frau Berg,".
QString mBriefAnredeAusAnrede(const QString& sAnrede, const QString& sAnrede2, const QString& sTitel,
                              const QString& sTitel2, const QString& sName1, const QString& sName2) {
    const QString kAlle = QStringLiteral("Sehr geehrte Damen und Herren,");
    // Compiled once: the master row of every account asks for its salutation.
    static const QRegularExpression kTrenner(QStringLiteral("\\s+und\\s+|\\s*[&/]\\s*"));
    // Without "und", "&" or "/" the salutation is one part.
    const QString sAnredeT = T(sAnrede);
    QStringList anreden;
    // This is only a cheap test before the split. An "und" inside a word passes it but is not
    // split, because the pattern wants blanks on both sides.
    if (sAnredeT.contains(QLatin1String("und")) || sAnredeT.contains(QLatin1Char('&')) ||
        sAnredeT.contains(QLatin1Char('/')))
        anreden = sAnredeT.split(kTrenner, Qt::SkipEmptyParts);
    else if (!sAnredeT.isEmpty())
        anreden << sAnredeT;
    if (!istLeer(sAnrede2)) anreden << T(sAnrede2);
    QStringList namen;
    for (const QString& n : {sName1, sName2})
        if (!istLeer(n)) {
            // the last word: T(n) ends in a character that is no blank
            const QString t = T(n);
            // For a single word lastIndexOf gives -1, so mid starts at 0 and takes the whole word.
            namen << t.mid(t.lastIndexOf(QLatin1Char(' ')) + 1);
        }
    // Fewer names than salutations are allowed, since a couple may share one. With more names than
    // salutations someone would be left out, so the general greeting is used.
    if (anreden.isEmpty() || namen.isEmpty() || namen.size() > anreden.size()) return kAlle;
    const QString titel[2] = {T(sTitel), T(sTitel2)};
    QStringList teile;
    for (int i = 0; i < anreden.size(); ++i) {
        // One unknown salutation discards the parts built so far and returns the general greeting.
        // "Familie" is accepted only when it stands alone.
        const QString a = anreden[i].toLower();
        QString s;
        if (a == QLatin1String("frau"))
            s = QStringLiteral("Sehr geehrte Frau");
        else if (a == QLatin1String("herr") || a == QLatin1String("herrn"))
            s = QStringLiteral("Sehr geehrter Herr");
        else if (a == QLatin1String("familie") && anreden.size() == 1)
            s = QStringLiteral("Sehr geehrte Familie");
        else
            return kAlle;
        // There are titles for two persons only, while the split may yield more parts; the check
        // on i keeps the index inside the array.
        if (i < 2 && !titel[i].isEmpty()) s += QLatin1Char(' ') + titel[i];
        // When the names run out the last one is repeated: two salutations and one name use index
        // 0 twice.
        s += QLatin1Char(' ') + namen[std::min<qsizetype>(i, namen.size() - 1)] + QLatin1Char(',');
        teile << (i == 0 ? s : lf(s));
    }
    return teile.join(QLatin1Char(' '));
}

// Fills address, names and greeting of the current NKMasterIBDataSet row from the current row of
// aIBQuery. The order matters: the recipient's own address is written first and copied to the
// fields ending in EIG, and only then may a postal address replace the main fields.
void mMakeAdresseNKMASTER(TDataSet& aIBQuery, const TAdressOptionen& o) {
    TDataSet& q = aIBQuery;
    TDataSet& r = Main_DM->NKMasterIBDataSet;
    // The two field caches go with one dataset each, felder with q and zeile with r, and must not
    // be swapped.
    TFeldCache& felder = bewohnerFelder;
    TFeldCache& zeile = masterFelder;
    // A column the query does not have reads as empty text, so queries with different columns can
    // share this code.
    auto f = [&q](const char* name) {
        TField* x = felder.Finden(q, name);
        return x ? x->AsString() : QString();
    };

    // 1–2: street and place; a vacant unit of the tenant query takes the house's.
    QString sStrasse = f("Str");
    QString sPlzOrt = Main_DM->mCheckLand(T(f("PLZOrt")), T(f("LAND")));
    bool bLeer = false;
    if (felder.Finden(q, "BEWSTATUS")) {
        if (felder.Finden(q, "KNR") && felder.Finden(q, "ONR") &&
            ganz(felder.Finden(q, "KNR")) == ganz(zeile.Finden(r, "KNR")) &&
            ganz(felder.Finden(q, "ONR")) == ganz(zeile.Finden(r, "ONR"))) {
            // The tenant query's row is the tenancy of the master row.
            bLeer = ganz(felder.Finden(q, "BEWSTATUS")) == 1;
        } else {
            // The query stands on another tenancy or lacks the keys to compare, so the status is
            // read with the house and account of the master row. If there is no such row the unit
            // does not count as vacant.
            TIBQuery t(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
            t.SetSQL(QStringLiteral("select BEWSTATUS from bewohner where onr=:onr and knr=:knr"));
            t.ParamByName(QStringLiteral("onr")).SetAsInteger(ganz(zeile.Finden(r, "ONR")));
            t.ParamByName(QStringLiteral("knr")).SetAsInteger(ganz(zeile.Finden(r, "KNR")));
            t.Open();
            bLeer = !t.Eof() && ganz(t, QStringLiteral("BEWSTATUS")) == 1;
            t.Close();
        }
        if (bLeer) {
            TIBQuery t(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
            t.SetSQL(QStringLiteral("select OSTRASSE, OPLZORT from objekte where onr=:onr"));
            t.ParamByName(QStringLiteral("onr")).SetAsInteger(ganz(zeile.Finden(r, "ONR")));
            t.Open();
            sStrasse = txt(t, QStringLiteral("OSTRASSE"));
            sPlzOrt = txt(t, QStringLiteral("OPLZORT"));
            t.Close();
        }
    }
    setText(zeile(r, "STRASSE"), sStrasse);
    setText(zeile(r, "PLZ_ORT"), sPlzOrt);

    const QString sAnrede = f("Anrede"), sAnrede2 = f("Anrede2"), sTitel = f("Titel"), sTitel2 = f("Titel2");
    const QString sVName = f("VName"), sName = f("Name"), sVName2 = f("VName2"), sName2 = f("Name2");
    const QString sBriefAn = f("BriefAn"), sBriefAn2 = f("BriefAn2"), sZusatz = f("Zusatz"),
                  sZusatz2 = f("Zusatz2");
    QString adr1, adr2, z1, z2, sBriefAnrede, t;

    if (!istLeer(sVName) && !istLeer(sName)) {
        // Two persons.
        if (!istFrau(sAnrede2) || sAnrede == kFirma) {
            adr1 = T(sAnrede + NL + T(names({sTitel, sVName})));
            adr2 = T(sAnrede2 + names({sTitel2, sName}));
            z2 = z(o, sZusatz2);
            // The second greeting follows a comma, hence the lower-case start: "Sehr geehrter Herr
            // Berg, sehr geehrter Herr Kern,".
            QString s = !istLeer(sBriefAn2) ? mAnredeMitTitel(sBriefAn2, sTitel2, sAnrede2) : sAnrede2;
            s = lf(s) + QLatin1Char(' ') + sName + QLatin1Char(',');
            // A company is greeted with BriefAn and the addition, a shared flat with BriefAn
            // alone; both drop the second greeting in s.
            if (sAnrede == kFirma)
                sBriefAnrede = T(sBriefAn + QLatin1Char(' ') + sZusatz) + QLatin1Char(',');
            else if (sBriefAn == kWG)
                sBriefAnrede = sBriefAn + QLatin1Char(',');
            else
                sBriefAnrede = mAnredeMitTitel(sBriefAn, sTitel, sAnrede) + QLatin1Char(' ') + sVName +
                               QStringLiteral(", ") + s;
        } else if (istFrau(sAnrede)) {
            // Two women: person 1 first.
            adr2 = T(sAnrede2 + names({sTitel2, sVName2, sName2}));
            z2 = z(o, sZusatz2);
            adr1 = T(sAnrede + NL + names({sTitel, sVName, sName}));
            z1 = z(o, sZusatz);
            QString s = !istLeer(sBriefAn2) ? T(mAnredeMitTitel(sBriefAn2, sTitel2, sAnrede2)) : sAnrede2;
            if (!s.isEmpty()) s = lf(s) + QLatin1Char(' ') + sName2 + QLatin1Char(',');
            sBriefAnrede = mAnredeMitTitel(sBriefAn, sTitel, sAnrede) + QLatin1Char(' ') + sName +
                           QStringLiteral(", ") + s;
        } else {
            // The woman (person 2) first.
            adr1 = T(sAnrede2 + names({sTitel2, sVName2, sName2}));
            z1 = z(o, sZusatz2);
            adr2 = T(sAnrede + names({sTitel, sVName, sName}));
            // The greeting follows the order of the address lines, so person 2 leads and person 1
            // is put in lower case behind: "Sehr geehrte Frau Berg, sehr geehrter Herr Berg,".
            QString s = !istLeer(sBriefAn) ? T(mAnredeMitTitel(sBriefAn, sTitel, sAnrede)) : sAnrede;
            if (!s.isEmpty()) s = lf(s) + QLatin1Char(' ') + sName + QLatin1Char(',');
            sBriefAnrede = mAnredeMitTitel(sBriefAn2, sTitel2, sAnrede2) + QLatin1Char(' ') + sName2 +
                           QStringLiteral(", ") + s;
        }
        // Cut before the additions are joined on, so these do not use up the 120 characters.
        adr1 = adr1.left(120);
        adr2 = adr2.left(120);
        // Without this case two empty salutations would store a bare " und ".
        if (sAnrede.isEmpty() && sAnrede2.isEmpty())
            zeile(r, "ANREDE").SetAsString(QString());
        else
            setText(zeile(r, "ANREDE"), sAnrede + QStringLiteral(" und ") + sAnrede2, 40);
        // An empty name is not written, so the field keeps what it held.
        if (!sVName.isEmpty()) setText(zeile(r, "NAME"), sVName, 40);
        if (!sName.isEmpty()) setText(zeile(r, "NAME_2"), sName, 40);
        if (!adr1.isEmpty()) t = R(adr1);
        if (!adr2.isEmpty()) t += QStringLiteral(" und ") + R(adr2);
        setText(zeile(r, "ADR"), adr1 + z1 + NL + adr2 + z2 + NL + sStrasse + NL + sPlzOrt, 450);
    } else {
        // Any value but "N" counts as a company, including the empty text of a missing column.
        if (f("Firma") != QStringLiteral("N")) {
            // Company.
            if (sBriefAn == kDamenHerren) {
                adr1 = kFirma;
                adr2 = f("FirmaName").left(120);
                sBriefAnrede = sBriefAn + QLatin1Char(',');
            } else {
                const QString sRAnrede = T(sAnrede + QLatin1Char(' ') + sTitel).left(40);
                setText(zeile(r, "ANREDE"), sRAnrede, 40);
                if (!sVName.isEmpty()) setText(zeile(r, "NAME"), sVName, 40);
                sBriefAnrede = sBriefAn + QLatin1Char(' ') + sVName + QLatin1Char(',');
                adr1 = f("FirmaName").left(120);
                adr2 = (sRAnrede + QLatin1Char(' ') + sVName).left(120);
            }
            z2 = z(o, sZusatz);
        } else {
            // Private person.
            adr1 = T(sAnrede + names({sTitel})).left(120);
            adr2 = T(sVName).left(120);
            z2 = z(o, sZusatz);
            setText(zeile(r, "ANREDE"), T(sAnrede + QLatin1Char(' ') + sTitel), 40);
            if (!sVName.isEmpty()) setText(zeile(r, "NAME"), sVName, 40);
            if (sBriefAn == kDamenHerren) {
                sBriefAnrede = mAnredeMitTitel(sBriefAn, sTitel, sAnrede);
                if (!sBriefAnrede.isEmpty() && !sBriefAnrede.endsWith(QLatin1Char(','))) sBriefAnrede += ',';
            } else if (sAnrede == kFirma) {
                sBriefAnrede = T(sBriefAn + QLatin1Char(' ') + sZusatz) + QLatin1Char(',');
            } else if (sBriefAn == kWG) {
                sBriefAnrede = sBriefAn + QLatin1Char(',');
            } else {
                sBriefAnrede =
                    mAnredeMitTitel(sBriefAn, sTitel, sAnrede) + QLatin1Char(' ') + sVName + QLatin1Char(',');
            }
        }
        // The added blank separates the two lines and also lets R match a bare "Herr": "Herr" and
        // "Max Berg" become "Herrn Max Berg".
        if (!adr1.isEmpty()) t = R(adr1 + QLatin1Char(' '));
        if (!adr2.isEmpty()) t += R(adr2);
        setText(zeile(r, "ADR"), adr1 + NL + adr2 + z2 + NL + sStrasse + NL + sPlzOrt, 450);
        // Done after t and ADR are complete, so "Leerstand" reaches only ADR_1 and ADR_1EIG,
        // together with the general greeting.
        if (bLeer) {
            adr1 = QStringLiteral("Leerstand");
            sBriefAnrede = QStringLiteral("Sehr geehrte Damen und Herren,");
        }
    }
    // The salutation entered in the resident's data comes first; without a letter salutation of its
    // own the greeting is built from the salutation and the names.
    const QString sAnredeBK = T(f("AnredeBK"));
    // A vacant unit skips both cases and keeps the greeting set above.
    if (!bLeer && !sAnredeBK.isEmpty())
        sBriefAnrede = sAnredeBK;
    else if (!bLeer && istLeer(sBriefAn) && istLeer(sBriefAn2))
        sBriefAnrede = sAnrede == kFirma ? QStringLiteral("Sehr geehrte Damen und Herren,")
                                         : mBriefAnredeAusAnrede(sAnrede, sAnrede2, sTitel, sTitel2, sVName,
                                                                 istLeer(sName) ? sVName2 : sName);
    sBriefAnrede = T(sBriefAnrede);
    setText(zeile(r, "ADR_1"), adr1, 120);
    setText(zeile(r, "ADR_2"), adr2, 120);
    setText(zeile(r, "BRIEF_ANREDE"), sBriefAnrede, 120);
    setText(zeile(r, "ZWEITESEITE"), t, 150);

    // 11: the recipient's own address beside a postal address.
    setText(zeile(r, "ADR_1EIG"), adr1, 120);
    setText(zeile(r, "ADR_2EIG"), adr2, 120);
    setText(zeile(r, "STRASSEEIG"), sStrasse);
    setText(zeile(r, "PLZ_ORTEIG"), sPlzOrt);

    // 12: postal address elsewhere.
    const int iPost = ganz(felder.Finden(q, "ADR_NR_POSTANSCHRIFT"));
    // Must stay behind the writes above, because the postal address replaces ADR, ADR_1, ADR_2,
    // STRASSE and PLZ_ORT. The EIG fields and the greeting keep the recipient's own data. A letter
    // other than K, B or E, or a number without a row, leaves the own address in place.
    if (iPost > 0) {
        const QString sArt = f("POSTANSCHRIFT_ART");
        if (sArt == QStringLiteral("K"))
            mMakeAdresseNKMASTER_AusKontakt(iPost, r, o);
        else if (sArt == QStringLiteral("B"))
            mMakeAdresseNKMASTER_AusBewList(iPost, r, o);
        else if (sArt == QStringLiteral("E"))
            mMakeAdresseNKMASTER_AusEigList(iPost, r, o);
    }

    // 13.
    setText(zeile(r, "BRIEF_ANREDE_BK"), f("AnredeBK"));
}

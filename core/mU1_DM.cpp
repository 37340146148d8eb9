/*
 * Looks up banks in the directory table onlbblz by bank code or BIC, builds German and Austrian
 * IBANs from bank code and account, and prepares the data sets for photos, contracts and
 * resolutions. The searches share one sort order, so the first row is the preferred one; where
 * several rows match, the user can choose through a registered dialog. For an IBAN the country
 * comes from the directory, and mIBANBilden then checks the lengths and computes the check digits.
 * The constructor already binds to Main_DM, which therefore has to exist first.
 */
#include "core/mU1_DM.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "core/uDialogAufrufe.h"
#include "core/uIBAN.h"

TU1_DM* U1_DM = nullptr;

namespace {

// Only ASCII 0 to 9 pass, so "280 200 50" becomes "28020050"; a text without digits comes back
// empty.
QString nurZiffern(const QString& s) {
    QString d;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
    return d;
}

QString ohneBlanks(const QString& s) {
    QString t = s;
    t.remove(QLatin1Char(' '));
    return t;
}

// A bank code as the directory keeps it (the integer's text); empty when the digits are no integer.
QString blzSchluessel(const QString& sZiffern) {
    bool ok = false;
    // Going through int drops leading zeros ("00012000" becomes "12000"); ten nines exceed int and
    // give an empty key.
    const int v = sZiffern.toInt(&ok);
    return ok ? QString::number(v) : QString();
}

// 3-3-2 with blanks.
QString blzGruppiert(const QString& s) {
    // "28020050" becomes "280 200 50". Both callers check for eight characters first, because a
    // shorter text would get the blanks too.
    return s.left(3) + QLatin1Char(' ') + s.mid(3, 3) + QLatin1Char(' ') + s.mid(6, 2);
}

// The text cut to what the column holds.
void setzeText(TField& f, const QString& s) {
    // A column size of 0 counts as no limit.
    const QString t = f.Size() > 0 ? s.left(f.Size()) : s;
    if (t.isEmpty())
        f.Clear();
    else
        f.SetAsString(t);
}

// The list keeps the query's order, so the index chosen in the dialog fits it. The query is left
// at its end.
QList<TBankWahlZeile> zeilen(TIBQuery& q) {
    QList<TBankWahlZeile> l;
    for (q.First(); !q.Eof(); q.Next())
        l << TBankWahlZeile{
            q.FieldByName(QStringLiteral("BLZ")).AsString(), q.FieldByName(QStringLiteral("BANK")).AsString(),
            q.FieldByName(QStringLiteral("BIC")).AsString(), q.FieldByName(QStringLiteral("PLZ")).AsString(),
            q.FieldByName(QStringLiteral("ORT")).AsString()};
    return l;
}

// Without a registered dialog the answer is -1, the same as no choice; callers check the range
// before they use the index.
int bankWahl(const QList<TBankWahlZeile>& l) {
    const auto& f = DialogAufrufe().BankAuswahl;
    return f ? f(l) : -1;
}

// The bank's main entry first, then branches with a BIC, then by place.
const char* const kReihenfolge =
    " order by case when MERKMAL = 1 then 0 else 1 end, case when coalesce(BIC, '') = '' then 1 else 0 end, "
    "PLZ, ORT";

} // namespace

TU1_DM::TU1_DM() {
    setupComponents();
}

void TU1_DM::setupComponents() {
    for (auto [q, name] : {std::pair<TIBQuery*, const char*>{&ListenIBQuery, "ListenIBQuery"},
                           {&HDBuchBewIBQuery, "HDBuchBewIBQuery"},
                           {&HDBuchEigIBQuery, "HDBuchEigIBQuery"},
                           {&EinzKausIBQuery, "EinzKausIBQuery"}})
        Main_DM->pBind(*q, name);
    struct TTabelle {
        TIBDataSet* ds;
        const char* name;
        const char* tabelle;
        const char* schluessel;
    };
    for (const TTabelle& t :
         {TTabelle{&FotosIBDataSet, "FotosIBDataSet", "FOTOS", "ID"},
          TTabelle{&SEVIBDataSet, "SEVIBDataSet", "SEVERTRAG", "ONR;SEVKNR"},
          TTabelle{&BeschlussIBDataSet, "BeschlussIBDataSet", "BESCHLUSS", "LFDNR"},
          TTabelle{&BeschlussDokumenteIBDataSet, "BeschlussDokumenteIBDataSet", "BESCHLUSS_ANH", "NR"},
          TTabelle{&BeschlussVermerkIBDataSet, "BeschlussVermerkIBDataSet", "BESCHLUSS_V", "NR"}}) {
        Main_DM->pBind(*t.ds, t.name);
        // The five tables are filtered by the same parameter, so a table added to this list needs
        // an ONR column.
        t.ds->SetSelectSQL(
            QStringLiteral("select * from %1 where ONR=:ONR").arg(QString::fromLatin1(t.tabelle)));
        TMain_DM::pKeyed(*t.ds, QString::fromLatin1(t.tabelle), QString::fromLatin1(t.schluessel));
    }
}

// A code that is not found, or a declined choice, returns an empty name and also empties sBIC;
// only a code without digits leaves sBIC alone.
QString TU1_DM::mGetBankName(const QString& aBLZ, QString& sBIC, bool bZeigeAuswahl) {
    const QString ziffern = nurZiffern(aBLZ);
    if (ziffern.isEmpty()) return {};
    // A code too long for a number is in no directory row.
    const QString blz = blzSchluessel(ziffern);
    QString name, bic;
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select * from onlbblz where BLZ=:IBLZ") + QLatin1String(kReihenfolge));
    q.ParamByName(QStringLiteral("IBLZ")).SetAsString(blz);
    q.Open();
    if (q.RecordCount() > 1 && bZeigeAuswahl) {
        const QList<TBankWahlZeile> l = zeilen(q);
        const int i = bankWahl(l);
        if (i >= 0 && i < l.size()) {
            bic = l[i].BIC;
            name = l[i].BANK;
        }
    } else if (!q.IsEmpty()) {
        q.First();
        // NBLZ names another bank code that replaces this one. It is followed once, not along a
        // chain, and not for a row the user picked.
        const QString nblz = q.FieldByName(QStringLiteral("NBLZ")).AsString().trimmed();
        if (!nblz.isEmpty() && nblz != QLatin1String("0")) {
            q.Close();
            q.ParamByName(QStringLiteral("IBLZ")).SetAsString(nblz);
            q.Open();
        }
        if (!q.IsEmpty()) {
            q.First();
            bic = q.FieldByName(QStringLiteral("BIC")).AsString();
            name = q.FieldByName(QStringLiteral("BANK")).AsString();
        }
    }
    q.Close();
    sBIC = bic;
    return name;
}

bool TU1_DM::mGetFillBankName(TField& aBLZ, TField& aBank, TField& aBIC, bool bAusBLZ) {
    // The upper-cased BIC is also the search key of the second branch.
    if (!aBIC.AsString().trimmed().isEmpty()) setzeText(aBIC, aBIC.AsString().toUpper());
    QString name;
    if (bAusBLZ) {
        QString bic;
        name = mGetBankName(aBLZ.AsString(), bic, true);
        if (!bic.isEmpty()) setzeText(aBIC, bic.toUpper());
    } else {
        QString blz;
        TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
        q.SetSQL(QStringLiteral("select * from onlbblz where BIC=:BIC") + QLatin1String(kReihenfolge));
        q.ParamByName(QStringLiteral("BIC")).SetAsString(aBIC.AsString());
        q.Open();
        if (q.RecordCount() > 1) {
            const QList<TBankWahlZeile> l = zeilen(q);
            const int i = bankWahl(l);
            if (i >= 0 && i < l.size()) {
                blz = l[i].BLZ.size() == 8 ? blzGruppiert(l[i].BLZ) : l[i].BLZ;
                name = l[i].BANK;
            }
        } else if (!q.IsEmpty()) {
            q.First();
            blz = q.FieldByName(QStringLiteral("BLZ")).AsString();
            name = q.FieldByName(QStringLiteral("BANK")).AsString();
        }
        q.Close();
        // A bank code already entered is kept; only an empty field is filled.
        if (aBLZ.AsString().isEmpty()) {
            // A code picked in the dialog is already grouped and has ten characters, so it is not
            // grouped twice.
            if (blz.size() == 8 && iLand == TLand::Deutschland) blz = blzGruppiert(blz);
            setzeText(aBLZ, blz);
        }
    }
    // A search without a result neither asks nor changes a name that is already there.
    const QString bisher = aBank.AsString();
    if (bisher.isEmpty()) {
        setzeText(aBank, name);
    } else if (bisher != name && !name.isEmpty()) {
        if (Vars->MyMessageDlg(QStringLiteral("Neue Bezeichnung \"") + name +
                                   QStringLiteral("\" aus BLZ-Datenbank übernehmen?"),
                               TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                               0) == mrYes)
            setzeText(aBank, name);
    }
    return true;
}

int TU1_DM::mLand(const QString& sBIC, const QString& sBLZ) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    int land = 0;
    auto erste = [&q, &land] {
        q.Open();
        if (!q.IsEmpty()) {
            q.First();
            // An empty or non-numeric LAND gives 0, the same as no row, so the search goes on with
            // the bank code.
            land = q.FieldByName(QStringLiteral("LAND")).AsString().trimmed().toInt();
        }
        q.Close();
    };
    if (!sBIC.isEmpty()) {
        q.Close();
        q.SetSQL(QStringLiteral("select LAND from onlbblz where BIC=:BIC") + QLatin1String(kReihenfolge));
        q.ParamByName(QStringLiteral("BIC")).SetAsString(sBIC);
        erste();
    }
    if (land == 0 && !sBLZ.isEmpty()) {
        // A bank code with other characters than digits is in no directory row.
        const QString blz = nurZiffern(sBLZ) == sBLZ ? blzSchluessel(sBLZ) : QString();
        if (blz.isEmpty()) return 0;
        q.Close();
        q.SetSQL(QStringLiteral("select LAND from onlbblz where BLZ=:BLZ") + QLatin1String(kReihenfolge));
        q.ParamByName(QStringLiteral("BLZ")).SetAsString(blz);
        erste();
    }
    return land;
}

// Account 1234567 with bank code 280 200 50 becomes 0001234567 and 28020050. The check digits are
// computed with 00 in their place and then inserted.
QString TU1_DM::mIBANBilden(int iLandBank, QString sBLZ, const QString& sKto, bool bBLZErsetzen) {
    QString land, konto = nurZiffern(sKto), bank;
    if (iLandBank == 1) {
        // A bank code merged into another one.
        if (bBLZErsetzen && sBLZ == QLatin1String("28021705")) sBLZ = QStringLiteral("28020050");
        land = QStringLiteral("DE");
        konto = konto.rightJustified(10, QLatin1Char('0'));
        bank = nurZiffern(sBLZ);
        // rightJustified pads but does not cut, so an account of more than ten digits breaks the
        // sum 4 + 8 + 10 = 22 and is refused.
        if (bank.size() != 8 || (QStringLiteral("DE00") + bank + konto).size() != 22) return {};
    } else if (iLandBank == 2) {
        land = QStringLiteral("AT");
        konto = konto.rightJustified(11, QLatin1Char('0'));
        bank = nurZiffern(sBLZ);
        // Austria: 4 + 5 + 11 = 20 characters.
        if (bank.size() != 5 || (QStringLiteral("AT00") + bank + konto).size() != 20) return {};
    } else {
        return {};
    }
    const int r = mIBANRest(land + QStringLiteral("00") + bank + konto);
    // A remainder of 90 gives 8, written as "08"; the check digits need two places.
    const QString pruef = QString::number(98 - r).rightJustified(2, QLatin1Char('0'));
    return mFormatIBAN_mit_Blanks(land + pruef + bank + konto);
}

bool TU1_DM::mGetFillIBAN(TField& aBLZ, TField& aBIC, TField& aKto, TField& aIBAN) {
    const QString blz = ohneBlanks(aBLZ.AsString());
    if (aKto.AsString().isEmpty()) return false;
    // Unlike the variant on texts, this one lets mIBANBilden replace the merged bank code. The
    // bank code field itself keeps its value.
    const QString iban = mIBANBilden(mLand(aBIC.AsString(), blz), blz, aKto.AsString(), true);
    if (iban.isEmpty()) return false;
    setzeText(aIBAN, iban);
    return true;
}

bool TU1_DM::mGetFillIBANString(QString& aBLZ, QString& aBic, QString& aKto, QString& aIBAN) {
    aBLZ = ohneBlanks(aBLZ);
    if (aKto.isEmpty()) return false;
    const QString iban = mIBANBilden(mLand(aBic, aBLZ), aBLZ, aKto, false);
    if (iban.isEmpty()) return false;
    aIBAN = iban;
    return true;
}

int TU1_DM::mCalculateIBANPruefsumme(const QString& sIBAN) {
    return mIBANPruefen(sIBAN).iPruefwert;
}

QString TU1_DM::mFormatIBAN_mit_Blanks(const QString& sIBAN) {
    return mIBANGruppiert(sIBAN);
}

QString TU1_DM::mIBANFehler(const QString& sIBAN) {
    return mIBANPruefen(sIBAN).sFehler;
}

// The statement dialog's pre-check: gaps and overlaps of the tenancies of a flat, keys and shares,
// flats without a current tenant.

#include "core/DateProc.h"
#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"
#include "output/mAbrechnung.h"

#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdlib>
#include <vector>

namespace {

// The dates are held as text because the date helpers used below take and return strings; lauf
// parses them back into QDate where it has to compare.
struct TMietzeit {
    QString sVon, sBis, sKonto; // dates as dd.mm.yyyy, account text
};

QString text(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Pads with leading zeros to three digits, so 7 becomes "007"; a longer number keeps all its
// digits.
QString dreistellig(int i) {
    return QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
}

// A gap between the period start and the first tenancy, or between the last tenancy and the end.
QString anfangsLuecke(const QString& sAbrVon, const TMietzeit& t, bool bDreistellig) {
    // Days from the period start to the tenancy start: a period from 01.01. and a tenancy from
    // 11.01. give 10 days, shown as 01.01. - 10.01.
    const int iTage = DateStrDiff(t.sVon, sAbrVon);
    return sAbrVon + QStringLiteral(" - ") + DateStrAddDays(t.sVon, -1) + QStringLiteral(" Lücke: ") +
           (bDreistellig ? dreistellig(iTage) : QString::number(iTage)) + QStringLiteral(" Tag(e). ") +
           t.sVon + QStringLiteral(" - ") + t.sBis + QLatin1Char(' ') + t.sKonto;
}

// Counterpart of anfangsLuecke for the end, with the day count always padded: a tenancy until
// 30.11. in a period until 31.12. gives 01.12. - 31.12. and "031".
QString endLuecke(const QString& sAbrBis, const TMietzeit& t) {
    return DateStrAddDays(t.sBis, 1) + QStringLiteral(" - ") + sAbrBis + QStringLiteral(" Lücke: ") +
           dreistellig(DateStrDiff(sAbrBis, t.sBis)) + QStringLiteral(" Tag(e). ") + t.sVon +
           QStringLiteral(" - ") + t.sBis + QLatin1Char(' ') + t.sKonto;
}

// The lines of the tenancies of one flat, in the order of their start.
QStringList lauf(const std::vector<TMietzeit>& m, const QString& sAbrVon, const QString& sAbrBis) {
    QStringList z;
    if (m.empty()) return z;
    const QDate dtVon = QDate::fromString(sAbrVon, QStringLiteral("dd.MM.yyyy"));
    const QDate dtBis = QDate::fromString(sAbrBis, QStringLiteral("dd.MM.yyyy"));
    auto d = [](const QString& s) { return QDate::fromString(s, QStringLiteral("dd.MM.yyyy")); };
    // A tenancy that starts on or before the period start leaves no gap here. The day count is
    // padded only if the flat has more than one tenancy.
    if (d(m.front().sVon) > dtVon) z << anfangsLuecke(sAbrVon, m.front(), m.size() > 1);
    for (size_t k = 1; k < m.size(); ++k) {
        const TMietzeit& a = m[k - 1];
        const TMietzeit& b = m[k];
        // Minus one because adjoining tenancies lie one day apart. After an end on 31.03., a start
        // on 01.04. gives 0, on 11.04. gives 10 missing days, and on 30.03. gives -2, two days
        // covered twice.
        const int iDiff = DateStrDiff(b.sVon, a.sBis) - 1;
        if (iDiff == 0) continue;
        const QString sBereich =
            DateStrAddDays(a.sBis, 1) + QStringLiteral(" - ") + DateStrAddDays(b.sVon, -1);
        const QString sTage = QString::number(std::abs(iDiff)) + QStringLiteral(" Tag(e). ");
        // Each gap or overlap yields two lines, one for each neighbouring account, and so adds two
        // to the total that SetupTabSheetProbleme shows on the tab.
        z << sBereich + (iDiff < 0 ? QStringLiteral(" Doppelt: ") : QStringLiteral(" Lücke:   ")) + sTage +
                 a.sVon + QStringLiteral(" - ") + a.sBis + QLatin1Char(' ') + a.sKonto;
        z << sBereich + (iDiff < 0 ? QStringLiteral(" Doppelt: ") : QStringLiteral(" Lücke: ")) + sTage +
                 b.sVon + QStringLiteral(" - ") + b.sBis + QLatin1Char(' ') + b.sKonto;
    }
    if (dtBis > d(m.back().sBis)) z << endLuecke(sAbrBis, m.back());
    return z;
}

} // namespace

// Collects the rows of one flat and passes them to lauf when ENR changes. This relies on the query
// order: ENR keeps a flat's rows together, IHRABRVON puts neighbouring tenancies side by side.
// dtAbrVon and dtAbrBis must be set before, and SetupTabSheetProbleme must run afterwards because
// it counts the lines added here.
void TAbrAuswDlg::mZeitraumLueckenPruefen() {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(QStringLiteral("select ONR, ENR, KNR, KNRSTR, KBEZ, KBEW, IHRABRVON, IHRABRBIS from KONTEN\n"
                            "where ONR = :IONR and KABRECHNEN = 1 and KBEW = 'J'\n"
                            "order by ONR, ENR, IHRABRVON"));
    q.ParamByName(QStringLiteral("IONR")).SetAsInteger(Vars->iAktObj);
    q.Open();
    const QString sAbrVon = text(dtAbrVon), sAbrBis = text(dtAbrBis);
    std::vector<TMietzeit> wohnung;
    QDate dtLetzteVon, dtLetzteBis; // of the flat's last tenancy in the list
    int iENR = 0;
    bool bErste = true;
    // Finishes the collected flat; with nothing collected it does nothing, which covers the first
    // row and an empty result. dtWarVon and dtWarBis are overwritten for each flat, so in the end
    // they hold the last tenancy of the last flat, or stay unchanged without rows.
    auto abschliessen = [&] {
        if (wohnung.empty()) return;
        ListBoxProbleme->addItems(lauf(wohnung, sAbrVon, sAbrBis));
        dtWarVon = dtLetzteVon;
        dtWarBis = dtLetzteBis;
        wohnung.clear();
    };
    for (; !q.Eof(); q.Next()) {
        const int e = q.FieldByName(QStringLiteral("ENR")).AsInteger();
        if (bErste || e != iENR) abschliessen();
        bErste = false;
        iENR = e;
        // A flat has at most 100 accounts.
        if (wohnung.size() >= 100) continue;
        // Must come after the change of flat is handled above, since abschliessen still reads the
        // previous flat's dates from these variables.
        dtLetzteVon = q.FieldByName(QStringLiteral("IHRABRVON")).AsDate();
        dtLetzteBis = q.FieldByName(QStringLiteral("IHRABRBIS")).AsDate();
        wohnung.push_back({text(dtLetzteVon), text(dtLetzteBis),
                           q.FieldByName(QStringLiteral("KNRSTR")).AsString() + QLatin1Char(' ') +
                               q.FieldByName(QStringLiteral("KBEZ")).AsString()});
    }
    // The last flat has no following row that would trigger its output.
    abschliessen();
    q.Close();
}

// Lists the flats whose BKNR matches no BEWOHNER row of the same house; a null BKNR matches
// nothing, so such a flat is listed too.
void TAbrAuswDlg::mWohnungenOhneMieterEintragen(QListWidget* pListBox) {
    TIBQuery q(&Main_DM->IBDatabase1, &Main_DM->IBTransaction1);
    q.SetSQL(
        QStringLiteral("select w.ENR, w.EBEZ from WOHNUNG w where w.ONR = :ONR and not exists "
                       "(select 1 from BEWOHNER b where b.ONR = w.ONR and b.KNR = w.BKNR) order by w.ENR"));
    q.ParamByName(QStringLiteral("ONR")).SetAsInteger(Vars->iAktObj);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        QString sName = q.FieldByName(QStringLiteral("EBEZ")).AsString();
        // Blanks and control characters at both ends.
        while (!sName.isEmpty() && sName.front() <= QLatin1Char(' '))
            sName.remove(0, 1);
        while (!sName.isEmpty() && sName.back() <= QLatin1Char(' '))
            sName.chop(1);
        // Tested after the trimming, so a name made up only of blanks also falls back to the flat
        // number.
        if (sName.isEmpty()) sName = q.FieldByName(QStringLiteral("ENR")).AsString();
        pListBox->addItem(
            QStringLiteral("Wohnung ") + sName +
            QStringLiteral(": kein aktueller Mieter vorhanden – bitte prüfen Sie die Mieterdaten "
                           "dieser Wohnung."));
    }
    q.Close();
}

// Clears and refills only the middle list; the other two must already be filled, as their lines
// count towards the total. Without hints the method returns early and leaves the current tab and
// the panels as they are.
void TAbrAuswDlg::SetupTabSheetProbleme() {
    ListBoxKontenOhneUmlageschluessel->clear();
    Vars->CheckUmlageschluessel(ListBoxKontenOhneUmlageschluessel);
    if (iObjektArt == TObjektArt::Mietshaus || iObjektArt == TObjektArt::Sondereigentum)
        mWohnungenOhneMieterEintragen(ListBoxKontenOhneUmlageschluessel);

    // Both arrays share one index, which is also the panel's position in the tab's layout; keep
    // the three orders alike.
    QListWidget* listen[3] = {ListBoxProbleme, ListBoxKontenOhneUmlageschluessel, ListBoxKeinePersonenzahl};
    QWidget* panels[3] = {PanelLuecken, PanelKonten, PanelPersonen};
    int n = 0;
    for (QListWidget* l : listen)
        n += l->count();
    const int iTab = cxPageControl1->indexOf(cxTabSheetProbleme);
    if (n == 0) {
        cxPageControl1->setTabText(iTab, QStringLiteral("Hinweise"));
        return;
    }
    cxPageControl1->setTabText(iTab, QString::number(n) + QStringLiteral(" Hinweis") +
                                         (n >= 2 ? QStringLiteral("e") : QString()) + QLatin1Char(' '));
    // Ends as the index of the last list with entries: counts of 2, 1 and 0 give 1, so the middle
    // panel gets the stretch and the third is hidden.
    int iLetzter = -1;
    for (int i = 0; i < 3; ++i) {
        if (listen[i]->count() > 0) {
            listen[i]->setCurrentRow(0);
            iLetzter = i;
        }
        panels[i]->setVisible(listen[i]->count() > 0);
    }
    // The lowest visible panel takes the remaining height.
    auto* l = static_cast<QVBoxLayout*>(cxTabSheetProbleme->layout());
    // The other panels are set back to 0 so that a stretch from an earlier call does not remain.
    for (int i = 0; i < 3; ++i)
        l->setStretch(i, i == iLetzter ? 1 : 0);
    cxPageControl1->setCurrentWidget(cxTabSheetProbleme);
    Panel2->show();
}

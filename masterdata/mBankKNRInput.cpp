/*
 * Asks for the booking account number of a bank or cash box and hands it back in iKNR. The caller
 * sets bKasse first; FormShow derives the allowed range from it and offers the free round numbers
 * of that range. OKBtnClick checks the typed or chosen number against the range and the numbers in
 * use, and closes with mrOk once both checks pass.
 */
#include "masterdata/mBankKNRInput.h"

#include "core/mGlobvars.h"
#include "core/mMain_Datamod.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TBankKNRInputDlg* BankKNRInputDlg = nullptr;

TBankKNRInputDlg::TBankKNRInputDlg(QWidget* parent) : TStammDlg(parent) {
    setObjectName(QStringLiteral("BankKNRInputDlg"));
    setWindowTitle(QStringLiteral("Eingeben"));
    OKBtn = mBarKnopf("OKBtn", QStringLiteral("&Speichern"), QKeySequence(QStringLiteral("Ctrl+S")),
                      [this] { OKBtnClick(); });
    CancelBtn = mBarKnopf("CancelBtn", QStringLiteral("&Abbruch"), {}, [this] { CancelBtnClick(); });
    auto* f = new QFormLayout;
    ComboBoxKNR = new QComboBox(this);
    ComboBoxKNR->setObjectName(QStringLiteral("ComboBoxKNR"));
    ComboBoxKNR->setEditable(true);
    ComboBoxKNR->installEventFilter(this);
    ComboBoxKNR->lineEdit()->installEventFilter(this);
    f->addRow(QStringLiteral("Buchungskonto in der Buchhaltung:"), ComboBoxKNR);
    Inhalt->addLayout(f);
    Inhalt->addWidget(new QLabel(QStringLiteral("Hinweis:  1100  bis 1399  für Banken"), this));
    Inhalt->addWidget(new QLabel(QStringLiteral("1000  bis 1099  für Kassen"), this));
    auto* g = new QGroupBox(QStringLiteral("Konto für Zahlungen von:"), this);
    auto* gl = new QVBoxLayout(g);
    RadioEigentuemer = new QRadioButton(QStringLiteral("Eigentümern"), g);
    RadioBewohner = new QRadioButton(QStringLiteral("Bewohnern"), g);
    RadioEigentuemer->setChecked(true);
    gl->addWidget(RadioEigentuemer);
    gl->addWidget(RadioBewohner);
    Inhalt->addWidget(g);
}

// Walks the shared HausBankIBQuery and puts its record pointer back afterwards, because other code
// works on the same query. A closed query gives an empty list, so no number then counts as taken.
QList<int> TBankKNRInputDlg::mVergebeneNummern() {
    QList<int> l;
    TIBQuery& q = Main_DM->HausBankIBQuery;
    if (!q.Active()) return l;
    const int keep = q.RecNo();
    for (q.First(); !q.Eof(); q.Next())
        l << q.FieldByName(QStringLiteral("KNR")).AsInteger();
    if (!q.IsEmpty()) q.SetRecNo(keep);
    return l;
}

void TBankKNRInputDlg::FormShow() {
    iUG = bKasse ? 1000 : 1100;
    iOG = bKasse ? 1099 : 1399;
    const QList<int> vergeben = mVergebeneNummern();
    ComboBoxKNR->clear();
    // Banks are offered 1200 to 1290 in steps of ten although 1100 to 1399 may be typed; cash
    // boxes are offered 1000 to 1090. With 1200 and 1210 in use the list starts at 1220.
    const int von = bKasse ? 1000 : 1200;
    for (int n = von; n <= von + 90; n += 10)
        if (!vergeben.contains(n)) ComboBoxKNR->addItem(QString::number(n));
    if (ComboBoxKNR->count() > 0) ComboBoxKNR->setCurrentIndex(0);
    ComboBoxKNR->setFocus();
}

void TBankKNRInputDlg::OKBtnClick() {
    bool ok = false;
    const int n = ComboBoxKNR->currentText().trimmed().toInt(&ok);
    if (!ok) {
        mHinweis(QStringLiteral("Bitte einen numerischen Wert eingeben."), ComboBoxKNR);
        return;
    }
    if (n < iUG || n > iOG) {
        mHinweis(
            QStringLiteral("Bitte eine Kontonummer grösser %1 und kleiner %2 eingeben.").arg(iUG).arg(iOG),
            ComboBoxKNR);
        return;
    }
    // The box is editable, so a number left out of the list can still be typed; the numbers in use
    // are therefore read again here.
    if (mVergebeneNummern().contains(n)) {
        mHinweis(QStringLiteral(
                     "Die eingegebene Kontonummer ist bereits für eine andere Bank/Kasse vergeben. Bitte "
                     "eine andere Kontonummer eingeben."),
                 ComboBoxKNR);
        return;
    }
    iKNR = n;
    mSchliessen(mrOk);
}

bool TBankKNRInputDlg::eventFilter(QObject* o, QEvent* e) {
    if ((o == ComboBoxKNR || o == ComboBoxKNR->lineEdit()) && e->type() == QEvent::KeyPress &&
        TVars::mNextTab(o, static_cast<QKeyEvent*>(e), this))
        return true;
    return TStammDlg::eventFilter(o, e);
}

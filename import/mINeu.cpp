/*
 * Shows a modal choice with three buttons, each beside its explanation, and opens the matching
 * part of the import. The constructor builds the rows through wahl and connects the clicks. Both
 * import paths hide this dialog, run their own window and then accept, whatever came of that
 * window, while cancelling rejects. A caller can therefore tell cancelling from importing, but not
 * which of the two imports ran.
 */
#include "import/mINeu.h"

#include "import/mImport.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Returns only the button, because the constructor connects it later. The parent owns both
// widgets, so nothing is deleted here.
QPushButton* wahl(QGridLayout* lay, int zeile, QWidget* parent, const char* name, const QString& caption,
                  const QString& erklaerung) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(230);
    auto* l = new QLabel(QStringLiteral("„%1“\n").arg(caption) + erklaerung, parent);
    l->setWordWrap(true);
    lay->addWidget(b, zeile, 0, Qt::AlignTop);
    lay->addWidget(l, zeile, 1);
    return b;
}

} // namespace

TINeuDlg::TINeuDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("INeuDlg"));
    setWindowTitle(QStringLiteral("Import"));
    auto* lay = new QGridLayout(this);
    const QString neu = QStringLiteral("Import neu starten"),
                  weiter = QStringLiteral("Bestehenden Import fortführen"),
                  abbruch = QStringLiteral("Abbruch");
    NeuStartBtn =
        wahl(lay, 0, this, "NeuStartBtn", neu,
             QStringLiteral("Importieren Sie die Daten aus Ihrer alten Tarvion. Muster-Objekte oder "
                            "bereits importierte Objekte werden hierbei überschrieben."));
    MitIAssistBtn =
        wahl(lay, 1, this, "MitIAssistBtn", weiter,
             QStringLiteral("Wenn Sie bereits mit dem Import begonnen haben, können Sie diesen über "
                            "„%1“ fortführen.")
                 .arg(weiter));
    AbbruchBtn = wahl(lay, 2, this, "AbbruchBtn", abbruch,
                      QStringLiteral("Brechen Sie über „%1“ den Import-Vorgang ab.").arg(abbruch));
    resize(620, 260);
    connect(NeuStartBtn, &QPushButton::clicked, this, [this] { NeuStartBtnClick(); });
    connect(MitIAssistBtn, &QPushButton::clicked, this, [this] { MitIAssistBtnClick(); });
    connect(AbbruchBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TINeuDlg::NeuStartBtnClick() {
    hide();
    {
        // The parent is this dialog's own parent, since this dialog is hidden by now. The block
        // destroys the import dialog before accept closes this one.
        TDBImportDlg dlg(2, parentWidget());
        dlg.exec();
    }
    accept();
}

void TINeuDlg::MitIAssistBtnClick() {
    hide();
    ImpAssistentZeigen(1, parentWidget());
    accept();
}

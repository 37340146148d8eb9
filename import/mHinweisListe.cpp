/*
 * Shows the import's two lists as modal dialogs and saves them on request, the hints as an Excel
 * workbook and the failures as plain text. ImpListenDialogeAnmelden hooks both into the import
 * run, which opens them through its callbacks and, for the hints, gets back whether to go on. Each
 * dialog copies its data into a widget when it is filled, and saving reads from that widget, not
 * from the run. The save routines report their own errors, so the button handlers ignore their
 * results.
 */
#include "import/mHinweisListe.h"

#include "import/mImpAllg_Datamod.h"
#include "import/mImpEx_datamod.h"
#include "import/uImpVars.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Benannt.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>
#include <xlsxwriter.h>

namespace {} // namespace

// Fills the grid once from h and keeps no reference to it, so the data set is needed only during
// construction. Its cursor stands at the end afterwards.
THinweisListeDlg::THinweisListeDlg(TDataSet& h, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HinweisListeDlg"));
    setWindowTitle(QStringLiteral("Hinweisliste"));
    auto* lay = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral(
            "In folgenden Objekten oder Wohnungen gibt es Probleme beim Datenimport. In der Spalte "
            "„Hinweis“ finden Sie die Information, womit dies zusammen hängt. Bitte öffnen Sie hier "
            "bisher genutztes Tarvion-Programm und ändern die Daten entsprechend ab. Schließen Sie nach "
            "Änderung der genannten Hinweis die alte Version wieder und starten den Datenimport "
            "erneut."),
        this);
    text->setWordWrap(true);
    lay->addWidget(text);
    auto* leiste = new QHBoxLayout;
    auto* ok = Benannt<QPushButton>(this, "OKBtn", QStringLiteral("&Weiter"));
    auto* speichern = Benannt<QPushButton>(this, "SpeichernBtn", QStringLiteral("Liste speichern"));
    auto* abbruch = Benannt<QPushButton>(this, "CancelBtn", QStringLiteral("&Abbruch"));
    // Has to follow the caption: QAbstractButton::setText derives a shortcut from the "&" (here
    // Alt+A) and would overwrite this one. As it stands, Ctrl+A replaces Alt+A.
    abbruch->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    leiste->addWidget(ok);
    leiste->addWidget(speichern);
    leiste->addWidget(abbruch);
    leiste->addStretch();
    lay->addLayout(leiste);
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("cxGrid1"));
    Grid->setColumnCount(3);
    Grid->setHorizontalHeaderLabels(
        {QStringLiteral("Art"), QStringLiteral("Bezeichnung"), QStringLiteral("Hinweis")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->verticalHeader()->hide();
    for (h.First(); !h.Eof(); h.Next()) {
        const int r = Grid->rowCount();
        Grid->insertRow(r);
        int c = 0;
        // The order of the fields must match the headings set above. Each cell gets an item, even
        // for an empty text, which SpeichernIn relies on when it reads the cells without a null
        // check.
        for (const char* f : {"Art", "Bez", "IHinweis"})
            Grid->setItem(r, c++, new QTableWidgetItem(h.FieldByName(QString::fromLatin1(f)).AsString()));
    }
    lay->addWidget(Grid, 1);
    resize(900, 500);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(abbruch, &QPushButton::clicked, this, &QDialog::reject);
    connect(speichern, &QPushButton::clicked, this, [this] { SpeichernBtnClick(); });
}

QString THinweisListeDlg::SpeichernIn(const QString& sOrdner, const QDateTime& zeit) {
    QString ordner = sOrdner;
    if (!ordner.endsWith('/')) ordner += '/';
    const QString datei =
        ordner + QStringLiteral("Hinweisliste_") + zeit.toString(QStringLiteral("dd.MM.yyyy")) + '_' +
        zeit.toString(QStringLiteral("hh:mm:ss.zzz")).replace(':', '.') + QStringLiteral(".xlsx");
    const QByteArray pfad = QFile::encodeName(datei);
    lxw_workbook* wb = workbook_new(pfad.constData());
    lxw_error fehler = wb ? LXW_NO_ERROR : LXW_ERROR_CREATING_XLSX_FILE;
    // Without a workbook there is nothing to fill or close; the error code set above then leads
    // straight to the message.
    if (wb) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Hinweisliste");
        for (int c = 0; c < Grid->columnCount(); ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c),
                                   Grid->horizontalHeaderItem(c)->text().toUtf8().constData(), nullptr);
        // Row 0 of the sheet holds the headings, so grid row r lands in sheet row r + 1.
        for (int r = 0; r < Grid->rowCount(); ++r)
            for (int c = 0; c < Grid->columnCount(); ++c)
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c),
                                       Grid->item(r, c)->text().toUtf8().constData(), nullptr);
        // libxlsxwriter puts the file together only here, so a folder without write permission or
        // a full disk shows up in this result and not in the calls above. The call also frees wb,
        // which must not be used afterwards, even on an error.
        fehler = workbook_close(wb);
    }
    if (fehler != LXW_NO_ERROR) {
        ImpVars->impMyMessageDlg(
            QStringLiteral("Die Hinweisliste konnte nicht als „%1“ gespeichert werden: %2")
                .arg(datei, QString::fromUtf8(lxw_strerror(fehler))),
            TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return {};
    }
    return datei;
}

// Does nothing when the folder choice is not confirmed. The time is taken at the click, so each
// saving gets a name of its own.
void THinweisListeDlg::SpeichernBtnClick() {
    QString ordner;
    if (TImpVars::impBrowseForFolder({}, ImpPfade::IniPfad, ordner, true, 3, this))
        SpeichernIn(ordner, QDateTime::currentDateTime());
}

// The text field is left editable, so what the user changes or adds in it is saved too.
TFehlerListeDlg::TFehlerListeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FehlerListeDlg"));
    setWindowTitle(QStringLiteral("Fehler Liste"));
    auto* lay = new QVBoxLayout(this);
    FehlerListeMemo = new QPlainTextEdit(this);
    FehlerListeMemo->setObjectName(QStringLiteral("FehlerListeMemo"));
    lay->addWidget(FehlerListeMemo, 1);
    auto* b = Benannt<QPushButton>(this, "cxButton1", QStringLiteral("Speichern"));
    lay->addWidget(b, 0, Qt::AlignRight);
    resize(700, 400);
    connect(b, &QPushButton::clicked, this, [this] { cxButton1Click(); });
}

void TFehlerListeDlg::mFillList(const QStringList& ObjList, const QStringList& WhgList) {
    QStringList z;
    if (!ObjList.isEmpty()) z << QStringLiteral("Objekte:") << ObjList;
    if (!WhgList.isEmpty()) {
        // The empty line only separates two blocks: with units alone the text starts at
        // "Wohnungen:", and with both lists empty it is empty.
        if (!z.isEmpty()) z << QString();
        z << QStringLiteral("Wohnungen:") << WhgList;
    }
    FehlerListeMemo->setPlainText(z.join('\n'));
}

bool TFehlerListeDlg::SpeichernNach(const QString& sDatei) {
    QFile f(sDatei);
    // Truncate empties an existing file at once, so its old content is gone even if writing fails
    // afterwards.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        const QByteArray t = FehlerListeMemo->toPlainText().toUtf8() + '\n';
        // QFile buffers what is written, so a full disk may show only at flush; success needs both
        // the full byte count and the flush.
        if (f.write(t) == t.size() && f.flush()) return true;
    }
    ImpVars->impMyMessageDlg(QStringLiteral("Die Fehlerliste konnte nicht als „%1“ gespeichert werden: %2")
                                 .arg(sDatei, f.errorString()),
                             TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

void TFehlerListeDlg::cxButton1Click() {
    const QString datei = QFileDialog::getSaveFileName(this, QStringLiteral("Fehlerliste speichern"),
                                                       ImpPfade::IniPfad + QStringLiteral("Fehlerliste.txt"),
                                                       QStringLiteral("Textdatei (*.txt)"));
    // An empty name means the file dialog was cancelled.
    if (!datei.isEmpty()) SpeichernNach(datei);
}

// Must be called before the run that is to show the lists. The callbacks keep the bare parent
// pointer, so parent has to live as long as ex may call them.
void ImpListenDialogeAnmelden(TImpEx_DM& ex, QWidget* parent) {
    // The reference to ex is sound because the callback is stored in ex itself. Only "Weiter"
    // returns true; "Abbruch", Esc and closing the window all return false.
    ex.OnHinweise = [&ex, parent] {
        THinweisListeDlg dlg(ex.dxMemDataHinweise, parent);
        return dlg.exec() == QDialog::Accepted;
    };
    ex.OnFehlerListe = [parent](const QStringList& o, const QStringList& w) {
        TFehlerListeDlg dlg(parent);
        dlg.mFillList(o, w);
        dlg.exec();
    };
}

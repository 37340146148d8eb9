#pragma once
// "Stammdaten Vermieter": the landlord row at the cursor of Main_DM->VerwalterIBDataSet.

#include "masterdata/uStammDlg.h"
#include "platform/ui/DBBinder.h"

#include <QMap>

class QLineEdit;
class QTabWidget;
class QToolButton;

class TVerwDatenDlg : public TStammDlg {
    Q_OBJECT
public:
    explicit TVerwDatenDlg(QWidget* parent = nullptr);

    QToolButton* OKBtn = nullptr;
    QToolButton* BtnCancel = nullptr;
    QToolButton* BtnHelp = nullptr;
    QTabWidget* PageControl1 = nullptr;
    // The edits by column (VERWNAME, VERWSTR, ...), objectName "DBEdit" + column.
    QMap<QString, QLineEdit*> Edits;
    TDBBinder Binder;

    // Writes the fixed mail settings, posts and commits; false (with the reason shown) when that
    // fails: the row stays in edit state and the dialog open.
    bool mVerwalterSpeichern();
    void OKBtnClick();
    void BtnCancelClick();

protected:
    void FormShow() override;
    void CancelBtnClick() override { BtnCancelClick(); }
    bool mFrageBeimSchliessen() const override;
    bool mSpeichernBeimSchliessen() override { return mVerwalterSpeichern(); }
    void mAenderungenVerwerfen() override;
    void done(int r) override;

private:
    TSicherungspunkt m_punkt{QStringLiteral("VERWDATEN")};
};

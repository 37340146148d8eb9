#pragma once
// The hint list shown before the import writes anything (THinweisListeDlg) and the list of failed
// houses and units after a failed run (TFehlerListeDlg).

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QTableWidget;
class TDataSet;
class TImpEx_DM;

class THinweisListeDlg : public QDialog {
public:
    // Shows the rows of `hinweise` (columns Art, Bez, IHinweis).
    explicit THinweisListeDlg(TDataSet& hinweise, QWidget* parent = nullptr);
    // Writes the list into folder sOrdner as "Hinweisliste_<dd.mm.yyyy>_<hh.mm.ss.zzz>.xlsx"; the
    // file's path, empty (with a message) when it cannot be written.
    QString SpeichernIn(const QString& sOrdner, const QDateTime& zeit);
    QTableWidget* Grid = nullptr;

private:
    void SpeichernBtnClick();
};

class TFehlerListeDlg : public QDialog {
public:
    explicit TFehlerListeDlg(QWidget* parent = nullptr);
    // "Objekte:" and the failed houses, an empty line, "Wohnungen:" and the failed units.
    void mFillList(const QStringList& ObjList, const QStringList& WhgList);
    // The text into file sDatei; false (with a message) when it cannot be written.
    bool SpeichernNach(const QString& sDatei);
    QPlainTextEdit* FehlerListeMemo = nullptr;

private:
    void cxButton1Click();
};

// The run of ex shows the hint list and the failure list as dialogs.
void ImpListenDialogeAnmelden(TImpEx_DM& ex, QWidget* parent);

#pragma once
// Binds edit widgets to fields of a dataset: Load() shows the current record, and every edit the
// user makes is written to the field at once (the dataset must be in edit or insert state), so the
// dataset's Modified() tells whether the dialog changed anything. A date is the exception: it is
// checked and written when the user leaves its field or presses Enter, or by Uebernehmen() when the
// dialog saves, not while it is typed. Each bound widget carries the field name in its property
// "dbField".

#include "platform/db/DataSet.h"

#include <QObject>
#include <QPointer>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TNumberEdit;

class TDBBinder : public QObject {
    Q_OBJECT
public:
    explicit TDBBinder(TDataSet* ds, QObject* parent = nullptr) : QObject(parent), m_ds(ds) {}
    void SetDataSet(TDataSet* ds) { m_ds = ds; }
    TDataSet* DataSet() const { return m_ds; }

    void Bind(QLineEdit* w, const QString& field);
    void Bind(QPlainTextEdit* w, const QString& field);
    // Ticked: "J", else "N".
    void Bind(QCheckBox* w, const QString& field);
    // The field holds the entry's text (bIndex false) or its index.
    void Bind(QComboBox* w, const QString& field, bool bIndex = false);
    void Bind(TNumberEdit* w, const QString& field);

    // The fields of the current record into the widgets (empty widgets for a missing record).
    void Load();
    // Writes the dates typed and not yet written; the first field that cannot take its text is
    // reported through OnError and returned (nullptr when all were taken).
    QWidget* Uebernehmen();
    // A date was typed and not yet written.
    bool HatOffene() const {
        for (const Bindung& b : m_bindings)
            if (b.bOffen) return true;
        return false;
    }
    // The widget bound to the field; nullptr when none.
    QWidget* Widget(const QString& field) const;

    // Called with the German text when a value cannot be written to its field.
    std::function<void(const QString&)> OnError;
    // An edit of the user puts a browsed record into edit state first (else it is not written).
    bool bAutoEdit = false;

private:
    struct Bindung {
        QPointer<QWidget> w;
        QString field;
        int kind;
        bool bIndex;
        bool bOffen = false; // a typed date not yet written
    };
    bool datumFeld(const QString& field) const;
    bool datumSchreiben(Bindung& b);
    void add(QWidget* w, const QString& field, int kind, bool bIndex = false);
    void write(const QString& field, const std::function<void(TField&)>& set);
    TDataSet* m_ds;
    std::vector<Bindung> m_bindings;
    bool m_loading = false;
};

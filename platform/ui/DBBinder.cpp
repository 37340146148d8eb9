/*
 * Carries values both ways between edit widgets and the fields of a dataset's current record. The
 * Bind overloads record the widget with its kind and connect its change signals to write(), which
 * looks the field up, applies a setter and reports database errors through OnError. Load() goes
 * the other way and holds m_loading meanwhile, so signals raised by its own setters write nothing
 * back. Typed dates take a detour: they are marked pending and reach write() through
 * datumSchreiben().
 */
#include "platform/ui/DBBinder.h"

#include "platform/db/DBUrsache.h"
#include "platform/ui/numedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Load() picks its static_cast by this kind, so each Bind must pass the one that matches its
// widget class.
enum { kLine, kText, kCheck, kCombo, kNumber };

// The largest amount a number field takes: a NUMERIC(18,s) column within the 14 whole digits that
// an amount keeps exactly, an integer column by its size.
double mFeldGrenze(const TField& f) {
    // With scale 4 the limit is 10^14 - 1, as min(14, 14) is 14; with scale 6 only 12 whole digits
    // remain, giving 999,999,999,999.
    switch (f.DataType()) {
    case TFieldType::Numeric:
        return std::pow(10.0, std::min(14, 18 - f.Scale())) - 1;
    case TFieldType::Integer:
        return f.Size() == 2 ? 32767.0 : f.Size() == 4 ? 2147483647.0 : 1e14 - 1;
    default:
        return std::numeric_limits<double>::infinity();
    }
}

// Blank text is stored as NULL; other text goes in untrimmed.
void setText(TField& f, const QString& s) {
    if (s.trimmed().isEmpty())
        f.Clear();
    else
        f.SetAsString(s);
}
} // namespace

void TDBBinder::add(QWidget* w, const QString& field, int kind, bool bIndex) {
    w->setProperty("dbField", field.toUpper());
    m_bindings.push_back({w, field, kind, bIndex});
}

void TDBBinder::write(const QString& field, const std::function<void(TField&)>& set) {
    // Signals such as toggled and textChanged also fire when Load() fills the widgets; without
    // this check, showing a record would write to it.
    if (m_loading || !m_ds) return;
    try {
        if (bAutoEdit && m_ds->State() == TDataSetState::Browse && !m_ds->IsEmpty()) m_ds->Edit();
        if (m_ds->State() != TDataSetState::Edit && m_ds->State() != TDataSetState::Insert) return;
        set(m_ds->FieldByName(field));
    } catch (const EDatabaseError& e) {
        if (OnError) OnError(DBFehlertext(e));
    }
}

// The type is asked at each edit, not when binding, so a widget can be bound before the dataset is
// open.
bool TDBBinder::datumFeld(const QString& field) const {
    const TField* f = m_ds && m_ds->Active() ? m_ds->FindField(field) : nullptr;
    return f && (f->DataType() == TFieldType::Date || f->DataType() == TFieldType::DateTime);
}

bool TDBBinder::datumSchreiben(Bindung& b) {
    if (!b.bOffen || !b.w || m_loading || !m_ds) return true;
    const QString s = static_cast<QLineEdit*>(b.w.data())->text();
    bool ok = true;
    // write() reports a failure only through OnError, so a wrapper replaces it for this one call,
    // notes the failure and passes the text on to the real handler.
    auto fehler = OnError;
    OnError = [&](const QString& text) {
        ok = false;
        if (fehler) fehler(text);
    };
    write(b.field, [&s](TField& f) { setText(f, s); });
    OnError = fehler;
    // A refused date stays pending, so Uebernehmen() tries it again.
    if (ok) b.bOffen = false;
    return ok;
}

void TDBBinder::Bind(QLineEdit* w, const QString& field) {
    add(w, field, kLine);
    // The lambdas capture an index because a later Bind can reallocate the vector; it stays valid
    // since bindings are only appended.
    const size_t i = m_bindings.size() - 1;
    connect(w, &QLineEdit::textEdited, this, [this, field, i](const QString& s) {
        if (!datumFeld(field)) {
            write(field, [&s](TField& f) { setText(f, s); });
            return;
        }
        if (m_loading) return;
        if (bAutoEdit && m_ds->State() == TDataSetState::Browse && !m_ds->IsEmpty()) m_ds->Edit();
        m_bindings[i].bOffen = true;
    });
    connect(w, &QLineEdit::editingFinished, this, [this, i] { datumSchreiben(m_bindings[i]); });
}

QWidget* TDBBinder::Uebernehmen() {
    for (Bindung& b : m_bindings)
        if (b.kind == kLine && !datumSchreiben(b)) return b.w;
    return nullptr;
}

void TDBBinder::Bind(QPlainTextEdit* w, const QString& field) {
    add(w, field, kText);
    connect(w, &QPlainTextEdit::textChanged, this, [this, w, field] {
        const QString s = w->toPlainText();
        write(field, [&s](TField& f) { setText(f, s); });
    });
}

void TDBBinder::Bind(QCheckBox* w, const QString& field) {
    add(w, field, kCheck);
    connect(w, &QCheckBox::toggled, this, [this, field](bool on) {
        write(field, [on](TField& f) { f.SetAsString(on ? QStringLiteral("J") : QStringLiteral("N")); });
    });
}

void TDBBinder::Bind(QComboBox* w, const QString& field, bool bIndex) {
    add(w, field, kCombo, bIndex);
    connect(w, &QComboBox::currentIndexChanged, this, [this, w, field, bIndex](int i) {
        if (bIndex)
            write(field, [i](TField& f) {
                // No selection is stored as NULL, which Load() turns back into index -1.
                if (i < 0)
                    f.Clear();
                else
                    f.SetAsInteger(i);
            });
        else
            write(field, [w](TField& f) { setText(f, w->currentText()); });
    });
    // Typing free text need not change the current index, so it needs a signal of its own.
    if (w->isEditable())
        connect(w, &QComboBox::editTextChanged, this, [this, field, bIndex](const QString& s) {
            if (!bIndex) write(field, [&s](TField& f) { setText(f, s); });
        });
}

void TDBBinder::Bind(TNumberEdit* w, const QString& field) {
    add(w, field, kNumber);
    connect(w, &TNumberEdit::valueChanged, this, [this, field](double v) {
        // The integer cast drops decimals, so 12.9 is stored as 12.
        write(field, [v](TField& f) {
            if (f.DataType() == TFieldType::Numeric)
                f.SetAsCurrency(Currency::FromDouble(v));
            else if (f.DataType() == TFieldType::Integer)
                f.SetAsInteger(static_cast<int64_t>(v));
            else
                f.SetAsFloat(v);
        });
    });
}

void TDBBinder::Load() {
    m_loading = true;
    // Loading discards dates that were typed but not yet written.
    for (Bindung& b : m_bindings)
        b.bOffen = false;
    // A record being inserted counts as a row even while the dataset is otherwise empty.
    const bool hasRow =
        m_ds && m_ds->Active() && (!m_ds->IsEmpty() || m_ds->State() == TDataSetState::Insert);
    for (const Bindung& b : m_bindings) {
        if (!b.w) continue;
        TField* f = hasRow ? m_ds->FindField(b.field) : nullptr;
        const QString s = f ? f->AsString() : QString();
        switch (b.kind) {
        case kLine:
            // The length first: setting it sets the text again, with the cursor at its end.
            if (f && f->Size() > 0) static_cast<QLineEdit*>(b.w.data())->setMaxLength(f->Size());
            static_cast<QLineEdit*>(b.w.data())->setText(s);
            static_cast<QLineEdit*>(b.w.data())->setCursorPosition(0);
            break;
        case kText:
            static_cast<QPlainTextEdit*>(b.w.data())->setPlainText(s);
            break;
        case kCheck:
            // Only "J" ticks the box; NULL and a missing field leave it clear.
            static_cast<QCheckBox*>(b.w.data())->setChecked(s == QLatin1String("J"));
            break;
        case kCombo: {
            auto* cb = static_cast<QComboBox*>(b.w.data());
            if (b.bIndex)
                cb->setCurrentIndex(f && !f->IsNull() ? f->AsInteger() : -1);
            else if (cb->isEditable())
                cb->setEditText(s);
            else
                cb->setCurrentIndex(cb->findText(s));
            break;
        }
        case kNumber: {
            auto* n = static_cast<TNumberEdit*>(b.w.data());
            if (f) n->SetGrenze(mFeldGrenze(*f));
            // NULL is shown as 0, the same as a stored zero.
            n->mAnzeigen(f && !f->IsNull() ? f->AsFloat() : 0);
            break;
        }
        }
    }
    m_loading = false;
}

QWidget* TDBBinder::Widget(const QString& field) const {
    for (const Bindung& b : m_bindings)
        if (b.field.compare(field, Qt::CaseInsensitive) == 0) return b.w;
    return nullptr;
}

#pragma once
// One-line, right-aligned number edit: only keys that can form a number of the chosen kind pass, the
// value is kept as a floating-point number and shown with a display format once the focus leaves;
// Enter moves the focus on.

#include <QLineEdit>

#include <limits>

enum class TNumberEditType { integervalue, longintvalue, floatingpointvalue, wordvalue };

// The value formatted like the runtime's FormatFloat: sections "positive;negative", "0" a digit, ","
// thousands grouping ("."), "." the decimal point (","), other characters literal.
QString FormatFloat(const QString& sFormat, double rValue);

class TNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget* parent = nullptr);

    TNumberEditType EntryRequired() const { return FNumberEditType; }
    // Sets the kind and its display format (",0.00" or "0;-0"), then formats the text.
    void SetEntryRequired(TNumberEditType t);
    const QString& DisplayFormat() const { return DispFormat; }
    void SetDisplayFormat(const QString& s);
    double Value() const { return FieldValue; }
    void SetValue(double v);
    // Shows a value read from elsewhere (no valueChanged): empty for 0, else formatted.
    void mAnzeigen(double v);

    // Values below r are refused (0: no negative values); values whose amount exceeds the limit r
    // (what the field can store) too.
    void SetMinimum(double r) { rMinimum = r; }
    void SetGrenze(double r) { rGrenze = r; }

    // The parse of the focus exit: the text into the value, then the value back into the text. A text
    // that is not a number (letters, two decimal commas) or a value outside the minimum and the limit
    // is refused with a message and stays as typed; the value keeps what it was. False when refused;
    // bMelden false: without the box.
    bool mTextUebernehmen(bool bMelden = true);
    // Whether the typed character would be accepted at the current selection.
    bool mZeichenErlaubt(QChar c) const;

signals:
    void valueChanged(double value);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void mFormat();
    void mNichtLesbar(const QString& t);
    void mMelden(const QString& sText);
    double rMinimum = -std::numeric_limits<double>::infinity();
    double rGrenze = std::numeric_limits<double>::infinity();
    bool m_meldet = false; // the refusal's box is open
    TNumberEditType FNumberEditType = TNumberEditType::floatingpointvalue;
    QString DispFormat = QStringLiteral(",0.00");
    double FieldValue = 0;
};

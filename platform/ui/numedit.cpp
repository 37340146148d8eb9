/*
 * Turns numbers into display text and typed text back into numbers for a one-line edit. Keys are
 * screened one by one against the text they would produce; when the focus leaves, the whole text
 * is parsed, checked against the range, stored in FieldValue and formatted again with DispFormat.
 * Text can also arrive by paste, so the parse does its own checking and does not rely on the key
 * filter. A refused text stays in the field while FieldValue keeps the earlier number, so text and
 * value may differ until the next successful parse.
 */
#include "platform/ui/numedit.h"

#include "platform/ui/MsgDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <cmath>

namespace {

const QChar kDezimal = QLatin1Char(',');
const QChar kTausender = QLatin1Char('.');

// One section of a display format.
QString formatSection(const QString& fmt, double v) {
    // The number part runs from the first to the last of "0#.,"; the rest is literal.
    int first = -1, last = -1;
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') ||
            c == QLatin1Char(',')) {
            if (first < 0) first = i;
            last = i;
        }
    }
    // A section without placeholders is plain literal text: it is returned as it stands and the
    // value does not show.
    if (first < 0) return fmt;
    const QString prefix = fmt.left(first);
    const QString suffix = fmt.mid(last + 1);
    const QString num = fmt.mid(first, last - first + 1);
    const bool grouping = num.contains(QLatin1Char(','));
    // In ",0.00" the integer part is ",0" and the fraction "00": grouping on, at least one integer
    // digit, exactly two decimals.
    const int point = static_cast<int>(num.indexOf(QLatin1Char('.')));
    const QString intPart = point < 0 ? num : num.left(point);
    const QString fracPart = point < 0 ? QString() : num.mid(point + 1);
    const int minFrac = static_cast<int>(fracPart.count(QLatin1Char('0')));
    const int maxFrac = minFrac + static_cast<int>(fracPart.count(QLatin1Char('#')));
    const int minInt = static_cast<int>(intPart.count(QLatin1Char('0')));

    // Half away from zero on the decimal text of the value.
    const double scale = std::pow(10.0, maxFrac);
    // The sign is dropped here; FormatFloat supplies it. QString::number writes a point whatever
    // the locale, which the split below relies on.
    const QString digits = QString::number(std::round(std::fabs(v) * scale) / scale, 'f', maxFrac);
    QString ip = digits.section(QLatin1Char('.'), 0, 0);
    QString fp = maxFrac > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    // Removes the zeros that only "#" places produced: 1.5 with "0.0##" gives "500" here and is
    // cut to "5", as one decimal is required.
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // Without a "0" before the point, a zero integer part disappears: 0.5 with "#.00" shows as
    // ",50".
    if (ip == QLatin1String("0") && minInt == 0) ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (grouping) {
        QString g;
        for (int i = 0; i < ip.size(); ++i) {
            // A separator goes in wherever a multiple of three digits is left: 1234567 gets one
            // before the 2 and one before the 5, giving "1.234.567".
            if (i > 0 && (ip.size() - i) % 3 == 0) g += kTausender;
            g += ip[i];
        }
        ip = g;
    }
    QString out = ip;
    if (!fp.isEmpty()) out += kDezimal + fp;
    return prefix + out + suffix;
}

} // namespace

QString FormatFloat(const QString& sFormat, double rValue) {
    const QStringList sections = sFormat.split(QLatin1Char(';'));
    // The negative section must bring its own sign, since formatSection works on the amount: -5
    // with "0;-0" takes the minus from the literal prefix.
    if (rValue < 0 && sections.size() > 1) return formatSection(sections[1], rValue);
    const QString s = formatSection(sections[0], rValue);
    if (rValue < 0) {
        // No negative section: a minus sign in front, unless the rounded value shows as zero.
        bool nonZero = false;
        // -0.001 with ",0.00" rounds to "0,00" and stays without a minus, while -0.5 becomes
        // "-0,50".
        for (QChar c : s)
            if (c.isDigit() && c != QLatin1Char('0')) nonZero = true;
        if (nonZero) return QLatin1Char('-') + s;
    }
    return s;
}

TNumberEdit::TNumberEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resize(121, 25);
}

// This overwrites a display format set earlier, so a custom one has to be set after the kind.
void TNumberEdit::SetEntryRequired(TNumberEditType t) {
    FNumberEditType = t;
    DispFormat = t == TNumberEditType::floatingpointvalue ? QStringLiteral(",0.00") : QStringLiteral("0;-0");
    mFormat();
}

void TNumberEdit::SetDisplayFormat(const QString& s) {
    if (s == DispFormat) return;
    DispFormat = s;
    mFormat();
}

void TNumberEdit::SetValue(double v) {
    // An unchanged value leaves the text alone and emits nothing, which also ends the loop when
    // two sides set each other's value.
    if (v == FieldValue) return;
    FieldValue = v;
    mFormat();
    emit valueChanged(FieldValue);
}

void TNumberEdit::mAnzeigen(double v) {
    FieldValue = v;
    // Emptying the text first makes mFormat leave a zero blank; with old text still present it
    // would write "0,00".
    setText(QString());
    mFormat();
}

void TNumberEdit::mFormat() {
    // An empty field stands for zero and stays empty instead of being filled with a formatted 0.
    if (FieldValue == 0 && text().isEmpty()) return;
    setText(FormatFloat(DispFormat, FieldValue));
}

bool TNumberEdit::mTextUebernehmen(bool bMelden) {
    const QString t = text();
    // A minus or an opening bracket anywhere makes the number negative: "(12,50)" is read as
    // -12.5.
    const bool negativ = t.contains(QLatin1Char('-')) || t.contains(QLatin1Char('('));
    QString kept;
    bool fremd = false;
    for (QChar c : t) {
        // Digits and commas are kept; blanks, signs, dots and characters of the display format are
        // skipped, so "1.234,50 €" leaves "1234,50". A dot counts as grouping wherever it stands.
        // Other characters make the text unreadable.
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == kDezimal)
            kept += c;
        else if (!c.isSpace() && !QStringLiteral(".-+()€").contains(c) && !DispFormat.contains(c))
            fremd = true;
    }
    double v = 0;
    bool ok = !fremd;
    // With nothing kept, as in an emptied field, v stays 0 and is taken as a valid entry.
    if (ok && !kept.isEmpty()) {
        QString c = kept;
        c.replace(kDezimal, QLatin1Char('.'));
        const double r = kept.count(kDezimal) > 1 ? 0 : c.toDouble(&ok);
        if (kept.count(kDezimal) > 1) ok = false;
        v = negativ ? -r : r;
    }
    if (!ok) {
        // The text stays for correction; the value keeps what it was.
        if (bMelden) mNichtLesbar(t);
        return false;
    }
    QString sBereich;
    // The minimum compares the signed value, the limit the amount: with a limit of 100 and no
    // minimum, -500 is refused as too large. The infinite defaults refuse nothing.
    if (v < rMinimum)
        sBereich = rMinimum == 0
                       ? QStringLiteral("„%1“ ist negativ. Bitte geben Sie eine Zahl ab 0 ein.").arg(t)
                       : QStringLiteral("„%1“ ist zu klein. Bitte geben Sie eine Zahl ab %2 ein.")
                             .arg(t, FormatFloat(DispFormat, rMinimum));
    else if (std::fabs(v) > rGrenze)
        sBereich = QStringLiteral("„%1“ ist zu groß. Bitte geben Sie eine Zahl bis %2 ein.")
                       .arg(t, FormatFloat(DispFormat, rGrenze));
    if (!sBereich.isEmpty()) {
        if (bMelden) mMelden(sBereich);
        return false;
    }
    const bool changed = v != FieldValue;
    FieldValue = v;
    // Formatting comes before the signal, so a receiver finds both the new value and its final
    // text.
    mFormat();
    if (changed) emit valueChanged(FieldValue);
    return true;
}

void TNumberEdit::mNichtLesbar(const QString& t) {
    const bool ganz = FNumberEditType != TNumberEditType::floatingpointvalue;
    mMelden(QStringLiteral("„%1“ ist keine Zahl. Bitte geben Sie %2 ein, z. B. %3.")
                .arg(t, ganz ? QStringLiteral("eine ganze Zahl") : QStringLiteral("eine Zahl"),
                     ganz ? QStringLiteral("12") : QStringLiteral("1.234,50")));
}

void TNumberEdit::mMelden(const QString& sText) {
    // ShowMsgDlg returns after the answer, and focus changes can lead back here meanwhile; the
    // flag keeps a second box from opening on top of the first.
    if (m_meldet) return;
    m_meldet = true;
    ShowMsgDlg(TMsgDlgRequest::Make(sText, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}));
    m_meldet = false;
    setFocus();
    selectAll();
}

bool TNumberEdit::mZeichenErlaubt(QChar c) const {
    const bool ganz =
        FNumberEditType == TNumberEditType::integervalue || FNumberEditType == TNumberEditType::longintvalue;
    const bool ziffer = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // Backspace and Delete pass without a look at the resulting text.
    const bool loeschen = c == QChar(8) || c == QChar(127);
    bool erlaubt = ziffer || loeschen;
    if (ganz || FNumberEditType == TNumberEditType::floatingpointvalue) erlaubt |= c == QLatin1Char('-');
    if (FNumberEditType == TNumberEditType::floatingpointvalue) erlaubt |= c == kDezimal;
    if (!erlaubt) return false;

    const QString t = text();
    int selStart = selectionStart();
    int selLen = static_cast<int>(selectedText().size());
    // Without a selection selectionStart() is -1; the character then goes in at the cursor and
    // replaces nothing.
    if (selStart < 0) {
        selStart = cursorPosition();
        selLen = 0;
    }
    const QString sel = t.mid(selStart, selLen);
    if (c == QLatin1Char('-')) {
        if (selStart != 0) return false;
    } else if (c == kDezimal) {
        // A second comma passes only when the selection it replaces contains the first.
        if (t.contains(kDezimal) && !(selLen > 0 && sel.contains(kDezimal))) return false;
    } else if (!loeschen) {
        // No digit may go in front of a leading minus: typing 3 at the start of "-5" would give
        // "3-5". It passes when the selection covers the minus.
        if (t.startsWith(QLatin1Char('-')) && selStart == 0 && !sel.contains(QLatin1Char('-'))) return false;
    }
    if (loeschen) return true;

    const QString neu = t.left(selStart) + c + t.mid(selStart + selLen);
    switch (FNumberEditType) {
    case TNumberEditType::integervalue: {
        // A lone minus is no number yet but has to pass, or "-5" could not be typed.
        if (neu == QLatin1String("-")) return true;
        bool ok = false;
        const long long v = neu.toLongLong(&ok);
        return ok && v >= -32768 && v <= 32767;
    }
    case TNumberEditType::longintvalue: {
        const bool neg = neu.startsWith(QLatin1Char('-'));
        const QString d = neg ? neu.mid(1) : neu;
        if (d.size() > 10) return false;
        // Strings of ten digits compare like the numbers they spell, so no conversion is needed:
        // "2147483648" passes with a minus and is refused without one.
        if (d.size() == 10) return d <= (neg ? QStringLiteral("2147483648") : QStringLiteral("2147483647"));
        return true;
    }
    case TNumberEditType::wordvalue: {
        bool ok = false;
        const long long v = neu.toLongLong(&ok);
        // No lower bound is tested because a minus was already refused for this kind.
        return ok && v <= 65535;
    }
    case TNumberEditType::floatingpointvalue:
        return true;
    }
    return true;
}

void TNumberEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Moving the focus on leads to focusOutEvent, which takes the text in.
        focusNextPrevChild(true);
        e->accept();
        return;
    }
    const QString t = e->text();
    // Single printable characters, Backspace and Delete are screened; arrow keys and shortcuts go
    // straight to QLineEdit. A refused key is accepted as an event so that it does not travel on
    // to the parent widget.
    if (t.size() == 1 && (t[0].isPrint() || t[0] == QChar(8) || t[0] == QChar(127))) {
        if (!mZeichenErlaubt(t[0])) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TNumberEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // Deferred until the current event is done: a mouse click that gives the focus sets the cursor
    // afterwards and would drop the selection.
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void TNumberEdit::focusOutEvent(QFocusEvent* e) {
    // The window losing activation (a box in front, the window closing) is no leaving of the field.
    const bool fenster = e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
    // A readable text is taken in either way; the reason decides only about the box. This runs
    // before the base class, whose editingFinished signal then finds the new value.
    mTextUebernehmen(!fenster);
    QLineEdit::focusOutEvent(e);
}

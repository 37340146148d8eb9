/*
 * Turns the text of a report expression into a tree of nodes and works out its value as often as
 * asked. TExpression::Compile runs TExprParser, which reads one token ahead and has one method per
 * precedence level, from OR down to literals and names. Field names go through the resolver while
 * parsing, so evaluation just calls the readers stored in the nodes. Aggregates are handed to the
 * TExpression as well as to the tree: the caller feeds them row by row, and eval() reads whatever
 * they hold at that moment.
 */
#include "platform/report/ReportExpr.h"

#include <QStringList>

// A node of the compiled tree. op selects which of the other members count: constant for Const,
// field for Field, agg for Agg, fn and now for Func; args holds the operands in source order.
class TExprNode {
public:
    enum class Op { Const, Field, Neg, Not, Add, Sub, Mul, Div, Eq, Ne, Lt, Gt, Le, Ge, And, Or, Func, Agg };
    enum class Fn { None, If, Str, Upper, Lower, Copy, FormatNumeric, Date, Time };
    Op op = Op::Const;
    TReportValue constant;
    // Reader handed out by the resolver; it is called anew on each evaluation, so the node follows
    // the current row.
    std::function<TReportValue()> field;
    Fn fn = Fn::None;
    std::vector<std::unique_ptr<TExprNode>> args;
    // Not owned: the aggregate lives in m_aggStore of the TExpression that also owns this tree.
    TExprAggregate* agg = nullptr;
    std::function<QDateTime()> now;

    TReportValue eval() const;
};

namespace {

// Converts to a number and reports through ok whether that worked; the returned value means
// something just when ok is true.
TReportValue number(const TReportValue& v, bool& ok) {
    TDecimal d;
    ok = v.ToNumber(d);
    return TReportValue::Number(d);
}

// Three-way comparison behind all comparison operators and MIN/MAX. Two date values compare by
// time; numbers, booleans and nulls compare as numbers; every other pairing compares by display
// text, where '10' sorts before '9'.
int compareValues(const TReportValue& a, const TReportValue& b) {
    using T = TReportValue::Type;
    if (a.type() == T::DateTime && b.type() == T::DateTime)
        return a.dateTime() < b.dateTime() ? -1 : (a.dateTime() > b.dateTime() ? 1 : 0);
    const bool numeric = (a.type() == T::Number || a.type() == T::Bool || a.IsNull()) &&
                         (b.type() == T::Number || b.type() == T::Bool || b.IsNull());
    if (numeric) {
        TDecimal x, y;
        a.ToNumber(x);
        b.ToNumber(y);
        return TDecimal::Compare(x, y);
    }
    // Case counts here, so 'a' = 'A' is false.
    return QString::compare(a.ToDisplayString(), b.ToDisplayString(), Qt::CaseSensitive);
}

} // namespace

// Evaluates recursively. Input that cannot be computed, such as text in a multiplication that is
// no number, gives an empty value instead of an exception.
TReportValue TExprNode::eval() const {
    using T = TReportValue::Type;
    switch (op) {
    case Op::Const:
        return constant;
    case Op::Field:
        return field();
    case Op::Neg: {
        const TReportValue v = args[0]->eval();
        // The negative of an empty value stays empty and does not become 0.
        if (v.IsNull()) return v;
        bool ok;
        const TReportValue n = number(v, ok);
        return ok ? TReportValue::Number(-n.num()) : TReportValue();
    }
    case Op::Not:
        // IsTrue turns the operand into a plain yes or no, so the result is a boolean for an empty
        // operand too.
        return TReportValue::Bool(!args[0]->eval().IsTrue());
    case Op::And:
        // The right side is not evaluated once the left side is false; OR likewise stops at a true
        // left side.
        return TReportValue::Bool(args[0]->eval().IsTrue() && args[1]->eval().IsTrue());
    case Op::Or:
        return TReportValue::Bool(args[0]->eval().IsTrue() || args[1]->eval().IsTrue());
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div: {
        TReportValue a = args[0]->eval();
        const TReportValue b = args[1]->eval();
        // Has to come before the numeric path: one text operand is enough to make + a
        // concatenation. Since + groups from the left, 1 + 2 + 'x' adds first and then appends,
        // while 'x' + 1 + 2 appends twice.
        if (op == Op::Add && (a.type() == T::Text || b.type() == T::Text)) {
            // Appended to the left text: a chain of additions grows one string.
            QString s = std::move(a).ToDisplayString();
            s += b.ToDisplayString();
            return TReportValue::Text(std::move(s));
        }
        // Two empty operands give an empty result; with a single empty one, ToNumber decides.
        if (a.IsNull() && b.IsNull()) return {};
        TDecimal x, y;
        if (!a.ToNumber(x) || !b.ToNumber(y)) return {};
        switch (op) {
        case Op::Add:
            return TReportValue::Number(x + y);
        case Op::Sub:
            return TReportValue::Number(x - y);
        case Op::Mul:
            return TReportValue::Number(x * y);
        default: {
            TDecimal q;
            if (!x.Divide(y, q)) return {}; // division by zero: empty
            return TReportValue::Number(q);
        }
        }
    }
    case Op::Eq:
        return TReportValue::Bool(compareValues(args[0]->eval(), args[1]->eval()) == 0);
    case Op::Ne:
        return TReportValue::Bool(compareValues(args[0]->eval(), args[1]->eval()) != 0);
    case Op::Lt:
        return TReportValue::Bool(compareValues(args[0]->eval(), args[1]->eval()) < 0);
    case Op::Gt:
        return TReportValue::Bool(compareValues(args[0]->eval(), args[1]->eval()) > 0);
    case Op::Le:
        return TReportValue::Bool(compareValues(args[0]->eval(), args[1]->eval()) <= 0);
    case Op::Ge:
        return TReportValue::Bool(compareValues(args[0]->eval(), args[1]->eval()) >= 0);
    case Op::Agg:
        return agg->Result();
    case Op::Func: {
        switch (fn) {
        case Fn::If:
            // Evaluates just the chosen branch, so IF(A.N = 0, 0, A.M / A.N) does not divide when
            // A.N is 0.
            return args[0]->eval().IsTrue() ? args[1]->eval() : args[2]->eval();
        case Fn::Str:
            return TReportValue::Text(args[0]->eval().ToDisplayString());
        case Fn::Upper:
            return TReportValue::Text(args[0]->eval().ToDisplayString().toUpper());
        case Fn::Lower:
            return TReportValue::Text(args[0]->eval().ToDisplayString().toLower());
        case Fn::Copy: {
            const QString s = args[0]->eval().ToDisplayString();
            TDecimal from, count;
            // A position or count that is no number yields empty text.
            if (!args[1]->eval().ToNumber(from) || !args[2]->eval().ToNumber(count))
                return TReportValue::Text({});
            // Positions count from 1, and a smaller one is raised to 1 without shortening the
            // count: COPY('Report', 0, 3) gives "Rep".
            const int64_t f = std::max<int64_t>(1, from.ToInt64());
            const int64_t c = std::max<int64_t>(0, count.ToInt64());
            // A start behind the end yields empty text; this also keeps f small enough for the
            // cast to int below.
            if (f > s.size()) return TReportValue::Text({});
            // The count is capped at the text length before the cast to int, so a huge one cannot
            // overflow. COPY('Report', 3, 99) becomes mid(2, 6) and gives "port".
            return TReportValue::Text(
                s.mid(static_cast<int>(f - 1), static_cast<int>(std::min<int64_t>(c, s.size()))));
        }
        case Fn::FormatNumeric: {
            const QString mask = args[0]->eval().ToDisplayString();
            const TReportValue v = args[1]->eval();
            // An empty value prints as nothing, whatever the mask says.
            if (v.IsNull()) return TReportValue::Text({});
            TDecimal d;
            // Text that is no number is passed through without the mask.
            if (!v.ToNumber(d)) return TReportValue::Text(v.ToDisplayString());
            return TReportValue::Text(FormatNumberMask(mask, d));
        }
        case Fn::Date:
        case Fn::Time: {
            // Uses the clock given to Compile, or the system clock if there was none.
            const QDateTime n = now ? now() : QDateTime::currentDateTime();
            // Midnight as the time makes DATE equal throughout the day; TIME below is text with
            // two-digit parts, which still sorts in order of time.
            if (fn == Fn::Date) return TReportValue::Date(QDateTime(n.date(), QTime(0, 0)), false);
            return TReportValue::Text(n.time().toString(QStringLiteral("hh:mm:ss")));
        }
        case Fn::None:
            break;
        }
        return {};
    }
    }
    return {};
}

// ---- aggregates ------------------------------------------------------------------------------------

void TExprAggregate::Accumulate() {
    // COUNT() without an argument counts each call, whatever the row contains.
    if (!argument) {
        ++m_count;
        return;
    }
    const TReportValue v = argument->eval();
    // Empty values are left out of the count too, so they do not pull an average down: 10, empty,
    // 20 gives 30 / 2 = 15.
    if (v.IsNull()) return;
    ++m_count;
    if (kind == Kind::Sum || kind == Kind::Avg) {
        TDecimal d;
        if (v.ToNumber(d)) m_sum = m_sum + d;
    } else if (kind == Kind::Min) {
        // An empty m_min means that no value has been seen yet, so the first one is taken. With
        // equal values the earlier one stays.
        if (m_min.IsNull() || compareValues(v, m_min) < 0) m_min = v;
    } else if (kind == Kind::Max) {
        if (m_max.IsNull() || compareValues(v, m_max) > 0) m_max = v;
    }
}

// Clears the running state; kind, argument and datasets stay, so the aggregate can be fed again at
// once.
void TExprAggregate::Reset() {
    m_sum = TDecimal();
    m_count = 0;
    m_min = m_max = TReportValue();
}

// Reads the running state without changing it, so it may be called between rows. With no rows
// since the last reset, MIN and MAX are empty.
TReportValue TExprAggregate::Result() const {
    switch (kind) {
    case Kind::Sum:
        return TReportValue::Number(m_sum);
    case Kind::Count:
        return TReportValue::Number(TDecimal::FromInt(m_count));
    case Kind::Min:
        return m_min;
    case Kind::Max:
        return m_max;
    case Kind::Avg: {
        TDecimal q;
        // With a count of 0 the division fails and the average is empty.
        if (!m_sum.Divide(TDecimal::FromInt(m_count), q)) return {};
        return TReportValue::Number(q);
    }
    }
    return {};
}

// ---- parser ----------------------------------------------------------------------------------------

class TExprParser {
public:
    // Keeps references to the resolver and the target, so both must outlive the parser. Compile
    // ensures this by using the parser as a local object.
    TExprParser(const QString& text, const TFieldResolver& resolver, std::function<QDateTime()> now,
                TExpression& target)
        : m_text(text), m_resolver(resolver), m_now(std::move(now)), m_target(target) {}

    // Loads the first token, parses a whole expression and insists that nothing is left over: "1
    // 2" fails at the 2.
    std::unique_ptr<TExprNode> parse() {
        next();
        auto n = parseOr();
        if (m_tok.kind != Tok::End) fail(QStringLiteral("unerwartetes Zeichen „%1“").arg(m_tok.text));
        return n;
    }

private:
    enum class Tok { End, Number, String, Ident, Op, LParen, RParen, Comma, Dot };
    struct Token {
        Tok kind = Tok::End;
        QString text;
    };

    // Quotes the whole expression in the message, and never returns, which lets the callers end
    // without a return value.
    [[noreturn]] void fail(const QString& why) const {
        throw EReportError(QStringLiteral("Ausdruck „%1“: %2").arg(m_text, why));
    }

    // Replaces m_tok with the next token and leaves m_pos behind it; at the end of the text m_tok
    // stays an End token.
    void next() {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        m_tok = Token();
        if (m_pos >= m_text.size()) return;
        const QChar c = m_text[m_pos];
        if (c.isDigit()) {
            int s = m_pos;
            // Takes digits and dots greedily, so "1.2.3" is one token and parsePrimary leaves the
            // verdict to TDecimal::Parse. A number has to start with a digit: ".5" starts with a
            // Dot token and is refused.
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == '.'))
                ++m_pos;
            m_tok = {Tok::Number, m_text.mid(s, m_pos - s)};
        } else if (c == '\'' || c == '"') {
            QString s;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size()) fail(QStringLiteral("Text ohne schließendes Anführungszeichen"));
                if (m_text[m_pos] == c) {
                    // A doubled quote stands for one quote character: 'it''s' reads as it's. The
                    // other kind of quote needs no doubling.
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == c) {
                        s += c;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                s += m_text[m_pos++];
            }
            m_tok = {Tok::String, s};
        } else if (c.isLetter() || c == '_') {
            int s = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == '_'))
                ++m_pos;
            m_tok = {Tok::Ident, m_text.mid(s, m_pos - s)};
        } else if (c == '(') {
            ++m_pos;
            m_tok = {Tok::LParen, QStringLiteral("(")};
        } else if (c == ')') {
            ++m_pos;
            m_tok = {Tok::RParen, QStringLiteral(")")};
        } else if (c == ',') {
            ++m_pos;
            m_tok = {Tok::Comma, QStringLiteral(",")};
        } else if (c == '.') {
            ++m_pos;
            m_tok = {Tok::Dot, QStringLiteral(".")};
        } else {
            // Two-character operators are tried first; otherwise "<=" would fall apart into "<"
            // and "=".
            static const QStringList two{QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
            const QString t2 = m_text.mid(m_pos, 2);
            if (two.contains(t2)) {
                m_pos += 2;
                m_tok = {Tok::Op, t2};
            } else if (QStringLiteral("+-*/=<>").contains(c)) {
                ++m_pos;
                m_tok = {Tok::Op, QString(c)};
            } else {
                fail(QStringLiteral("unerwartetes Zeichen „%1“").arg(c));
            }
        }
    }

    // Keywords arrive as ordinary identifiers and are told apart here, in any case. A quoted 'or'
    // is a String token and does not match.
    bool isKeyword(const char* kw) const {
        return m_tok.kind == Tok::Ident && m_tok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }

    std::unique_ptr<TExprNode> binary(TExprNode::Op op, std::unique_ptr<TExprNode> a,
                                      std::unique_ptr<TExprNode> b) {
        auto n = std::make_unique<TExprNode>();
        n->op = op;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }

    // Lowest precedence. Each level takes its operands from the next tighter one, so A OR B AND C
    // groups as A OR (B AND C).
    std::unique_ptr<TExprNode> parseOr() {
        auto l = parseAnd();
        while (isKeyword("OR")) {
            next();
            l = binary(TExprNode::Op::Or, std::move(l), parseAnd());
        }
        return l;
    }
    std::unique_ptr<TExprNode> parseAnd() {
        auto l = parseNot();
        while (isKeyword("AND")) {
            next();
            l = binary(TExprNode::Op::And, std::move(l), parseNot());
        }
        return l;
    }
    // NOT sits above the comparisons, so NOT A.X = 1 means NOT (A.X = 1). The recursion permits a
    // repeated NOT.
    std::unique_ptr<TExprNode> parseNot() {
        if (isKeyword("NOT")) {
            next();
            auto n = std::make_unique<TExprNode>();
            n->op = TExprNode::Op::Not;
            n->args.push_back(parseNot());
            return n;
        }
        return parseCmp();
    }
    // Takes at most one comparison: in 1 < 2 < 3 the second "<" is left over and gets reported as
    // unexpected.
    std::unique_ptr<TExprNode> parseCmp() {
        auto l = parseAdd();
        if (m_tok.kind == Tok::Op) {
            using O = TExprNode::Op;
            const QString t = m_tok.text;
            O op;
            if (t == "=")
                op = O::Eq;
            else if (t == "<>")
                op = O::Ne;
            else if (t == "<")
                op = O::Lt;
            else if (t == ">")
                op = O::Gt;
            else if (t == "<=")
                op = O::Le;
            else if (t == ">=")
                op = O::Ge;
            else
                return l;
            next();
            return binary(op, std::move(l), parseAdd());
        }
        return l;
    }
    // The loop groups from the left: 10 - 3 - 2 is (10 - 3) - 2 = 5.
    std::unique_ptr<TExprNode> parseAdd() {
        auto l = parseMul();
        while (m_tok.kind == Tok::Op && (m_tok.text == "+" || m_tok.text == "-")) {
            const auto op = m_tok.text == "+" ? TExprNode::Op::Add : TExprNode::Op::Sub;
            next();
            l = binary(op, std::move(l), parseMul());
        }
        return l;
    }
    std::unique_ptr<TExprNode> parseMul() {
        auto l = parseUnary();
        while (m_tok.kind == Tok::Op && (m_tok.text == "*" || m_tok.text == "/")) {
            const auto op = m_tok.text == "*" ? TExprNode::Op::Mul : TExprNode::Op::Div;
            next();
            l = binary(op, std::move(l), parseUnary());
        }
        return l;
    }
    // A sign binds tighter than * and /, and signs may be stacked. A plus sign adds no node, so
    // its operand keeps its type.
    std::unique_ptr<TExprNode> parseUnary() {
        if (m_tok.kind == Tok::Op && (m_tok.text == "-" || m_tok.text == "+")) {
            const bool neg = m_tok.text == "-";
            next();
            auto inner = parseUnary();
            if (!neg) return inner;
            auto n = std::make_unique<TExprNode>();
            n->op = TExprNode::Op::Neg;
            n->args.push_back(std::move(inner));
            return n;
        }
        return parsePrimary();
    }

    // Expects m_tok on the opening parenthesis and leaves it behind the closing one. An empty list
    // is allowed here; the callers check the number of values.
    std::vector<std::unique_ptr<TExprNode>> parseArgs() {
        std::vector<std::unique_ptr<TExprNode>> args;
        next(); // (
        if (m_tok.kind == Tok::RParen) {
            next();
            return args;
        }
        for (;;) {
            args.push_back(parseOr());
            if (m_tok.kind == Tok::Comma) {
                next();
                continue;
            }
            if (m_tok.kind != Tok::RParen) fail(QStringLiteral("„)“ fehlt"));
            next();
            return args;
        }
    }

    std::unique_ptr<TExprNode> parsePrimary() {
        // A new node is a Const by default, so the literal cases set just the value.
        auto n = std::make_unique<TExprNode>();
        switch (m_tok.kind) {
        case Tok::Number: {
            TDecimal d;
            if (!TDecimal::Parse(m_tok.text, d)) fail(QStringLiteral("ungültige Zahl „%1“").arg(m_tok.text));
            n->constant = TReportValue::Number(d);
            next();
            return n;
        }
        case Tok::String:
            n->constant = TReportValue::Text(m_tok.text);
            next();
            return n;
        case Tok::LParen: {
            next();
            auto inner = parseOr();
            if (m_tok.kind != Tok::RParen) fail(QStringLiteral("„)“ fehlt"));
            next();
            // Parentheses leave no node of their own; the shape of the tree carries the grouping.
            return inner;
        }
        case Tok::Ident:
            break;
        case Tok::End:
            fail(QStringLiteral("unvollständig"));
        default:
            fail(QStringLiteral("unerwartetes Zeichen „%1“").arg(m_tok.text));
        }
        // The name is kept before moving on, because the token after it decides whether it is a
        // field, a constant or a function.
        const QString name = m_tok.text;
        const QString upper = name.toUpper();
        next();
        if (m_tok.kind == Tok::Dot) {
            next();
            // A Number token is accepted as well, for fields whose name consists of digits.
            if (m_tok.kind != Tok::Ident && m_tok.kind != Tok::Number)
                fail(QStringLiteral("Feldname nach „%1.“ fehlt").arg(name));
            const QString field = m_tok.text;
            next();
            // Fields are looked up once, at compile time. Without a resolver each field counts as
            // unknown.
            auto reader = m_resolver ? m_resolver(name, field) : std::function<TReportValue()>();
            if (!reader) fail(QStringLiteral("unbekanntes Feld „%1.%2“").arg(name, field));
            n->op = TExprNode::Op::Field;
            n->field = std::move(reader);
            // Noted so that an enclosing aggregate learns which datasets its argument reads.
            m_fieldDatasets << name;
            return n;
        }
        if (upper == "TRUE" || upper == "FALSE") {
            n->constant = TReportValue::Bool(upper == "TRUE");
            return n;
        }
        if (m_tok.kind != Tok::LParen) {
            // DATE and TIME may be written without parentheses; with them they go through the
            // signature table below.
            if (upper == "DATE" || upper == "TIME") {
                n->op = TExprNode::Op::Func;
                n->fn = upper == "DATE" ? TExprNode::Fn::Date : TExprNode::Fn::Time;
                n->now = m_now;
                return n;
            }
            fail(QStringLiteral("unbekannter Name „%1“").arg(name));
        }
        static const QStringList aggs{"SUM", "COUNT", "MIN", "MAX", "AVG"};
        if (aggs.contains(upper)) {
            // Sets the names found so far aside, so that the list holds just those of this
            // argument while it is parsed. They are joined again afterwards.
            const QStringList outer = m_fieldDatasets;
            m_fieldDatasets.clear();
            // The flag stays set throughout the argument, so SUM(IF(A.X > 0, MAX(A.X), 0)) is
            // refused as well, not just a direct SUM(MAX(A.X)).
            if (m_inAggregate) fail(QStringLiteral("Summen lassen sich nicht schachteln"));
            m_inAggregate = true;
            auto args = parseArgs();
            m_inAggregate = false;
            if (args.size() > 1 || (args.empty() && upper != "COUNT"))
                fail(QStringLiteral("%1 erwartet einen Wert").arg(upper));
            auto agg = std::make_unique<TExprAggregate>();
            agg->kind = upper == "SUM"     ? TExprAggregate::Kind::Sum
                        : upper == "COUNT" ? TExprAggregate::Kind::Count
                        : upper == "MIN"   ? TExprAggregate::Kind::Min
                        : upper == "MAX"   ? TExprAggregate::Kind::Max
                                           : TExprAggregate::Kind::Avg;
            agg->datasets = m_fieldDatasets;
            agg->datasets.removeDuplicates();
            m_fieldDatasets = outer + m_fieldDatasets;
            if (!args.empty()) {
                n->args = std::move(args);
                // The node owns the argument and the aggregate points to it. Both live on the
                // heap, so the pointer survives moving the node or the whole TExpression.
                agg->argument = n->args[0].get();
            }
            n->op = TExprNode::Op::Agg;
            n->agg = agg.get();
            // One list gives callers plain pointers, the other owns the aggregates; both must get
            // the same entry.
            m_target.m_aggregates.push_back(agg.get());
            m_target.m_aggStore.push_back(std::move(agg));
            return n;
        }
        struct Sig {
            const char* name;
            int argc;
            TExprNode::Fn fn;
        };
        using F = TExprNode::Fn;
        // Functions with a fixed number of values. A new one needs a row here, an Fn value and a
        // case in eval(), which indexes args trusting this count.
        static const Sig sigs[] = {{"IF", 3, F::If},       {"STR", 1, F::Str},
                                   {"UPPER", 1, F::Upper}, {"LOWER", 1, F::Lower},
                                   {"COPY", 3, F::Copy},   {"FORMATNUMERIC", 2, F::FormatNumeric},
                                   {"DATE", 0, F::Date},   {"TIME", 0, F::Time}};
        for (const Sig& s : sigs) {
            if (upper == QLatin1String(s.name)) {
                n->op = TExprNode::Op::Func;
                n->fn = s.fn;
                n->now = m_now;
                n->args = parseArgs();
                if (static_cast<int>(n->args.size()) != s.argc)
                    fail(QStringLiteral("%1 erwartet %2 Werte").arg(upper).arg(s.argc));
                return n;
            }
        }
        fail(QStringLiteral("unbekannte Funktion „%1“").arg(name));
    }

    QString m_text;
    // Index of the first character behind m_tok.
    int m_pos = 0;
    Token m_tok;
    const TFieldResolver& m_resolver;
    std::function<QDateTime()> m_now;
    TExpression& m_target;
    QStringList m_fieldDatasets;
    bool m_inAggregate = false;
};

// Defined here because TExprNode is incomplete in the header, and destroying a unique_ptr to it
// needs the full type.
TExpression::TExpression() = default;
TExpression::~TExpression() = default;
TExpression::TExpression(TExpression&&) noexcept = default;
TExpression& TExpression::operator=(TExpression&&) noexcept = default;

TExpression TExpression::Compile(const QString& text, const TFieldResolver& resolver,
                                 std::function<QDateTime()> now) {
    TExpression e;
    // Blank text is no error: the expression has no root, IsEmpty() is true and Evaluate() gives
    // an empty value.
    if (text.trimmed().isEmpty()) return e;
    // The parser registers aggregates in e while it runs, so e must exist before it.
    TExprParser p(text, resolver, std::move(now), e);
    e.m_root = p.parse();
    return e;
}

TReportValue TExpression::Evaluate() const {
    return m_root ? m_root->eval() : TReportValue();
}

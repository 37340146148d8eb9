#pragma once
// Report expressions: literals, Dataset.Field, arithmetic, comparisons, AND/OR/NOT, text
// concatenation, IF, STR, UPPER, LOWER, COPY, FORMATNUMERIC, DATE, TIME and the aggregates SUM,
// COUNT, MIN, MAX, AVG. No variables, statements or assignments: an expression only reads.

#include "platform/report/ReportValue.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <vector>

class TExprNode;

// Resolves `Dataset.Field` while an expression is compiled; returns a reader of the current value,
// or an empty function when the name is unknown.
using TFieldResolver =
    std::function<std::function<TReportValue()>(const QString& dataset, const QString& field)>;

// One aggregate of an expression; the engine feeds it row by row and resets it.
class TExprAggregate {
public:
    enum class Kind { Sum, Count, Min, Max, Avg };
    Kind kind = Kind::Sum;
    TExprNode* argument = nullptr; // null for COUNT()
    // Names of the datasets the argument reads (to find the band whose rows it adds up).
    QStringList datasets;

    void Accumulate();
    void Reset();
    TReportValue Result() const;

private:
    TDecimal m_sum;
    int64_t m_count = 0;
    TReportValue m_min, m_max;
};

class TExpression {
public:
    TExpression();
    ~TExpression();
    TExpression(TExpression&&) noexcept;
    TExpression& operator=(TExpression&&) noexcept;

    // Compiles `text`; throws EReportError with a German reason on a syntax error or an unknown
    // name. `now` gives DATE and TIME.
    static TExpression Compile(const QString& text, const TFieldResolver& resolver,
                               std::function<QDateTime()> now = {});

    bool IsEmpty() const { return !m_root; }
    TReportValue Evaluate() const;
    const std::vector<TExprAggregate*>& Aggregates() const { return m_aggregates; }

private:
    friend class TExprParser;
    std::unique_ptr<TExprNode> m_root;
    std::vector<TExprAggregate*> m_aggregates;
    std::vector<std::unique_ptr<TExprAggregate>> m_aggStore;
};

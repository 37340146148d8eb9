/*
 * Cuts a script into single statements and runs them one after the other in the default
 * transaction. The splitter walks the text once, collecting characters until the current
 * terminator appears outside quotes and comments, and notes the line each statement starts on. The
 * runner uses that line in its error message and decides after each statement whether to commit.
 */
#include "platform/db/SqlScript.h"

#include "platform/db/IBQuery.h"

#include <QRegularExpression>

std::vector<TSqlStatement> SplitSqlScript(const QString& script) {
    std::vector<TSqlStatement> out;
    QString term = QStringLiteral(";");
    QString cur;
    int line = 1;
    int curLine = 0;
    const int n = script.size();
    // Closes the collected statement. SET TERM is consumed here and changes the terminator for the
    // rest: "SET TERM ^ ;" arrives as "SET TERM ^" and sets "^", and "SET TERM ; ^" sets it back.
    // Empty statements vanish.
    auto flush = [&]() {
        const QString t = cur.trimmed();
        if (!t.isEmpty()) {
            static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const auto m = setTerm.match(t);
            if (m.hasMatch()) {
                term = m.captured(1);
            } else if (!t.startsWith(QLatin1String("SET "), Qt::CaseInsensitive) ||
                       t.startsWith(QLatin1String("SET GENERATOR"), Qt::CaseInsensitive) ||
                       t.startsWith(QLatin1String("SET STATISTICS"), Qt::CaseInsensitive)) {
                out.push_back({t, curLine});
            }
        }
        cur.clear();
        curLine = 0;
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = script[i];
        if (curLine == 0 && !c.isSpace()) curLine = line;
        if (c == '\n') ++line;
        // Quoted text is copied as a whole, so a terminator or "--" inside it has no effect. A
        // doubled quote does not end it: 'it''s; ok' stays one piece.
        if (c == '\'' || c == '"') {
            int j = i + 1;
            for (; j < n; ++j) {
                if (script[j] == '\n') ++line;
                if (script[j] == c) {
                    if (j + 1 < n && script[j + 1] == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            cur += script.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            int j = script.indexOf('\n', i);
            if (j < 0) j = n;
            if (!cur.trimmed().isEmpty())
                cur += script.mid(i, j - i);
            else if (curLine == line)
                curLine = 0;
            // Stops just before the line break, so the next pass sees it and counts the line.
            i = j - 1;
            continue;
        }
        if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            int j = script.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            const QString comment = script.mid(i, j - i);
            // The block is skipped in one go, so its line breaks have to be counted here.
            line += comment.count('\n');
            if (!cur.trimmed().isEmpty())
                cur += comment;
            else
                curLine = 0;
            i = j - 1;
            continue;
        }
        if (script.mid(i, term.size()) == term) {
            flush();
            i += term.size() - 1;
            continue;
        }
        cur += c;
    }
    // The last statement may lack a terminator.
    flush();
    return out;
}

void RunSqlScript(TIBDatabase& db, const QString& script, const QString& sourceName) {
    static const QRegularExpression ddl(
        QStringLiteral("^(CREATE|ALTER|DROP|RECREATE|DECLARE|GRANT|REVOKE|COMMENT|SET\\s+GENERATOR|SET\\s+"
                       "STATISTICS)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    TIBTransaction& tr = *db.DefaultTransaction;
    for (const TSqlStatement& s : SplitSqlScript(script)) {
        if (commit.match(s.Text).hasMatch()) {
            tr.Commit();
            continue;
        }
        try {
            db.ExecuteImmediate(s.Text);
            // Firebird completes DDL at commit, so the statements that follow can use the new
            // object only after this.
            if (ddl.match(s.Text).hasMatch()) tr.Commit();
        } catch (const EDatabaseError& e) {
            // Undoes only the work since the last commit; earlier DDL and committed statements
            // stay in the database.
            if (tr.InTransaction()) tr.Rollback();
            throw EDatabaseError(QStringLiteral("%1, Zeile %2: %3\n%4")
                                     .arg(sourceName)
                                     .arg(s.Line)
                                     .arg(e.Message(), s.Text.left(300)));
        }
    }
    tr.Commit();
}

#pragma once
// Runs SQL scripts in the form isql reads them: ';' ends a statement, SET TERM changes the terminator.

#include "platform/db/IBDatabase.h"

#include <QString>
#include <vector>

struct TSqlStatement {
    QString Text;
    int Line = 0; // line of the statement's first character
};

// Splits a script into statements; isql commands other than SET TERM are dropped.
std::vector<TSqlStatement> SplitSqlScript(const QString& script);

// Runs every statement in the database's default transaction; DDL and COMMIT commit.
// Errors name the source and line of the failing statement.
void RunSqlScript(TIBDatabase& db, const QString& script, const QString& sourceName);

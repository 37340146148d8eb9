// The settings table STATUS and its long texts as JSON, on a copy of the program's database.

#include "Lib/Controller/CMStatus.h"
#include "Lib/Controller/DAO/Connection/InterBase.h"
#include "Lib/Controller/DAO/DataSet/InterBase.h"
#include "Lib/Controller/DAO/Status.h"
#include "Lib/Controller/DAO/StatusBlob.h"
#include "Lib/Encryption.h"
#include "Lib/Exceptions.h"
#include "tests/lib/LibTest.h"
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// SQL fragments are built and compared as plain text here; no database is opened.
TEST(ModelClassTest, LimitFieldListAndOrderBy) {
    // A value that is not a number costs just its own keyword: skip "x" disappears while first 10
    // stays.
    EXPECT_EQ(TDAOModelClass::GetLimit({{"first", "10"}, {"skip", "x"}}), " first 10");
    EXPECT_EQ(TDAOModelClass::GetLimit({{"first", "5"}, {"skip", "20"}}), " first 5 skip 20");
    // A plain column gets the table name in front, an expression in parentheses passes unchanged.
    // The separator is a carriage return followed by a comma, so the comparison is exact to the
    // character.
    EXPECT_EQ(TDAOModelClass::FieldList({"NR", "(select 1 from rdb$database) as X"}, "STATUS"),
              "STATUS.NR\r,(select 1 from rdb$database) as X");
    EXPECT_EQ(TDAOModelClass::FieldList({}, "STATUS"), "*");
    // Selecting * leaves out distinct, a named column brings it in.
    EXPECT_FALSE(TDAOModelClass::SelectSql("STATUS", {"*"}, "", "", "", "").contains("distinct"));
    EXPECT_TRUE(TDAOModelClass::SelectSql("STATUS", {"NR"}, "", "", "", "").contains(" distinct "));
    struct Case {
        QString in, out;
    };
    // The clause starts with a blank so that it can be appended to a statement. The keyword is
    // added when the caller left it out and kept in the caller's spelling otherwise; an empty
    // input gives an empty clause.
    for (const Case& c :
         {Case{"NR desc", " order by NR desc"}, Case{"Order By NR", " Order By NR"}, Case{"", ""}})
        EXPECT_EQ(TDAOModelClass::OrderByClause(c.in), c.out) << c.in.toStdString();
    // Each text goes beyond a list of columns: a second statement, a union, a comment, a line
    // break followed by a condition.
    for (const QString& bad : {"NR; drop table STATUS", "NR union select 1", "1 -- x", "NR\nWHERE 1=1"}) {
        try {
            TDAOModelClass::OrderByClause(bad);
            // Reached when nothing was thrown. ADD_FAILURE records that and lets the loop go on to
            // the next text.
            ADD_FAILURE() << bad.toStdString();
        } catch (const ELibException& e) {
            EXPECT_EQ(e.Message(), "Unzulässige Werte: OrderBy");
        }
    }
}

// googletest builds a new fixture for every test, so the database, the connection and the data set
// are made afresh and no test sees the rows of another.
class StatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The statement fails if the table exists, so the database copy has to come without it.
        // FELDNAME as primary key allows one text per field name.
        t.exec("create table STATUS_BLOB (FELDNAME varchar(31) not null primary key, INHALT blob sub_type "
               "text)");
        // Rates 1 and 3 are the ones above zero, which lets ListAndSelectionAsJson show that zero
        // rates are left out.
        t.exec("update STATUS set GELDSYMBOL = 'EUR', MWSTSATZ1 = 19, MWSTSATZ2 = 0, MWSTSATZ3 = 7, "
               "MWSTSATZ4 = 0, "
               "MWSTSATZ5 = 0, MWSTSATZ6 = 0, MWSTSATZ7 = 0, MWSTSATZ8 = 0, MWSTSATZ9 = 0, MWSTSATZ10 = 0");
        conn->SetConnection(&t.db());
        conn->SetTransaction(&t.tr());
        ds = std::make_shared<TDSInterBase>(conn);
    }
    // Yields the number of the single STATUS row that ListAndSelectionAsJson asserts; on an empty
    // table the null value would become 0.
    int nr() { return t.scalar("select min(NR) from STATUS").toInt(); }
    // Members are destroyed in reverse order. Declared first, t outlives conn, which was given
    // addresses obtained from it.
    testsupport::TestDatabase t;
    std::shared_ptr<TDMInterBaseConnection> conn = std::make_shared<TDMInterBaseConnection>();
    IDataSetPtr ds;
};

TEST_F(StatusTest, TextsAreSavedAndLoadedByFieldName) {
    // Blanks around the name and its case do not matter, neither here nor in SaveText and LoadText
    // below.
    EXPECT_TRUE(TDAOStatusBlob::IsTextField(" anrede"));
    EXPECT_FALSE(TDAOStatusBlob::IsTextField("GELDSYMBOL"));
    conn->StartTransaction();
    // The line break and the single quotes have to come back unchanged from LoadText.
    TDAOStatusBlob::SaveText(*ds, " anrede ", "Herr\r\nFrau 'Dr.'");
    conn->Commit();
    EXPECT_EQ(TDAOStatusBlob::LoadText(*ds, "ANREDE"), "Herr\r\nFrau 'Dr.'");
    // An empty text leaves no content behind: INHALT then reads as null.
    TDAOStatusBlob::SaveText(*ds, "ANREDE", "");
    conn->Commit();
    EXPECT_TRUE(t.scalar("select INHALT from STATUS_BLOB where FELDNAME = 'ANREDE'").isNull());
    // A field without a stored text loads as an empty string and raises nothing.
    EXPECT_EQ(TDAOStatusBlob::LoadText(*ds, "TITEL"), "");
}

TEST_F(StatusTest, ListAndSelectionAsJson) {
    TDAOStatusBlob::SaveText(*ds, "OART", "Wohnung");
    conn->Commit();
    const auto list = nlohmann::json::parse(TCMStatus::LGetList(*ds).toStdString());
    ASSERT_EQ(list.size(), 1u);
    // The keys are the column names in lower case. The list merges both tables: oart comes from
    // STATUS_BLOB, geldsymbol from STATUS.
    EXPECT_EQ(list[0]["oart"], "Wohnung");
    EXPECT_EQ(list[0]["geldsymbol"], "EUR");
    // The ten rates are folded into one text, one line for each rate above zero, with four
    // decimals: 19 and 7 remain.
    EXPECT_EQ(list[0]["mwstsatz"], "19.0000\r\n7.0000\r\n");

    const QString n = QString::number(nr());
    auto get = [&](const QMap<QString, QVariant>& where) {
        return nlohmann::json::parse(TCMStatus::LGet({"NR", "GELDSYMBOL"}, where, *ds).toStdString());
    };
    EXPECT_EQ(get({{"nr", n}}).size(), 1u);
    // nr also takes a list separated by commas, and sqlwhere arrives in Base64. With both given,
    // the row still has to be found once.
    EXPECT_EQ(get({{"nr", n + ",999"}, {"sqlwhere", TEncryption::Encode64("GELDSYMBOL = 'EUR' and NR >= 0")}})
                  .size(),
              1u);
    // The doubled quote is part of the literal, so the condition is accepted and simply matches no
    // row.
    EXPECT_EQ(get({{"sqlwhere", TEncryption::Encode64("geldsymbol = 'O''Neil'")}}).size(), 0u);
    // The expected count is read from the table, because SetUp does not set this column.
    EXPECT_EQ(get({{"sqlwhere", TEncryption::Encode64("ISTBUCHHALTUNG is null")}}).size(),
              t.scalar("select count(*) from STATUS where ISTBUCHHALTUNG is null").toUInt());
}

TEST_F(StatusTest, ConditionsOtherThanKnownFieldsAndValuesAreRefused) {
    // Accepted conditions compare a known field with a literal value. These break that form by a
    // missing field, an or, a second statement, an unknown field, a subselect, a list and a
    // trailing comment.
    for (const QString& bad : {"1=1", "NR = 1 or 1=1", "NR = 1; delete from STATUS", "NOSUCH = 1",
                               "NR = (select max(NR) from STATUS)", "NR in (1,2)", "GELDSYMBOL = 'x' --"}) {
        try {
            TCMStatus::LGet({{"sqlwhere", TEncryption::Encode64(bad)}}, *ds);
            ADD_FAILURE() << "accepted: " << bad.toStdString();
        } catch (const ELibException& e) {
            EXPECT_EQ(e.Message(), "Unzulässige Werte: sqlwhere") << bad.toStdString();
        }
    }
    // The field list and the nr value are checked as well, not just sqlwhere.
    EXPECT_THROW(TCMStatus::LGet({"NR from STATUS; --"}, {}, *ds), ELibException);
    EXPECT_THROW(TCMStatus::LGet({{"nr", "1) or (1=1"}}, *ds), ELibException);
}

TEST_F(StatusTest, PostWritesTextsAndFields) {
    const int n = nr();
    // One JSON object feeds both tables: geldsymbol goes to STATUS, the text field Anrede to
    // STATUS_BLOB, whatever the case of its key.
    TCMStatus::LPost(
        QStringLiteral("{\"nr\": %1, \"geldsymbol\": \"CHF\", \"Anrede\": \"Sehr geehrte\"}").arg(n), *ds);
    conn->Commit();
    // A second connection sees committed data only, so the values found there have really been
    // written. It must outlive q, which works with its raw pointers.
    auto other = t.connectAgain();
    TIBQuery q(other.db.get(), other.tr.get());
    // The left join returns the STATUS row even if the text is missing, so a failure would show in
    // the second field alone.
    q.SetSQL("select s.GELDSYMBOL, b.INHALT from STATUS s left join STATUS_BLOB b on b.FELDNAME = 'ANREDE'");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "CHF");
    EXPECT_EQ(q.Fields(1).AsString(), "Sehr geehrte");
}

} // namespace

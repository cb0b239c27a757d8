// The errors of conversions, types, functions and queries as a client
// receives them: SQL Server's number, severity and whole text, with the
// statement's own names and values in place.
#include <gtest/gtest.h>
#include <memory>
#include "mssx_test_server.h"

namespace {

struct expected_error {
    const char* sql;
    int number;
    int severity;
    const char* text;
};

class MssxValueMessages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = std::make_unique<mssx_test_server>("value_messages");
        auto errors = server_->run_script("CREATE DATABASE msgs\nGO\n");
        ASSERT_TRUE(errors.empty()) << errors.front().what();
        errors = server_->run_script(
            "CREATE TABLE t(a int, b int, v varchar(2), n varbinary(4), d date)\nGO\n"
            "CREATE TABLE h(p hierarchyid)\nGO\n",
            "msgs");
        ASSERT_TRUE(errors.empty()) << errors.front().what();
    }
    static void TearDownTestSuite() { server_.reset(); }

    // Each statement on a connection of its own; its first error is compared whole.
    static void expect_errors(const std::vector<expected_error>& cases)
    {
        for (const auto& k : cases) {
            mssx_connection c(server_->dir, server_->sa("msgs"));
            mssx_outcome out = c.execute(k.sql);
            ASSERT_FALSE(out.errors.empty()) << k.sql << ": no error";
            const mssx_error& e = out.errors.front();
            EXPECT_EQ(e.number, k.number) << k.sql;
            EXPECT_EQ(e.severity, k.severity) << k.sql;
            EXPECT_STREQ(e.what(), k.text) << k.sql;
        }
    }

    static std::unique_ptr<mssx_test_server> server_;
};

std::unique_ptr<mssx_test_server> MssxValueMessages::server_;

} // namespace

TEST_F(MssxValueMessages, ConversionsRefuseWithTheValueAndTheTargetType)
{
    expect_errors({
        {"SELECT CAST('abc' AS int)", 245, 16,
         "Conversion failed when converting the varchar value 'abc' to data type int."},
        {"SELECT CAST('1.5' AS int)", 245, 16,
         "Conversion failed when converting the varchar value '1.5' to data type int."},
        {"SELECT CAST(CAST(300 AS int) AS tinyint)", 220, 16,
         "Arithmetic overflow error for data type tinyint, value = 300."},
        {"SELECT CAST('x' AS money)", 235, 16,
         "Cannot convert a char value to money. The char value has incorrect syntax."},
        {"SELECT CAST('x' AS decimal(5,2))", 8114, 16, "Error converting data type varchar to numeric."},
        {"SELECT CAST('x' AS float)", 8114, 16, "Error converting data type varchar to float."},
        {"SELECT CAST(0x01 AS decimal(5,2))", 8114, 16, "Error converting data type varbinary to numeric."},
        {"SELECT CAST('99999' AS decimal(3,0))", 8115, 16,
         "Arithmetic overflow error converting varchar to data type decimal."},
        {"SELECT CAST('1700-01-01' AS datetime)", 242, 16,
         "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."},
        {"SELECT CAST('nonsense' AS date)", 241, 16,
         "Conversion failed when converting date and/or time from character string."},
        {"SELECT CAST('zz' AS uniqueidentifier)", 8169, 16,
         "Conversion failed when converting from a character string to uniqueidentifier."},
    });
}

TEST_F(MssxValueMessages, WritesRefuseWhatTheColumnCannotHold)
{
    expect_errors({
        {"INSERT INTO t(v) VALUES('abc')", 8152, 16, "String or binary data would be truncated."},
        {"INSERT INTO t(n) VALUES('ab')", 257, 16,
         "Implicit conversion from data type varchar to varbinary is not allowed. Use the CONVERT function to run "
         "this query."},
        {"INSERT INTO t(d) VALUES(1)", 206, 16, "Operand type clash: int is incompatible with date"},
    });
}

TEST_F(MssxValueMessages, TypesRefuseTheirArguments)
{
    expect_errors({
        {"CREATE TABLE f(x varchar(9000))", 131, 16,
         "The size (9000) given to the column exceeds the maximum allowed for any data type (8000)."},
        {"CREATE TABLE g(x decimal(40,2))", 2750, 16,
         "Column or parameter #1: Specified column precision 40 is greater than the maximum precision of 38."},
        {"CREATE TABLE g(x decimal(5,6))", 2751, 16,
         "Column or parameter #1: Specified column scale 6 is greater than the specified precision of 5."},
        {"CREATE TABLE g(x time(8))", 1002, 16, "Line 1: Specified scale 8 is invalid."},
    });
}

TEST_F(MssxValueMessages, FunctionsRefuseWithTheirOwnTexts)
{
    expect_errors({
        {"SELECT 1 WHERE 'a' LIKE 'a' ESCAPE 'xy'", 506, 16,
         "The invalid escape character \"xy\" was specified in a LIKE predicate."},
        {"SELECT REPLICATE('abc', 1000000000)", 1101, 16, "The value is too long for the server to hold."},
        {"INSERT INTO h VALUES('bad')", 6522, 16,
         "A .NET Framework error occurred during execution of user-defined routine or aggregate \"hierarchyid\": "
         "HierarchyIdException: 24001: SqlHierarchyId.Parse failed because the input string 'bad' is not a valid "
         "string representation of a SqlHierarchyId node."},
        {"INSERT INTO h VALUES(0x00)", 6522, 16,
         "A .NET Framework error occurred during execution of user-defined routine or aggregate \"hierarchyid\": "
         "HierarchyIdException: 24000: SqlHierarchyId operation failed because HierarchyId object was constructed "
         "from an invalid binary string."},
        {"SELECT CAST(1 AS decimal(5,2)) / CAST(0 AS decimal(5,2))", 8134, 16, "Divide by zero error encountered."},
        {"SELECT CAST(1e308 AS float) * 10", 8115, 16,
         "Arithmetic overflow error converting expression to data type float."},
        {"SELECT DATEADD(year, 1, CAST('9999-06-01' AS date))", 517, 16,
         "Adding a value to a 'date' column caused an overflow."},
        {"SELECT DATEADD(hour, 1, CAST('2020-01-01' AS date))", 9810, 16,
         "The datepart is not supported by date function dateadd for data type date."},
        {"SELECT DATEDIFF(nanosecond, '1900-01-01', '2020-01-01')", 535, 16,
         "The datediff function resulted in an overflow. The number of dateparts separating two date/time "
         "instances is too large. Try to use datediff with a less precise datepart."},
    });
}

TEST_F(MssxValueMessages, QueriesNameWhatTheyCannotFind)
{
    expect_errors({
        {"SELECT * FROM nosuch", 208, 16, "Invalid object name 'nosuch'."},
        {"SELECT * FROM other.dbo.t", 50000, 16,
         "Queries across databases ('other.dbo.t') are not supported by this server."},
        {"SELECT a FROM t WHERE COUNT(*) > 1", 8120, 16,
         "Column is invalid in the select list because it is not contained in either an aggregate function or the "
         "GROUP BY clause."},
        {"EXEC sp_columns", 201, 16,
         "Procedure or function 'sp_columns' expects parameter '@table_name', which was not supplied."},
    });
}

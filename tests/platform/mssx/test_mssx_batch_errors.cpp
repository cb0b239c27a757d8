// The errors and messages of batches, control flow, sessions and SET: each
// one's number, severity, line and text as the client gets them.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "mssx_test_server.h"

namespace {

struct expected_error {
    int number;
    int severity;
    int line;
    const char* text;
};

void expect_error(const mssx_error& e, const expected_error& x, const std::string& batch)
{
    EXPECT_EQ(e.number, x.number) << batch;
    EXPECT_EQ(e.severity, x.severity) << batch;
    EXPECT_EQ(e.line, x.line) << batch;
    EXPECT_STREQ(e.what(), x.text) << batch;
}

// A server with a table t (identity a, one row), t2 (identity) and u (no identity).
struct batch_errors : ::testing::Test {
    mssx_test_server srv{"batch_errors"};
    void SetUp() override
    {
        mssx_connection c(srv.dir, srv.sa());
        auto out = c.execute(
            "CREATE TABLE t (a int IDENTITY, b int); CREATE TABLE t2 (a int IDENTITY); "
            "CREATE TABLE u (b int); INSERT INTO t (b) VALUES (1); "
            "EXEC sp_addtype 'ssn', 'varchar(11)'; CREATE TYPE code FROM int");
        ASSERT_TRUE(out.errors.empty()) << out.errors.front().what();
        // a procedure's text runs to the end of its batch
        out = c.execute("CREATE PROCEDURE p AS SELECT 1");
        ASSERT_TRUE(out.errors.empty()) << out.errors.front().what();
    }
};

} // namespace

TEST_F(batch_errors, EachErrorHasItsNumberSeverityLineAndText)
{
    struct {
        const char* batch;
        expected_error error;
    } cases[] = {
        // found while the batch compiles
        {"DECLARE @a int\nDECLARE @a int",
         {134, 15, 2,
          "The variable name '@a' has already been declared. Variable names must be unique within a query batch or "
          "stored procedure."}},
        {"BREAK", {135, 15, 1, "Cannot use a BREAK statement outside the scope of a WHILE statement."}},
        {"PRINT 1\nCONTINUE", {136, 15, 2, "Cannot use a CONTINUE statement outside the scope of a WHILE statement."}},
        {"RETURN 1", {178, 15, 1, "A RETURN statement with a return value cannot be used in this context."}},
        {"x:\nPRINT 1\nx:",
         {132, 15, 3,
          "The label 'x' has already been declared. Label names must be unique within a query batch or stored "
          "procedure."}},
        {"GOTO nowhere",
         {133, 15, 1,
          "A GOTO statement references the label 'nowhere' but the label has not been "
          "declared."}},
        {"SELECT a INTO x FROM t",
         {102, 15, 1, "SELECT ... INTO is not supported by the embedded server; create the table first."}},
        // sessions and SET
        {"PRINT 1\nSET @v = 1", {137, 15, 2, "Must declare the scalar variable \"@v\"."}},
        {"USE nosuch", {911, 16, 1, "Database 'nosuch' does not exist. Make sure that the name is entered correctly."}},
        {"SET IDENTITY_INSERT nosuch ON", {208, 16, 1, "Invalid object name 'nosuch'."}},
        {"SET IDENTITY_INSERT u ON",
         {8106, 16, 1, "Table 'dbo.u' does not have the identity property. Cannot perform SET operation."}},
        {"SET IDENTITY_INSERT t ON\nSET IDENTITY_INSERT t2 ON",
         {8107, 16, 2,
          "IDENTITY_INSERT is already ON for table 'master.dbo.t'. Cannot perform SET operation for table "
          "'dbo.t2'."}},
        {"SET DATEFORMAT xyz", {2741, 16, 1, "SET DATEFORMAT date order 'xyz' is invalid."}},
        {"SET FOOBAR ON", {195, 15, 1, "'FOOBAR' is not a recognized SET option."}},
        {"DBCC CHECKDB", {50000, 16, 1, "DBCC is not supported by the embedded server."}},
        {"SELECT b FROM t\nCROSS APPLY (SELECT 1 AS x) y",
         {50000, 16, 2, "CROSS APPLY is not supported by the embedded server."}},
        {"SELECT b FROM t OUTER APPLY (SELECT t.b AS x) AS y",
         {50000, 16, 1, "OUTER APPLY is not supported by the embedded server."}},
        // EXEC, procedures and alias types
        {"EXEC sp_executesql",
         {201, 16, 1, "Procedure or function 'sp_executesql' expects parameter '@statement', which was not supplied."}},
        {"EXEC sp_addtype",
         {201, 16, 1, "Procedure or function 'sp_addtype' expects parameter '@phystype', which was not supplied."}},
        {"EXEC sp_addextendedproperty",
         {201, 16, 1,
          "Procedure or function 'sp_addextendedproperty' expects parameter '@name', which was not supplied."}},
        {"EXEC sp_executesql N'SELECT @p', N'@p int', @p = 1, @r = 2",
         {8145, 16, 1, "@r is not a parameter for procedure sp_executesql."}},
        {"EXEC sp_executesql N'SELECT @p', N'@p int', 1, 2",
         {8144, 16, 1, "Procedure or function sp_executesql has too many arguments specified."}},
        {"EXEC sp_executesql N'SELECT @p, @q', N'@p int, @q int', @p = 1",
         {8178, 16, 1,
          "The parameterized query '(@p int, @q int)SELECT @p, @q' expects the parameter '@q', which was not "
          "supplied."}},
        {"DECLARE @x int = 1\nEXEC sp_executesql N'SELECT @x', N'@p int', 1",
         {137, 15, 1, "Must declare the scalar variable \"@x\"."}},
        {"EXEC nosuchproc", {2812, 16, 1, "Could not find stored procedure 'nosuchproc'."}},
        {"EXEC p", {50000, 16, 1, "Stored procedure 'p' is kept but cannot be run by this server."}},
        {"EXEC sp_addtype 'ssn', 'varchar(11)'",
         {15029, 16, 1, "The data type 'ssn' already exists in the current database."}},
        {"CREATE TYPE code FROM int",
         {219, 16, 1, "The type 'code' already exists, or you do not have permission to create it."}},
        {"CREATE TYPE rows AS TABLE (a int)",
         {50000, 16, 1,
          "CREATE TYPE other than an alias type (CREATE TYPE ... FROM) is not supported by the embedded server."}},
        // errors scripts raise
        {"THROW",
         {10704, 15, 1,
          "To rethrow an error, a THROW statement must be used inside a CATCH block. Insert the THROW statement "
          "inside a CATCH block, or add error parameters to the THROW statement."}},
        {"THROW 1, 'x', 1",
         {35100, 16, 1,
          "The error number specified in THROW is invalid. The number must be from 50000 through 2147483647."}},
        {"RAISERROR('x', 19, 1)",
         {2754, 16, 1,
          "Error severity levels greater than 18 can only be specified by members of the sysadmin role, using the "
          "WITH LOG option."}},
        // control flow and cursors
        {"BEGIN\nx: PRINT 1\nEND\nGOTO x",
         {50000, 16, 4, "GOTO to a label inside a block is not supported by the embedded server."}},
        {"DECLARE c CURSOR FOR SELECT a FROM t\nDECLARE c CURSOR FOR SELECT a FROM t",
         {16915, 16, 2, "A cursor with the name 'c' already exists."}},
        {"OPEN nosuch", {16916, 16, 1, "A cursor with the name 'nosuch' does not exist."}},
        {"FETCH NEXT FROM nosuch", {16916, 16, 1, "A cursor with the name 'nosuch' does not exist."}},
        {"DECLARE c CURSOR FOR SELECT a FROM t\nCLOSE c", {16917, 16, 2, "Cursor is not open."}},
        {"DECLARE c CURSOR FOR SELECT a FROM t\nFETCH NEXT FROM c", {16917, 16, 2, "Cursor is not open."}},
        {"DECLARE c CURSOR FOR SELECT a FROM t OPEN c\nOPEN c", {16905, 16, 2, "The cursor is already open."}},
        {"DECLARE c CURSOR FOR SELECT a FROM t OPEN c DECLARE @x int, @y int\nFETCH NEXT FROM c INTO @x, @y",
         {16924, 16, 2,
          "Cursorfetch: The number of variables declared in the INTO list must match that of selected columns."}},
        {"DECLARE c CURSOR FOR SELECT a FROM t OPEN c\nFETCH NEXT FROM c INTO @zz",
         {137, 15, 2, "Must declare the scalar variable \"@ZZ\"."}},
        {"FETCH PRIOR FROM c", {50000, 16, 1, "FETCH PRIOR is not supported by the embedded server."}},
    };
    for (const auto& k : cases) {
        mssx_connection c(srv.dir, srv.sa());
        mssx_outcome out = c.execute(k.batch);
        ASSERT_FALSE(out.errors.empty()) << k.batch;
        expect_error(out.errors.front(), k.error, k.batch);
    }
}

TEST_F(batch_errors, LoopLimitsLoginsUseAndTheEndOfASession)
{
    mssx_connection c(srv.dir, srv.sa());
    c.set_loop_limit(5);
    mssx_outcome out = c.execute("PRINT 0\nWHILE 1 = 1 PRINT 1");
    ASSERT_EQ(out.errors.size(), 1u);
    expect_error(out.errors[0],
                 {50000, 16, 2, "The batch ended after 5 iterations of its WHILE loops, the embedded server's limit."},
                 "WHILE");
    out = c.execute("x: PRINT 1 GOTO x");
    ASSERT_EQ(out.errors.size(), 1u);
    expect_error(out.errors[0],
                 {50000, 16, 0, "The batch ended after 5 iterations of its loops, the embedded server's limit."},
                 "GOTO");

    out = c.execute("USE master");
    EXPECT_TRUE(out.errors.empty());
    EXPECT_EQ(out.messages, std::vector<std::string>{"Changed database context to 'master'."});

    try {
        mssx_connection other(srv.dir, srv.sa("nosuch"));
        ADD_FAILURE() << "a database that does not exist was opened";
    } catch (const mssx_error& e) {
        expect_error(e, {4060, 11, 0, "Cannot open database \"nosuch\" requested by the login. The login failed."},
                     "login");
    }

    out = c.execute("RAISERROR('the end', 20, 1) WITH LOG");
    ASSERT_EQ(out.errors.size(), 1u);
    expect_error(out.errors[0], {50000, 20, 1, "the end"}, "RAISERROR");
    EXPECT_TRUE(c.closed());
    try {
        c.execute("PRINT 1");
        ADD_FAILURE() << "a closed session ran a batch";
    } catch (const mssx_error& e) {
        expect_error(
            e, {0, 20, 0, "A severe error occurred on the current command. The results, if any, should be discarded."},
            "closed");
    }
}

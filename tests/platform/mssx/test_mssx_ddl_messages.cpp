// What the server answers to CREATE, ALTER and DROP it refuses: SQL Server's
// number, severity and whole text, with the names of the statement in place.
#include <gtest/gtest.h>
#include "mssx_test_server.h"

namespace {

struct refusal {
    const char* sql;
    const char* expected; // "number severity: text"
};

const char* const k_setup[] = {
    "CREATE TABLE dbo.p (id int NOT NULL CONSTRAINT pk_p PRIMARY KEY, v int NULL)",
    "CREATE INDEX ix_v ON dbo.p(v)",
    ("CREATE TABLE dbo.c (id int NOT NULL, pid int NULL CONSTRAINT fk_c REFERENCES dbo.p(id), "
     "d int NOT NULL CONSTRAINT df_d DEFAULT 1)"),
    "INSERT INTO dbo.c (id) VALUES (1)",
    "INSERT INTO dbo.c (id) VALUES (2)",
};

const refusal k_refusals[] = {
    // CREATE TABLE
    {"CREATE TABLE dbo.p (x int)", "2714 16: There is already an object named 'p' in the database."},
    {"CREATE TABLE nosuch.t (x int)",
     "2760 16: The specified schema name \"nosuch\" either does not exist or you do not have permission to use it."},
    {"CREATE TABLE dbo.t (a int, a int)",
     "2705 16: Column names in each table must be unique. Column name 'a' in table 't' is specified more than once."},
    {"CREATE TABLE dbo.t (a int, b int IDENTITY, c int IDENTITY)",
     "2744 16: Multiple identity columns specified for table 't'. Only one identity column per table is allowed."},
    {"CREATE TABLE dbo.t (a varchar(5) IDENTITY)",
     "2749 16: Identity column 'a' must be of data type int, bigint, smallint, tinyint, or decimal or numeric with a "
     "scale of 0, and constrained to be nonnullable."},
    {"CREATE TABLE dbo.t (a timestamp, b rowversion)",
     "2738 16: A table can only have one timestamp column. Because table 't' already has one, the column 'b' cannot "
     "be added."},
    {"CREATE TABLE dbo.t (a int PRIMARY KEY, b int PRIMARY KEY)",
     "8110 16: Cannot add multiple PRIMARY KEY constraints to table 't'."},
    {"CREATE TABLE dbo.t (a int, CONSTRAINT fk_t FOREIGN KEY (a) REFERENCES dbo.nosuch(id))",
     "1767 16: Foreign key 'fk_t' references invalid table 'dbo.nosuch'."},
    {"CREATE TABLE dbo.t (a int, CONSTRAINT fk_t FOREIGN KEY (a, a) REFERENCES dbo.p(id))",
     "8139 16: Number of referencing columns in foreign key differs from number of referenced columns, table "
     "'dbo.t'."},
    {"CREATE TABLE dbo.t (a int, PRIMARY KEY (nosuch))",
     "1911 16: Column name 'nosuch' does not exist in the target table or view."},
    {"CREATE TABLE dbo.t (a int, CONSTRAINT fk_t FOREIGN KEY (nosuch) REFERENCES dbo.p(id))",
     "1769 16: Foreign key 'fk_t' references invalid column 'nosuch' in referencing table 't'."},
    // CREATE INDEX
    {"CREATE INDEX ix ON dbo.nosuch(a)",
     "1088 16: Cannot find the object \"nosuch\" because it does not exist or you do not have permissions."},
    {"CREATE INDEX ix_v ON dbo.p(v)",
     "1913 16: The operation failed because an index or statistics with name 'ix_v' already exists on table "
     "'dbo.p'."},
    {"CREATE CLUSTERED INDEX ix_w ON dbo.p(v)",
     "1902 16: Cannot create more than one clustered index on table 'dbo.p'. Drop the existing clustered index "
     "'pk_p' before creating another."},
    {"CREATE UNIQUE INDEX ux ON dbo.c(d)",
     "1505 16: The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the object name "
     "'dbo.c' and the index name 'ux'."},
    // ALTER TABLE, ALTER DATABASE
    {"ALTER TABLE dbo.nosuch ADD x int",
     "4902 16: Cannot find the object \"dbo.nosuch\" because it does not exist or you do not have permissions."},
    {"ALTER TABLE dbo.c ALTER COLUMN nosuch int",
     "4924 16: ALTER TABLE ALTER COLUMN failed because column 'nosuch' does not exist in table 'c'."},
    {"ALTER TABLE dbo.c ALTER COLUMN pid int NOT NULL",
     "515 16: Cannot insert the value NULL into column 'pid', table 'msgs.dbo.c'; column does not allow nulls. "
     "UPDATE fails."},
    {"ALTER TABLE dbo.c DROP CONSTRAINT nope", "3728 16: 'nope' is not a constraint."},
    {"ALTER TABLE dbo.c ADD CONSTRAINT fk_c FOREIGN KEY (id) REFERENCES dbo.p(id)",
     "2714 16: There is already an object named 'fk_c' in the database."},
    {"ALTER TABLE dbo.p ADD CONSTRAINT pk_q PRIMARY KEY (v)",
     "1779 16: Table 'p' already has a primary key defined on it."},
    {"ALTER TABLE dbo.c ADD CONSTRAINT pk_c PRIMARY KEY (pid)",
     "8111 16: Cannot define PRIMARY KEY constraint on nullable column in table 'c'."},
    {"ALTER TABLE dbo.c ADD CONSTRAINT fk_x FOREIGN KEY (id) REFERENCES dbo.c(id)",
     "1776 16: There are no primary or candidate keys in the referenced table 'dbo.c' that match the referencing "
     "column list in the foreign key 'fk_x'."},
    {"ALTER TABLE dbo.c ADD CONSTRAINT df_x DEFAULT 0 FOR nosuch",
     "1752 16: Column 'nosuch' in table 'c' is invalid for creating a default constraint."},
    {"ALTER TABLE dbo.c ADD CONSTRAINT df_x DEFAULT 2 FOR d", "1781 16: Column already has a DEFAULT bound to it."},
    {"ALTER TABLE dbo.c ADD z int NOT NULL",
     "4901 16: ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT definition "
     "specified, or the column being added is an identity or timestamp column, or alternatively if none of the "
     "previous conditions are satisfied the table must be empty to allow addition of this column. Column 'z' cannot "
     "be added to non-empty table 'c' because it does not satisfy these conditions."},
    {"ALTER DATABASE msgs MODIFY NAME = other",
     "50000 16: ALTER DATABASE other than ALTER DATABASE ... SET is not supported by the embedded server."},
    // DROP
    {"DROP INDEX nope ON dbo.p",
     "3701 16: Cannot drop the index 'p.nope', because it does not exist or you do not have permission."},
    {"DROP INDEX pk_p ON dbo.p",
     "3723 16: An explicit DROP INDEX is not allowed on index 'dbo.p.pk_p'. It is being used for PRIMARY KEY "
     "constraint enforcement."},
    {"DROP TABLE dbo.p",
     "3726 16: Could not drop object 'dbo.p' because it is referenced by a FOREIGN KEY constraint."},
    {"DROP VIEW dbo.nosuch",
     "3701 16: Cannot drop the view 'nosuch', because it does not exist or you do not have permission."},
    {"DROP SCHEMA nosuch",
     "3701 16: Cannot drop the schema 'nosuch', because it does not exist or you do not have permission."},
    {"DROP XML SCHEMA COLLECTION dbo.nosuch",
     "3701 16: Cannot drop the XML schema collection 'nosuch', because it does not exist or you do not have "
     "permission."},
    {"DROP DATABASE nosuch",
     "3701 16: Cannot drop the database 'nosuch', because it does not exist or you do not have permission."},
    {"DROP DATABASE msgs", "3702 16: Cannot drop database \"msgs\" because it is currently in use."},
    {"DROP DATABASE master", "3708 16: Cannot drop the database 'master' because it is a system database."},
    {"CREATE DATABASE msgs", "1801 16: Database 'msgs' already exists. Choose a different database name."},
};

std::string shown(const mssx_error& e)
{
    return std::to_string(e.number) + " " + std::to_string(e.severity) + ": " + e.what();
}

} // namespace

TEST(MssxDdlMessages, EachRefusalCarriesTheServersNumberSeverityAndText)
{
    mssx_test_server srv("ddl_messages");
    {
        mssx_connection master(srv.dir, srv.sa());
        mssx_outcome made = master.execute("CREATE DATABASE msgs");
        ASSERT_TRUE(made.errors.empty()) << made.errors.front().what();
    }
    mssx_connection c(srv.dir, srv.sa("msgs"));
    for (const char* sql : k_setup) {
        mssx_outcome out = c.execute(sql);
        ASSERT_TRUE(out.errors.empty()) << sql << ": " << out.errors.front().what();
    }
    for (const refusal& r : k_refusals) {
        mssx_outcome out = c.execute(r.sql);
        ASSERT_EQ(out.errors.size(), 1u) << r.sql;
        EXPECT_EQ(shown(out.errors.front()), r.expected) << r.sql;
    }
}

// The errors INSERT, UPDATE, TRUNCATE and BULK INSERT raise, as a client
// receives them: number, severity and the whole text, one row per case.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "mssx_test_server.h"

namespace {

struct error_case {
    const char* sql;
    int number;
    int severity;
    std::string text;
};

// Runs each statement on the connection and compares the one error it raises.
void expect_errors(mssx_connection& c, const std::vector<error_case>& cases)
{
    for (const error_case& k : cases) {
        mssx_outcome out = c.execute(k.sql);
        ASSERT_EQ(out.errors.size(), 1u) << k.sql;
        EXPECT_EQ(out.errors[0].number, k.number) << k.sql;
        EXPECT_EQ(out.errors[0].severity, k.severity) << k.sql;
        EXPECT_EQ(std::string(out.errors[0].what()), k.text) << k.sql;
    }
}

void run(mssx_connection& c, const std::string& sql)
{
    mssx_outcome out = c.execute(sql);
    ASSERT_TRUE(out.errors.empty()) << sql << ": " << out.errors.front().what();
}

} // namespace

TEST(MssxDmlMessages, InsertUpdateAndTruncateErrors)
{
    mssx_test_server srv("dml_messages");
    mssx_connection c(srv.dir, srv.sa());
    run(c, "CREATE TABLE p (id int NOT NULL PRIMARY KEY)");
    run(c, "INSERT INTO p VALUES (1)");
    run(c,
        "CREATE TABLE t (id int IDENTITY(1,1), k int NOT NULL, v int NOT NULL, u int NULL, w int NULL, p_id int NULL, "
        "c AS k * 2, ts rowversion, CONSTRAINT pk_t PRIMARY KEY (k), CONSTRAINT ck_t CHECK (v > 0), "
        "CONSTRAINT uq_t UNIQUE (w), CONSTRAINT fk_t FOREIGN KEY (p_id) REFERENCES p (id))");
    run(c, "CREATE UNIQUE INDEX ux_t ON t (u)");
    run(c, "CREATE TABLE ti (id tinyint IDENTITY(255,1), v int NULL)");
    run(c, "INSERT INTO ti (v) VALUES (1)");
    run(c, "CREATE VIEW vw AS SELECT k FROM t");
    run(c, "INSERT INTO t (k, v, u, w) VALUES (1, 1, 1, 1)");
    const std::string db = mssx_cell(c.execute("SELECT DB_NAME()").results.at(0), 0, 0);
    const std::string not_null =
        "Cannot insert the value NULL into column 'v', table '" + db + ".dbo.t'; column does not allow nulls. ";
    expect_errors(
        c,
        {
            {"INSERT INTO t (k, v, c) VALUES (2, 1, 1)", 271, 16,
             "The column \"c\" cannot be modified because it is either a computed column or is the result of a UNION "
             "operator."},
            {"INSERT INTO t (id, k, v) VALUES (5, 2, 1)", 544, 16,
             "Cannot insert explicit value for identity column in table 't' when IDENTITY_INSERT is set to OFF."},
            {"INSERT INTO t (k, v, ts) VALUES (2, 1, 0x01)", 273, 16,
             "Cannot insert an explicit value into a timestamp column. Use INSERT with a column list to exclude the "
             "timestamp column, or insert a DEFAULT into the timestamp column."},
            {"INSERT INTO t (k, v) VALUES (2, NULL)", 515, 16, not_null + "INSERT fails."},
            {"INSERT INTO t (k, v) VALUES (2, 0)", 547, 16,
             "The INSERT statement conflicted with the CHECK constraint \"ck_t\". The conflict occurred in database "
             "\"" +
                 db + "\", table \"dbo.t\", column 'v'."},
            {"INSERT INTO t (k, v, p_id) VALUES (2, 1, 9)", 547, 16,
             "The INSERT statement conflicted with the FOREIGN KEY constraint \"fk_t\". The conflict occurred in "
             "database \"" +
                 db + "\", table \"dbo.p\", column 'id'."},
            {"INSERT INTO t (k, v) VALUES (1, 1)", 2627, 14,
             "Violation of PRIMARY KEY constraint 'pk_t'. Cannot insert duplicate key in object 'dbo.t'. The "
             "duplicate key value is (1)."},
            {"INSERT INTO t (k, v, w) VALUES (2, 1, 1)", 2627, 14,
             "Violation of UNIQUE KEY constraint 'uq_t'. Cannot insert duplicate key in object 'dbo.t'. The "
             "duplicate key value is (1)."},
            {"INSERT INTO t (k, v, u) VALUES (2, 1, 1)", 2601, 14,
             "Cannot insert duplicate key row in object 'dbo.t' with unique index 'ux_t'. The duplicate key value is "
             "(1)."},
            {"INSERT INTO ti (v) VALUES (2)", 8115, 16,
             "Arithmetic overflow error converting IDENTITY to data type tinyint."},
            {"INSERT INTO vw VALUES (1)", 4405, 16,
             "View or function 'vw' is not updatable because the modification affects multiple base tables."},
            {"INSERT INTO nosuch VALUES (1)", 208, 16, "Invalid object name 'nosuch'."},
            {"INSERT INTO t (k, nosuch) VALUES (1, 1)", 207, 16, "Invalid column name 'nosuch'."},
            {"INSERT INTO p VALUES (1, 2)", 213, 16,
             "Column name or number of supplied values does not match table definition."},
            {"INSERT INTO t (k, v) VALUES (2, 1, 3)", 110, 16,
             "There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number "
             "of values in the VALUES clause must match the number of columns specified in the INSERT statement."},
            {"INSERT INTO t (k, v, u) VALUES (2, 1)", 109, 16,
             "There are more columns in the INSERT statement than values specified in the VALUES clause. The number "
             "of values in the VALUES clause must match the number of columns specified in the INSERT statement."},
            {"INSERT INTO t (k, v, u) SELECT 2, 1", 120, 16,
             "The select list for the INSERT statement contains fewer items than the insert list. The number of "
             "SELECT values must match the number of INSERT columns."},
            {"TRUNCATE TABLE nosuch", 4701, 16,
             "Cannot find the object \"nosuch\" because it does not exist or you do not have permissions."},
            {"UPDATE t SET id = 1", 8102, 16, "Cannot update identity column 'id'."},
            {"UPDATE t SET ts = 0x01", 272, 16, "Cannot update a timestamp column."},
            {"UPDATE t SET c = 1", 271, 16,
             "The column \"c\" cannot be modified because it is either a computed column or is the result of a UNION "
             "operator."},
            {"UPDATE t SET v = NULL", 515, 16, not_null + "UPDATE fails."},
            {"UPDATE t SET v = u + NULL", 515, 16, not_null + "UPDATE fails."},
            {"UPDATE nosuch SET v = 1", 208, 16, "Invalid object name 'nosuch'."},
            {"UPDATE t SET nosuch = 1", 207, 16, "Invalid column name 'nosuch'."},
        });
    run(c, "SET IDENTITY_INSERT t ON");
    expect_errors(c, {
                         {"INSERT INTO t VALUES (2, 1, NULL, NULL, NULL)", 8101, 16,
                          "An explicit value for the identity column in table 'dbo.t' can only be specified when a "
                          "column list is used and IDENTITY_INSERT is ON."},
                         {"INSERT INTO t (k, v) VALUES (2, 1)", 545, 16,
                          "Explicit value must be specified for identity column in table 't' either when "
                          "IDENTITY_INSERT is set to ON or when a replication user is inserting into a NOT FOR "
                          "REPLICATION identity column."},
                     });
}

TEST(MssxDmlMessages, BulkInsertErrors)
{
    mssx_test_server srv("bulk_messages");
    const std::string data = srv.dir + "/data";
    std::filesystem::create_directories(data);
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(data + "/" + name, std::ios::binary) << text;
    };
    write("two.txt", "1\tx\r\n");
    write("short.txt", "1");
    write("hex.txt", "1\tZZ\r\n");
    write("quotes.csv", "\"1\"x,a\r\n");
    write("beyond.fmt", "9.0\n1\n1 SQLCHAR 0 12 \"\\n\" 9 id \"\"\n");
    write("open.fmt", "9.0\n1\n1 SQLCHAR 0 12 \"\\n 1 id\n");
    write("letters.fmt", "9.0\nx\n");
    write("header.fmt", "9.0\n");
    write("count.fmt", "9.0\n2\n1 SQLCHAR 0 12 \"\\n\" 1 id \"\"\n");
    write("field.fmt", "9.0\n1\n2 SQLCHAR 0 12 \"\\n\" 1 id \"\"\n");
    write("xml.fmt", "<?xml version=\"1.0\"?>\n<BCPFORMAT/>\n");
    write("native.fmt", "9.0\n1\n1 SQLINT 0 4 \"\" 1 id \"\"\n");
    write("mixed.fmt", "9.0\n2\n1 SQLCHAR 0 12 \"\\t\" 1 id \"\"\n2 SQLNCHAR 0 12 \"\\n\" 2 b \"\"\n");
    write("prefix.fmt", "9.0\n1\n1 SQLCHAR 2 12 \"\\n\" 1 id \"\"\n");
    write("unended.fmt", "9.0\n1\n1 SQLCHAR 0 12 \"\" 1 id \"\"\n");
    mssx_connection c(srv.dir, srv.sa());
    c.set_data_dir(data);
    run(c, "CREATE TABLE b (id int NULL, bin varbinary(4) NULL)");
    const std::string not_supported = " is not supported by the embedded server.";
    const std::string bad_format = "Cannot bulk load. Invalid format file: ";
    expect_errors(
        c, {
               {"BULK INSERT b FROM 'two.txt' WITH (DATAFILETYPE = 'native')", 50000, 16,
                "DATAFILETYPE = 'native'" + not_supported},
               {"BULK INSERT b FROM 'two.txt' WITH (CODEPAGE = 'OEM')", 50000, 16, "CODEPAGE = 'OEM'" + not_supported},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMAT = 'JSON')", 50000, 16, "FORMAT = 'JSON'" + not_supported},
               {"BULK INSERT b FROM 'two.txt' WITH (ERRORFILE = 'e.txt')", 50000, 16,
                "BULK INSERT ... WITH (ERRORFILE)" + not_supported},
               {"BULK INSERT nosuch FROM 'two.txt'", 208, 16, "Invalid object name 'nosuch'."},
               {"BULK INSERT b FROM 'missing.txt'", 4860, 16,
                "Cannot bulk load. The file \"missing.txt\" does not exist or you don't have file access rights."},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMATFILE = 'missing.fmt')", 4861, 16,
                "Cannot bulk load because the file \"missing.fmt\" could not be opened."},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMATFILE = 'beyond.fmt')", 4822, 16,
                "Cannot bulk load. Invalid column number in the format file \"beyond.fmt\"."},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMATFILE = 'open.fmt')", 4823, 16,
                bad_format + "a terminator is not closed."},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMATFILE = 'letters.fmt')", 4823, 16, bad_format + "'x'."},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMATFILE = 'header.fmt')", 4823, 16,
                bad_format + "no version and count."},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMATFILE = 'count.fmt')", 4823, 16,
                bad_format + "the count is not that of the fields."},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMATFILE = 'field.fmt')", 4823, 16, bad_format + "field 1."},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMATFILE = 'xml.fmt')", 50000, 16,
                "XML format files" + std::string(" are not supported by the embedded server.")},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMATFILE = 'native.fmt')", 50000, 16,
                "Format file fields of type SQLINT are not supported by the embedded server."},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMATFILE = 'mixed.fmt')", 50000, 16,
                "Format files mixing SQLCHAR and SQLNCHAR are not supported by the embedded server."},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMATFILE = 'prefix.fmt')", 50000, 16,
                "Prefix lengths are not supported by the embedded server."},
               {"BULK INSERT b FROM 'two.txt' WITH (FORMATFILE = 'unended.fmt')", 50000, 16,
                "Fields without a terminator are not supported by the embedded server."},
               {"BULK INSERT b FROM 'short.txt'", 4832, 16,
                "Bulk load: An unexpected end of file was encountered in the data file."},
               {"BULK INSERT b FROM 'quotes.csv' WITH (FORMAT = 'CSV', FIELDTERMINATOR = ',')", 4879, 16,
                "Bulk load failed due to invalid column value in CSV data file at row 1, column 1."},
           });
    // hex digits that spell no bytes are a conversion error of their row
    mssx_outcome out = c.execute("BULK INSERT b FROM 'hex.txt' WITH (MAXERRORS = 0)");
    ASSERT_EQ(out.errors.size(), 2u);
    EXPECT_EQ(out.errors[0].number, 4864);
    EXPECT_EQ(std::string(out.errors[0].what()),
              "Bulk load data conversion error (type mismatch or invalid character for the specified codepage) for "
              "row 1, column 2 (bin).");
    EXPECT_EQ(out.errors[1].number, 4865);
    EXPECT_EQ(std::string(out.errors[1].what()),
              "Cannot bulk load because the maximum number of errors (0) was exceeded.");
    EXPECT_EQ(mssx_cell(c.execute("SELECT COUNT(*) FROM b").results.at(0), 0, 0), "0");
}

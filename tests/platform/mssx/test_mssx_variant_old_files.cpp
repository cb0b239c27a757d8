// Database files of older builds kept some sql_variant values plain and the
// columns without sql_variant's collation: opening them tags the values and
// gives the columns the collation, so they compare as SQL Server compares.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "mssx_test_server.h"
#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_server.h"
#include "platform/mssx/mssx_variant.h"

namespace {

void raw_exec(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    std::string text = message ? message : "";
    sqlite3_free(message);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << text;
}

int64_t raw_count(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return -1;
    int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

const std::string k_collated_tables =
    std::string("SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '% COLLATE ") + k_mssx_variant_collation + "%'";

// Rewrites the file's storage as an older build left it: no collation on
// sql_variant columns, indexes in SQLite's own order; `extra` then writes
// values in their old plain form.
void make_old_style(const std::string& file, const std::string& extra)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    mssx_register_expression_functions(db);
    int64_t version = raw_count(db, "PRAGMA schema_version");
    raw_exec(db, std::string("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, ' COLLATE ") +
                     k_mssx_variant_collation + "', '') WHERE name NOT LIKE 'mssx%'; PRAGMA schema_version = " +
                     std::to_string(version + 1) + "; PRAGMA writable_schema = OFF;");
    sqlite3_close(db);
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    raw_exec(db, "REINDEX \"dbo.t\"");
    raw_exec(db, extra);
    EXPECT_EQ(raw_count(db, k_collated_tables), 0);
    sqlite3_close(db);
}

std::string integrity(const std::string& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "cannot open";
    mssx_register_expression_functions(db);
    sqlite3_stmt* st = nullptr;
    std::string out = "cannot check";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

int64_t file_count(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
    mssx_register_expression_functions(db);
    int64_t n = raw_count(db, sql);
    sqlite3_close(db);
    return n;
}

class MssxVariantOldFiles : public ::testing::Test {
protected:
    mssx_test_server server{"variant_old_files"};

    std::string make_database(const std::string& name)
    {
        auto errors = server.run_script("CREATE DATABASE " + name + "\nGO\nUSE " + name +
                                        "\nCREATE TABLE t (id int NOT NULL, x sql_variant NOT NULL PRIMARY KEY)\n"
                                        "INSERT INTO t VALUES (1, CAST(42.00 AS decimal(4,2))), (2, CAST(7 AS "
                                        "smallint)), (3, 103), (4, 104), (5, 105), (6, 106)\n");
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front().what());
        return mssx_server(server.dir).database_file(name);
    }
};

} // namespace

TEST_F(MssxVariantOldFiles, PlainValuesAreTaggedAndCompareByTheirFamilyOnOpen)
{
    std::string file = make_database("oldvariants");
    // what older builds stored plain: an int, text, bytes and a float
    make_old_style(file,
                   "UPDATE \"dbo.t\" SET x = 5 WHERE id = 3; UPDATE \"dbo.t\" SET x = 'abc' WHERE id = 4; "
                   "UPDATE \"dbo.t\" SET x = X'01FF' WHERE id = 5; UPDATE \"dbo.t\" SET x = 0.5 WHERE id = 6");
    mssx_result r = server.query("oldvariants", "SELECT id, x, SQL_VARIANT_PROPERTY(x, 'BaseType') FROM t ORDER BY x");
    const std::vector<std::vector<std::string>> expected = {{"5", "01FF", "varbinary"}, {"4", "abc", "nvarchar"},
                                                            {"3", "5", "int"},          {"2", "7", "smallint"},
                                                            {"1", "42.00", "decimal"},  {"6", "0.5", "float"}};
    ASSERT_EQ(r.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t c = 0; c < expected[i].size(); ++c) EXPECT_EQ(mssx_cell(r, i, c), expected[i][c]) << i << c;
    mssx_result found = server.query("oldvariants", "SELECT id FROM t WHERE x = 5.0 OR x = 'ABC ' ORDER BY id");
    ASSERT_EQ(found.rows.size(), 2u);
    EXPECT_EQ(mssx_cell(found, 0, 0), "3");
    EXPECT_EQ(mssx_cell(found, 1, 0), "4");
    EXPECT_GT(file_count(file, k_collated_tables), 0);
    EXPECT_EQ(file_count(file, "SELECT COUNT(*) FROM \"dbo.t\" WHERE typeof(x) <> 'text'"), 0);
    EXPECT_EQ(integrity(file), "ok");
    // the key compares by value now: an int equal to the decimal is a duplicate
    auto errors = server.run_script("INSERT INTO t VALUES (7, 42)", "oldvariants");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().number, 2627);
}

TEST_F(MssxVariantOldFiles, AnOldFileWithKeysEqualByValueIsRefusedAndLeftAsItWas)
{
    std::string file = make_database("dupvariants");
    // a plain 42 beside the decimal 42.00: two keys to the older build, one to SQL Server
    make_old_style(file, "UPDATE \"dbo.t\" SET x = 42 WHERE id = 3");
    mssx_connection c(server.dir, server.sa());
    mssx_outcome out = c.execute("USE dupvariants");
    ASSERT_FALSE(out.errors.empty());
    EXPECT_NE(std::string(out.errors.front().what()).find("sql_variant keys"), std::string::npos)
        << out.errors.front().what();
    EXPECT_EQ(file_count(file, k_collated_tables), 0);
    EXPECT_EQ(file_count(file, "SELECT COUNT(*) FROM \"dbo.t\" WHERE typeof(x) = 'integer'"), 1);
}

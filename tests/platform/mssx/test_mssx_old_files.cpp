// Database files written by older builds, whose text columns compared with
// SQLite's NOCASE (trailing blanks counted), are moved to the padded
// comparison when they are opened.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "mssx_test_server.h"
#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_server.h"

namespace {

// Runs SQL on a raw handle; the test fails on an error.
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

// Rewrites a database's storage tables as the older build made them:
// NOCASE text columns; `extra` then runs under that comparison.
void make_old_style(const std::string& file, const std::string& extra)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    mssx_register_expression_functions(db);
    int64_t version = raw_count(db, "PRAGMA schema_version");
    raw_exec(db, std::string("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, ' COLLATE ") +
                     k_mssx_padded_ci + "', ' COLLATE NOCASE') WHERE name NOT LIKE 'mssx%'; PRAGMA schema_version = " +
                     std::to_string(version + 1) + "; PRAGMA writable_schema = OFF;");
    sqlite3_close(db);
    // a fresh handle reads the rewritten schema
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    raw_exec(db, "REINDEX NOCASE");
    if (!extra.empty()) raw_exec(db, extra);
    EXPECT_GT(raw_count(db,
                        "SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '% COLLATE NOCASE%' AND name NOT "
                        "LIKE 'mssx%'"),
              0);
    sqlite3_close(db);
}

// PRAGMA integrity_check of the file: "ok" when every index matches its table.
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

int64_t old_style_objects(const std::string& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
    int64_t n = raw_count(
        db, "SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '% COLLATE NOCASE%' AND name NOT LIKE 'mssx%'");
    sqlite3_close(db);
    return n;
}

class MssxOldFiles : public ::testing::Test {
protected:
    mssx_test_server server{"old_files"};

    std::string make_database(const std::string& name)
    {
        auto errors = server.run_script("CREATE DATABASE " + name + "\nGO\nUSE " + name +
                                        "\nCREATE TABLE t (k varchar(10) NOT NULL PRIMARY KEY, v int NULL)\n"
                                        "INSERT INTO t VALUES ('abc', 1), ('B', 2)\n");
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front().what());
        return mssx_server(server.dir).database_file(name);
    }
};

} // namespace

TEST_F(MssxOldFiles, AnOldFileIsMovedToThePaddedComparisonOnOpen)
{
    std::string file = make_database("olddb");
    make_old_style(file, "INSERT INTO \"dbo.t\"(k, v) VALUES ('x', 3)");
    // under NOCASE 'x ' was another key; the moved file finds 'x' for it
    mssx_result r = server.query("olddb", "SELECT v FROM t WHERE k = 'x  ' OR k = 'ABC' ORDER BY v");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(mssx_cell(r, 0, 0), "1");
    EXPECT_EQ(mssx_cell(r, 1, 0), "3");
    EXPECT_EQ(old_style_objects(file), 0);
    EXPECT_EQ(integrity(file), "ok");
    // the key is unique by the padded comparison now
    auto errors = server.run_script("INSERT INTO t VALUES ('b  ', 4)", "olddb");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().number, 2627);
    EXPECT_EQ(mssx_cell(server.query("olddb", "SELECT COUNT(*) FROM t"), 0, 0), "3");
}

TEST_F(MssxOldFiles, AnOldFileWithKeysEqualWithoutTrailingBlanksIsRefusedAndLeftAsItWas)
{
    std::string file = make_database("dupdb");
    make_old_style(file, "INSERT INTO \"dbo.t\"(k, v) VALUES ('abc  ', 5)");
    mssx_connection c(server.dir, server.sa());
    mssx_outcome out = c.execute("USE dupdb");
    ASSERT_FALSE(out.errors.empty());
    EXPECT_NE(std::string(out.errors.front().what()).find("older build"), std::string::npos)
        << out.errors.front().what();
    EXPECT_GT(old_style_objects(file), 0);
}

TEST_F(MssxOldFiles, HierarchyidTextOfAnOldFileIsMovedToTheBinaryFormOnOpen)
{
    auto errors = server.run_script(
        "CREATE DATABASE hids\nGO\nUSE hids\n"
        "CREATE TABLE h (node hierarchyid NOT NULL PRIMARY KEY, k int NULL, "
        "lvl AS node.GetLevel())\n"
        "INSERT INTO h (node, k) VALUES ('/', 1), ('/1/', 2), ('/1/3/', 3), ('/2/', 4)\n");
    ASSERT_TRUE(errors.empty()) << errors.front().what();
    std::string file = mssx_server(server.dir).database_file("hids");
    // an older build kept the text in a TEXT column, and a file had no version
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    mssx_register_expression_functions(db);
    int64_t version = raw_count(db, "PRAGMA schema_version");
    raw_exec(db,
             "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'BLOB', 'TEXT') WHERE "
             "name = 'dbo.h'; PRAGMA schema_version = " +
                 std::to_string(version + 1) + "; PRAGMA writable_schema = OFF;");
    sqlite3_close(db);
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    mssx_register_expression_functions(db);
    raw_exec(db,
             "UPDATE \"dbo.h\" SET node = CASE k WHEN 1 THEN '/' WHEN 2 THEN '/1/' WHEN 3 THEN '/1/3/' ELSE "
             "'/2/' END; INSERT INTO \"dbo.h\"(node, k) VALUES ('bad', 5); PRAGMA user_version = 0;");
    EXPECT_EQ(raw_count(db, "SELECT COUNT(*) FROM \"dbo.h\" WHERE typeof(node) = 'text'"), 5);
    sqlite3_close(db);

    mssx_result r = server.query("hids", "SELECT k, node, lvl FROM h WHERE k < 5 ORDER BY node");
    ASSERT_EQ(r.rows.size(), 4u);
    const char* expected[][3] = {{"1", "", "0"}, {"2", "58", "1"}, {"3", "5BC0", "2"}, {"4", "68", "1"}};
    for (size_t i = 0; i < 4; ++i)
        for (size_t c = 0; c < 3; ++c) EXPECT_EQ(mssx_cell(r, i, c), expected[i][c]) << i << "," << c;
    EXPECT_EQ(integrity(file), "ok");
    // text that was no hierarchyid stays, refused where it is used as before
    auto bad = server.run_script("SELECT node.GetLevel() FROM h WHERE k = 5", "hids");
    ASSERT_FALSE(bad.empty());
    EXPECT_EQ(bad.front().number, 6522);
    // the values were moved once and the file is marked so
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(raw_count(db, "SELECT COUNT(*) FROM \"dbo.h\" WHERE typeof(node) = 'blob'"), 4);
    EXPECT_EQ(raw_count(db, "PRAGMA user_version"), 1);
    sqlite3_close(db);
}

// xml values that older builds stored without checking them stay readable:
// only what is written is checked.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "mssx_test_server.h"
#include "platform/mssx/mssx_server.h"

TEST(MssxXmlOldValues, AValueThatIsNotWellFormedIsReadButNotWrittenAgain)
{
    mssx_test_server server{"xml_old_values"};
    auto errors = server.run_script(
        "CREATE DATABASE xo\nGO\nUSE xo\nCREATE TABLE y (k int NOT NULL, b xml NULL)\n"
        "INSERT INTO y VALUES (1, N'<a>1</a>'), (2, N'<b/>')\n");
    ASSERT_TRUE(errors.empty()) << errors.front().what();
    // what an older build let through, put into the file behind the server's back
    std::string file = mssx_server(server.dir).database_file("xo");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    int rc = sqlite3_exec(db, "UPDATE \"dbo.y\" SET b = '<x>' WHERE k = 2", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);

    mssx_result r = server.query("xo", "SELECT k, b, CAST(b AS nvarchar(max)), DATALENGTH(b) FROM y ORDER BY k");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(mssx_cell(r, 0, 1), "<a>1</a>");
    EXPECT_EQ(mssx_cell(r, 1, 1), "<x>");
    EXPECT_EQ(mssx_cell(r, 1, 2), "<x>");
    EXPECT_EQ(mssx_cell(r, 1, 3), "6");
    // the row's other columns can still change; the value itself is refused where it is written anew
    EXPECT_TRUE(server.run_script("UPDATE y SET k = 3 WHERE k = 2", "xo").empty());
    // an xml value taken as xml is not checked again: into a variable, through a cursor, by CAST
    mssx_result v = server.query("xo", "DECLARE @v xml\nSELECT @v = b FROM y WHERE k = 3\nSELECT @v");
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(mssx_cell(v, 0, 0), "<x>");
    mssx_result f = server.query("xo",
                                 "DECLARE @f xml\nDECLARE c CURSOR FOR SELECT b FROM y WHERE k = 3\nOPEN c\n"
                                 "FETCH NEXT FROM c INTO @f\nCLOSE c\nDEALLOCATE c\nSELECT @f");
    ASSERT_EQ(f.rows.size(), 1u);
    EXPECT_EQ(mssx_cell(f, 0, 0), "<x>");
    mssx_result cast = server.query("xo", "SELECT CAST(b AS xml) FROM y WHERE k = 3");
    ASSERT_EQ(cast.rows.size(), 1u);
    EXPECT_EQ(mssx_cell(cast, 0, 0), "<x>");
    auto again = server.run_script("INSERT INTO y VALUES (4, CAST(N'<c>' AS nvarchar(10)))", "xo");
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.front().number, 9400);
    EXPECT_EQ(mssx_cell(server.query("xo", "SELECT COUNT(*) FROM y WHERE k = 3"), 0, 0), "1");
}

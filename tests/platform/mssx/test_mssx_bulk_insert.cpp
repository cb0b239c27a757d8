#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "mssx_test_server.h"
#include "platform/mssx/mssx_bulk_file.h"

namespace {

std::string rows_text(const std::vector<std::vector<std::optional<std::string>>>& rows)
{
    std::string s;
    for (auto& r : rows) {
        for (size_t i = 0; i < r.size(); ++i) s += (i ? "," : "") + (r[i] ? *r[i] : std::string("<null>"));
        s += ";";
    }
    return s;
}

std::string utf16le(const std::string& ascii)
{
    std::string out;
    for (char ch : ascii) {
        out += ch;
        out += '\0';
    }
    return out;
}

} // namespace

// A data file and its terminators as the options write them, and the rows read, one row per case.
TEST(MssxBulkFile, RowsAndFieldsCutAtTheirTerminators)
{
    struct {
        std::string bytes;
        const char* field;
        const char* row;
        bool widechar;
        int code_page;
        int64_t first_row;
        const char* rows;
    } cases[] = {
        {"1\ta\r\n2\tb\r\n", "\\t", "\\n", false, 0, 1, "1,a;2,b;"},
        // '\n' means CR LF: a lone LF stays in the field
        {"1\ta\nb\r\n", "\\t", "\\n", false, 0, 1, "1,a\nb;"},
        {"1|a\n2|b\n", "|", "0x0a", false, 0, 1, "1,a;2,b;"},
        {"id,name\r\n1,x\r\n2,\r\n", ",", "\\n", false, 0, 2, "1,x;2,<null>;"},
        {"1\ta", "\\t", "\\n", false, 0, 1, "1,a;"}, // the last row may end with the file
        {"\xFF\xFE" + utf16le("1\tab\r\n2\tc\r\n"), "\\t", "\\n", true, 0, 1, "1,ab;2,c;"},
        {"1\tcaf\xE9\r\n", "\\t", "\\n", false, 1252, 1, "1,caf\xC3\xA9;"},
        {"1\tcaf\xC3\xA9\r\n", "\\t", "\\n", false, 65001, 1, "1,caf\xC3\xA9;"},
    };
    for (auto& k : cases) {
        mssx_bulk_format f;
        f.field_terminator = mssx_bulk_terminator(k.field, false);
        f.row_terminator = mssx_bulk_terminator(k.row, true);
        f.widechar = k.widechar;
        f.code_page = k.code_page;
        f.first_row = k.first_row;
        EXPECT_EQ(rows_text(mssx_read_bulk_file(k.bytes, 2, f)), k.rows) << k.bytes;
    }
    mssx_bulk_format f;
    EXPECT_THROW(mssx_read_bulk_file("1\r\n2\r\n3", 2, f), mssx_error); // a row cut short by the end of the file
}

// CSV files as RFC 4180 quotes them: a field in quotes may hold terminators and doubled quotes.
TEST(MssxBulkFile, CsvFieldsInQuotes)
{
    struct {
        std::string bytes;
        char quote;
        const char* rows;
    } cases[] = {
        {"1,\"a,b\"\r\n2,plain\r\n", '"', "1,a,b;2,plain;"},
        {"1,\"say \"\"hi\"\"\"\r\n", '"', "1,say \"hi\";"},
        {"1,\"two\r\nlines\"\r\n", '"', "1,two\r\nlines;"},
        {"1,\"\"\r\n2,\r\n", '"', "1,;2,<null>;"}, // quoted empty is empty text, unquoted empty no value
        {"\"1\",'x,y'\r\n", '\'', "\"1\",x,y;"},   // FIELDQUOTE: only that character quotes
        {"1,\"end\"", '"', "1,end;"},              // the last row may end with the file
    };
    for (auto& k : cases) {
        mssx_bulk_format f;
        f.field_terminator = ",";
        f.csv = true;
        f.field_quote = k.quote;
        EXPECT_EQ(rows_text(mssx_read_bulk_file(k.bytes, 2, f)), k.rows) << k.bytes;
    }
    mssx_bulk_format f;
    f.field_terminator = ",";
    f.csv = true;
    // a quote never closed, and text after a closing quote
    for (const char* bad : {"1,\"open\r\n", "1,\"a\"b\r\n"}) {
        try {
            mssx_read_bulk_file(bad, 2, f);
            ADD_FAILURE() << bad;
        } catch (const mssx_error& e) {
            EXPECT_TRUE(e.number == 4832 || e.number == 4879) << bad << ": " << e.number;
        }
    }
}

// BULK INSERT statements over a data file, and the rows stored or the errors raised, one row per case.
TEST(MssxBulkInsert, CsvFirstRowAndMaxErrors)
{
    struct {
        const char* name;
        std::string file;
        const char* options;
        const char* stored; // "id,v;" ordered by id
        std::vector<int> errors;
    } cases[] = {
        {"csv with a header, quotes and commas",
         "id,v\r\n1,\"a, b\"\r\n2,\"q\"\"\"\r\n",
         "WITH (FORMAT = 'CSV', FIELDTERMINATOR = ',', FIRSTROW = 2)",
         "1,a, b;2,q\";",
         {}},
        {"csv with another quote and field terminator",
         "1;'x;y'\r\n",
         "WITH (FORMAT = 'CSV', FIELDQUOTE = '''', FIELDTERMINATOR = ';')",
         "1,x;y;",
         {}},
        {"bad rows below MAXERRORS are passed over and reported",
         "1,a\r\nX,b\r\n3,c\r\nY,d\r\n",
         "WITH (FIELDTERMINATOR = ',', MAXERRORS = 2)",
         "1,a;3,c;",
         {4864, 4864}},
        {"the default allows ten", "1,a\r\nX,b\r\n", "WITH (FIELDTERMINATOR = ',')", "1,a;", {4864}},
        {"one more than MAXERRORS fails the statement, no row stored",
         "1,a\r\nX,b\r\nY,c\r\n",
         "WITH (FIELDTERMINATOR = ',', MAXERRORS = 1)",
         "",
         {4864, 4864, 4865}},
        {"a constraint violation is no row error: the statement fails",
         "1,a\r\n1,b\r\n",
         "WITH (FIELDTERMINATOR = ',', MAXERRORS = 5)",
         "",
         {2627}},
        {"another format is refused", "1,a\r\n", "WITH (FORMAT = 'JSON')", "", {50000}},
    };
    mssx_test_server srv("bulk_cases");
    std::string data = srv.dir + "/data";
    std::filesystem::create_directories(data);
    int n = 0;
    for (auto& k : cases) {
        std::string table = "b" + std::to_string(++n);
        std::ofstream(data + "/" + table + ".csv", std::ios::binary) << k.file;
        mssx_connection c(srv.dir, srv.sa());
        c.set_data_dir(data);
        ASSERT_TRUE(
            c.execute("CREATE TABLE " + table + " (id int NOT NULL PRIMARY KEY, v nvarchar(10) NULL)").errors.empty());
        auto out = c.execute("BULK INSERT " + table + " FROM '" + table + ".csv' " + k.options);
        std::vector<int> got;
        for (auto& e : out.errors) got.push_back(e.number);
        EXPECT_EQ(got, k.errors) << k.name;
        auto r = c.execute("SELECT id, v FROM " + table + " ORDER BY id").results.at(0);
        std::string stored;
        for (size_t i = 0; i < r.rows.size(); ++i) stored += mssx_cell(r, i, 0) + "," + mssx_cell(r, i, 1) + ";";
        EXPECT_EQ(stored, k.stored) << k.name;
    }
}

// BULK INSERT with a bcp format file: each field's terminator and column, one row per case.
TEST(MssxBulkInsert, NonXmlFormatFiles)
{
    struct {
        const char* name;
        std::string format;
        std::string file;
        const char* stored; // "id,v,note;" ordered by id
        int error;
    } cases[] = {
        {"fields in table order with their own terminators",
         "14.0\r\n3\r\n1 SQLCHAR 0 12 \"|\" 1 id \"\"\r\n2 SQLCHAR 0 40 \",\" 2 v SQL_Latin1_General_CP1_CI_AS\r\n"
         "3 SQLCHAR 0 40 \"\\r\\n\" 3 note \"\"\r\n",
         "1|a,x\r\n2|b,y\r\n", "1,a,x;2,b,y;", 0},
        {"fields in another order, one skipped, a column left to its default",
         "10.0\n3\n1 SQLCHAR 0 40 \"\\t\" 2 v \"\"\n2 SQLCHAR 0 40 \"\\t\" 0 junk \"\"\n"
         "3 SQLCHAR 0 12 \"\\n\" 1 id \"\"\n",
         "a\tzz\t1\nb\tzz\t2\n", "1,a,dflt;2,b,dflt;", 0},
        {"a terminator with blanks", "9.0\n2\n1 SQLCHAR 0 12 \" ; \" 1 id \"\"\n2 SQLCHAR 0 40 \"\\r\\n\" 2 v \"\"\n",
         "5 ; five\r\n", "5,five,dflt;", 0},
        {"a column number beyond the table", "9.0\n1\n1 SQLCHAR 0 12 \"\\n\" 9 id \"\"\n", "1\n", "", 4822},
        {"a count that is not that of the fields", "9.0\n2\n1 SQLCHAR 0 12 \"\\n\" 1 id \"\"\n", "1\n", "", 4823},
        {"prefix lengths are refused", "9.0\n1\n1 SQLCHAR 2 12 \"\" 1 id \"\"\n", "1\n", "", 50000},
        {"native types are refused", "9.0\n1\n1 SQLINT 0 4 \"\" 1 id \"\"\n", "1\n", "", 50000},
        {"XML format files are refused", "<?xml version=\"1.0\"?>\n<BCPFORMAT/>\n", "1\n", "", 50000},
    };
    mssx_test_server srv("bulk_fmt");
    std::string data = srv.dir + "/data";
    std::filesystem::create_directories(data);
    int n = 0;
    for (auto& k : cases) {
        std::string table = "f" + std::to_string(++n);
        std::ofstream(data + "/" + table + ".fmt", std::ios::binary) << k.format;
        std::ofstream(data + "/" + table + ".txt", std::ios::binary) << k.file;
        mssx_connection c(srv.dir, srv.sa());
        c.set_data_dir(data);
        ASSERT_TRUE(c.execute("CREATE TABLE " + table +
                              " (id int NOT NULL PRIMARY KEY, v nvarchar(10) NULL, note varchar(10) NOT NULL DEFAULT "
                              "'dflt')")
                        .errors.empty());
        auto out =
            c.execute("BULK INSERT " + table + " FROM '" + table + ".txt' WITH (FORMATFILE = '" + table + ".fmt')");
        if (k.error) {
            ASSERT_EQ(out.errors.size(), 1u) << k.name;
            EXPECT_EQ(out.errors[0].number, k.error) << k.name << ": " << out.errors[0].what();
        } else {
            EXPECT_TRUE(out.errors.empty()) << k.name << ": " << out.errors.front().what();
        }
        auto r = c.execute("SELECT id, v, note FROM " + table + " ORDER BY id").results.at(0);
        std::string stored;
        for (size_t i = 0; i < r.rows.size(); ++i)
            stored += mssx_cell(r, i, 0) + "," + mssx_cell(r, i, 1) + "," + mssx_cell(r, i, 2) + ";";
        EXPECT_EQ(stored, k.stored) << k.name;
    }
}

TEST(MssxBulkInsert, LoadsAFileFromTheDataFolderWholeOrNotAtAll)
{
    mssx_test_server srv("bulk");
    std::string data = srv.dir + "/data";
    std::filesystem::create_directories(data);
    std::ofstream(data + "/people.txt", std::ios::binary) << "7\tAnn\t2020-01-02\t0A0B\r\n8\tBo\t\t\r\n";
    std::ofstream(data + "/people.wide", std::ios::binary) << "\xFF\xFE" << utf16le("1|Cy|2021-03-04|FF\r\n");
    std::ofstream(data + "/bad.txt", std::ios::binary) << "1\tok\t2020-01-01\t00\r\n2\tno\tnot a date\t00\r\n";
    mssx_connection c(srv.dir, srv.sa());
    c.set_data_dir(data);
    auto out = c.execute(
        "CREATE TABLE q (id int IDENTITY(1,1), name nvarchar(10) NOT NULL, born date NULL, tag "
        "varbinary(4) NULL)");
    ASSERT_TRUE(out.errors.empty()) << out.errors.front().what();
    out = c.execute("BULK INSERT q FROM 'people.txt' WITH (FIELDTERMINATOR = '\\t', ROWTERMINATOR = '\\n')");
    ASSERT_TRUE(out.errors.empty()) << out.errors.front().what();
    out = c.execute(
        "BULK INSERT dbo.q FROM 'people.wide' WITH (DATAFILETYPE = 'widechar', FIELDTERMINATOR = '|', "
        "KEEPIDENTITY)");
    ASSERT_TRUE(out.errors.empty()) << out.errors.front().what();
    auto r = c.execute("SELECT id, name, born, tag FROM q ORDER BY name").results.at(0);
    ASSERT_EQ(r.rows.size(), 3u);
    // identities from the file are not kept unless asked (KEEPIDENTITY kept 1)
    std::string got;
    for (size_t i = 0; i < r.rows.size(); ++i)
        got +=
            mssx_cell(r, i, 0) + "," + mssx_cell(r, i, 1) + "," + mssx_cell(r, i, 2) + "," + mssx_cell(r, i, 3) + ";";
    EXPECT_EQ(got, "1,Ann,2020-01-02,0A0B;2,Bo,NULL,NULL;1,Cy,2021-03-04,FF;");
    // a value that does not convert with no error allowed: the statement fails and no row of the file is there
    out = c.execute("BULK INSERT q FROM 'bad.txt' WITH (MAXERRORS = 0)");
    ASSERT_EQ(out.errors.size(), 2u);
    EXPECT_EQ(out.errors[0].number, 4864);
    EXPECT_EQ(out.errors[1].number, 4865);
    EXPECT_EQ(mssx_cell(c.execute("SELECT COUNT(*) FROM q").results.at(0), 0, 0), "3");
    out = c.execute("BULK INSERT q FROM 'missing.txt'");
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].number, 4860);
    out = c.execute("BULK INSERT q FROM 'people.txt' WITH (FORMATFILE = 'missing.fmt') PRINT 'next'");
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].number, 4861);
    EXPECT_EQ(out.messages.back(), "next");
}

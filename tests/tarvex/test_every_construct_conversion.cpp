// The database of tests/data/mssx/every_construct.sql, loaded by the client as
// a user loads it, converted into Oracle by the agent: every value of every
// table read back through a second connection and compared with what SQL
// Server stores, read through the embedded SQL Server; the keys, the unique
// index, NOT NULL and the identity sequence read from Oracle's catalog.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "agent_process.h"
#include "conversion_env.h"

namespace {

const std::string k_db = "every";
const std::string k_user = "scott";
const std::string k_password = "tiger";
// The load is one client run of a short script; it ends long before this.
const std::string k_load_timeout_seconds = "120";
const char* const k_null = "NULL";
// A character beyond the BMP: two UTF-16 units of an nchar(3).
const std::string k_grinning = "\xF0\x9F\x98\x80";
const std::string k_smiling = "\xE2\x98\xBA"; // U+263A, inside the BMP
constexpr int k_double_digits = 17;           // enough for any double to read back the same
constexpr size_t k_number_text_size = 64;
constexpr size_t k_timestamp_digits = 3;

// How a value arrives, by the Oracle type its column gets.
enum class form {
    same,      // the same text
    number,    // NUMBER: Oracle's number text, no trailing zeros of the scale, no leading zero before the point
    floating,  // NUMBER from a float: the shortest decimal that reads back as the same double, as Oracle writes it
    raw,       // RAW: the same bytes, read back as hex
    day_start, // DATE: the day with Oracle's time of day, midnight
    fraction3, // TIMESTAMP(3): the same instant, always three digits of fraction
};

struct column_spec {
    std::string name;
    std::string oracle_type; // as ALL_TAB_COLUMNS shows it
    bool not_null;
    form how;
};

struct table_spec {
    std::string source; // [schema].[table]
    std::string oracle; // "schema"."table"
    std::string owner, table;
    std::string order; // column names the rows are ordered by, on both sides
    std::vector<column_spec> columns;
    // What SQL Server stores, row by row, each value as the embedded server gives its text.
    std::vector<std::vector<std::string>> rows;
};

// The Oracle text of a number: Oracle writes no zeros after the last digit of the
// fraction, and none before the point of a fraction below one.
std::string oracle_number(const std::string& text)
{
    std::string s = canonical_number(text);
    if (s.starts_with("0.")) return s.substr(1);
    if (s.starts_with("-0.")) return "-" + s.substr(2);
    return s;
}

std::string hex(const std::string& bytes)
{
    static const char* const digits = "0123456789ABCDEF";
    std::string h;
    for (unsigned char b : bytes) {
        h += digits[b >> 4];
        h += digits[b & 15];
    }
    return h;
}

// The shortest text of a double that reads back as the same double.
std::string shortest_text(double d)
{
    for (int digits = 1;; ++digits) {
        std::array<char, k_number_text_size> buf{};
        std::snprintf(buf.data(), buf.size(), "%.*g", digits, d);
        if (std::stod(buf.data()) == d || digits >= k_double_digits) return buf.data();
    }
}

std::string oracle_form(const column_spec& c, const std::string& sql_server_text)
{
    if (sql_server_text == k_null) return k_null;
    switch (c.how) {
    case form::same:
    case form::raw: // the embedded server gives binary as its hex; the RAW's bytes are shown so too
        return sql_server_text;
    case form::number:
        return oracle_number(sql_server_text);
    case form::floating:
        return oracle_number(shortest_text(std::stod(sql_server_text)));
    case form::day_start:
        return sql_server_text + " 00:00:00";
    case form::fraction3: {
        const size_t dot = sql_server_text.find('.');
        const std::string fraction = dot == std::string::npos ? "" : sql_server_text.substr(dot + 1);
        return sql_server_text.substr(0, dot) + "." + (fraction + "000").substr(0, k_timestamp_digits);
    }
    }
    return "?";
}

// The rows of the database as the script makes them, and one row more (k = 7)
// with an nchar beyond the BMP, which the script has not.
std::vector<table_spec> tables(const std::string& kinds_key, const std::string& item_ver_10,
                               const std::string& item_ver_11)
{
    const std::string duplicate =
        "Violation of PRIMARY KEY constraint '" + kinds_key +
        "'. Cannot insert duplicate key in object 'dbo.kinds'. The duplicate key value is (1).";
    return {
        {"[sales].[item]",
         "\"sales\".\"item\"",
         "sales",
         "item",
         "id",
         {{"id", "NUMBER(10,0)", true, form::number},
          // The alias type code_t is varchar(8) NOT NULL: NOT NULL comes with it.
          {"code", "NVARCHAR2(8)", true, form::same},
          {"name", "NVARCHAR2(20)", true, form::same},
          // amount_t is decimal(12,2): the values were rounded to it on write.
          {"price", "NUMBER(12,2)", false, form::number},
          {"qty", "NUMBER(5,0)", true, form::number},
          // A computed column arrives as its values, in a column of the expression's type.
          {"total", "NUMBER(18,2)", false, form::number},
          {"added", "TIMESTAMP(3)", true, form::fraction3},
          {"ver", "RAW(8)", true, form::raw}},
         // Identity 10 given with IDENTITY_INSERT, 11 the next; qty 1 by default, then + 1.
         {{"10", "A1", "Ten", "2.68", "3", "8.04", "2024-01-31 10:00:00", item_ver_10},
          {"11", "B2", "Eleven", "1.01", "2", "2.02", "2024-01-31 10:00:00", item_ver_11}}},
        {"[dbo].[kinds]",
         "\"dbo\".\"kinds\"",
         "dbo",
         "kinds",
         "k",
         {{"k", "NUMBER(10,0)", true, form::number},
          // char(5) keeps its padding: the blanks arrive.
          {"c", "NVARCHAR2(5)", false, form::same},
          {"vc", "NVARCHAR2(10)", false, form::same},
          {"nc", "NVARCHAR2(3)", false, form::same},
          {"big", "NUMBER", false, form::number},
          {"d", "NUMBER(7,2)", false, form::number},
          {"m", "NUMBER", false, form::number},
          // A float (the double nearest 0.1) arrives as a NUMBER of its shortest decimal.
          {"f", "NUMBER", false, form::floating},
          {"b", "RAW(8)", false, form::raw},
          // A GUID arrives as the text the converter writes for one: braces, upper case.
          {"g", "NVARCHAR2(38)", false, form::same},
          // date becomes DATE, which has a time of day.
          {"dt", "DATE", false, form::day_start},
          // sql_variant arrives as its text, the decimal with its scale (README, Known limits).
          {"sv", "NCLOB", false, form::same},
          // A hierarchyid arrives as SQL Server's binary form of it: "/1/3/" as 5BC0.
          {"h", "RAW(892)", false, form::raw},
          // Typed xml is text for Oracle.
          {"x", "NCLOB", false, form::same},
          {"note", "NVARCHAR2(10)", false, form::same},
          {"flag", "NUMBER(3,0)", true, form::number},
          {"lvl", "NUMBER(5,0)", false, form::number}},
         {{"1", "ab   ", "caf\xC3\xA9", k_smiling + "  ", "9223372036854775807", "12.35", "4.5000",
           "0.10000000000000001", "00FF", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "2024-02-29", "12.50", "5BC0",
           "<d>x</d>", k_null, "0", "2"},
          {"2", "zz   ", k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null, "2024-02-29", k_null, k_null,
           k_null, "134", "0", k_null},
          {"3", k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null,
           "5", "0", k_null},
          {"4", k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null,
           "x", "0", k_null},
          {"7", k_null, k_null, k_grinning + " ", k_null, k_null, k_null, k_null, k_null, k_null, k_null, k_null,
           k_null, k_null, k_null, "0", k_null}}},
        {"[dbo].[loaded]",
         "\"dbo\".\"loaded\"",
         "dbo",
         "loaded",
         "id",
         {{"id", "NUMBER(10,0)", true, form::number}, {"v", "NVARCHAR2(20)", false, form::same}},
         // The CSV's quoted fields, their quotes undone; an empty field is NULL.
         {{"1", "one, two"}, {"2", "say \"hi\""}, {"3", k_null}}},
        {"[dbo].[caught]",
         "\"dbo\".\"caught\"",
         "dbo",
         "caught",
         "n, msg",
         {{"n", "NUMBER(10,0)", true, form::number}, {"msg", "NVARCHAR2(200)", false, form::same}},
         // The cursor's totals (before the UPDATE), the duplicate key and the overflow caught.
         {{"0", "1.01"}, {"0", "8.04"}, {"2627", duplicate}, {"8115", k_null}}},
    };
}

class EveryConstructConversion : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        env_ = std::make_unique<conversion_env>();
        const char* root = std::getenv("TVX_TEST_DATA");
        ASSERT_NE(root, nullptr);
        // From the script's folder, as a user runs it: BULK INSERT finds the CSV beside it.
        load_ = run_program(
            "/usr/bin/timeout",
            {k_load_timeout_seconds, TVXSQL_PATH, env_->mss_dir(), "-U", "sa", "-P", "sa", "-i", "every_construct.sql"},
            std::string(root) + "/mssx");
        env_->run_script(k_db, "INSERT INTO dbo.kinds (k, nc) VALUES (7, N'" + k_grinning + "')");
        env_->create_user(k_user, k_password);
        run_ = run_agent({"--src=" + k_db, "--dest=ORCL", "--mssqlh=file:" + env_->mss_dir(),
                          "--oraclh=file:" + env_->ora_dir(), "--oraclu=" + k_user, "--oraclp=" + k_password});
    }
    static void TearDownTestSuite() { env_.reset(); }

    static std::string source_value(const std::string& sql)
    {
        mssx_result r = env_->source_query(k_db, sql);
        if (r.rows.empty() || mssx_is_null(r.rows[0][0])) return k_null;
        return mssx_text(r.columns[0].type, r.rows[0][0]);
    }

    static std::unique_ptr<conversion_env> env_;
    static agent_result load_, run_;
};
std::unique_ptr<conversion_env> EveryConstructConversion::env_;
agent_result EveryConstructConversion::load_;
agent_result EveryConstructConversion::run_;

std::string quoted_list(const std::string& names)
{
    std::string out, name;
    for (char ch : names + ",") {
        if (ch == ' ') continue;
        if (ch != ',') {
            name += ch;
            continue;
        }
        out += (out.empty() ? "\"" : ", \"") + name + "\"";
        name.clear();
    }
    return out;
}

} // namespace

TEST_F(EveryConstructConversion, LoadsAndConvertsEveryTableWithTheRunsSummary)
{
    EXPECT_EQ(load_.status, 0) << load_.out << load_.err;
    EXPECT_EQ(load_.out.find("Msg "), std::string::npos) << load_.out;
    EXPECT_EQ(run_.status, 0) << run_.out << run_.err;
    EXPECT_EQ(run_.err, "");
    EXPECT_EQ(run_.out,
              "Converting database 'every' (4 tables)\n"
              "Converting table '[dbo].[caught]' (4 records)\n"
              "Creating schema if necessary: 'dbo'\n"
              "Converting table '[dbo].[kinds]' (5 records)\n"
              "Creating schema if necessary: 'dbo'\n"
              "Converting table '[dbo].[loaded]' (3 records)\n"
              "Creating schema if necessary: 'dbo'\n"
              "Converting table '[sales].[item]' (2 records)\n"
              "Creating schema if necessary: 'sales'\n"
              "Conversion ended. Tables converted: 4, failed: 0. Records copied: 14, refused: 0.\n");
}

TEST_F(EveryConstructConversion, EveryValueArrivesInItsOracleForm)
{
    const std::string kinds_key =
        source_value("SELECT name FROM sys.indexes WHERE object_id = OBJECT_ID('dbo.kinds') AND is_primary_key = 1");
    // A rowversion is the database's counter when the row was last written: 8 bytes, the later write greater.
    const std::string ver_10 = source_value("SELECT ver FROM sales.item WHERE id = 10");
    const std::string ver_11 = source_value("SELECT ver FROM sales.item WHERE id = 11");
    EXPECT_EQ(ver_10.size(), 16u);
    EXPECT_LT(ver_10, ver_11);

    eora::session oracle(env_->ora_dir() + "/" + conversion_env::service + ".db", "SYSTEM",
                         conversion_env::system_password);
    size_t tables_compared = 0, rows_compared = 0, values_compared = 0;
    for (const table_spec& t : tables(kinds_key, ver_10, ver_11)) {
        SCOPED_TRACE(t.source);
        // The columns, in order, with their Oracle types and NOT NULL.
        std::vector<std::string> want_columns, got_columns;
        for (const auto& c : t.columns)
            want_columns.push_back(c.name + " " + c.oracle_type + (c.not_null ? " NOT NULL" : ""));
        auto cols = oracle.prepare(
            "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE "
            "FROM ALL_TAB_COLUMNS WHERE OWNER = '" +
            t.owner + "' AND TABLE_NAME = '" + t.table + "' ORDER BY COLUMN_ID");
        eora::exec_result cr = oracle.execute(*cols, {});
        ASSERT_TRUE(cr.cur);
        while (cr.cur->next()) {
            const auto row = cr.cur->row();
            std::string type = row[1].s;
            if (type == "NVARCHAR2") type += "(" + std::to_string(std::stoi(row[2].s) / 2) + ")";
            if (type == "RAW") type += "(" + row[2].s + ")";
            if (type == "NUMBER" && !row[3].is_null()) type += "(" + row[3].s + "," + row[4].s + ")";
            got_columns.push_back(row[0].s + " " + type + (row[5].s == "N" ? " NOT NULL" : ""));
        }
        EXPECT_EQ(got_columns, want_columns);

        // What SQL Server stores, read through the embedded SQL Server.
        mssx_result src = env_->source_query(k_db, "SELECT * FROM " + t.source + " ORDER BY " + t.order);
        ASSERT_EQ(src.columns.size(), t.columns.size());
        ASSERT_EQ(src.rows.size(), t.rows.size());

        // What arrived, read through a session of its own.
        std::string select;
        for (const auto& c : t.columns) {
            const std::string q = "\"" + c.name + "\"";
            select += (select.empty() ? "" : ", ") + q;
        }
        auto st = oracle.prepare("SELECT " + select + " FROM " + t.oracle + " ORDER BY " + quoted_list(t.order));
        eora::exec_result r = oracle.execute(*st, {});
        ASSERT_TRUE(r.cur);
        size_t n = 0;
        for (; r.cur->next(); ++n) {
            ASSERT_LT(n, t.rows.size()) << "more rows arrived than the source has";
            const auto got = r.cur->row();
            ASSERT_EQ(got.size(), t.columns.size());
            for (size_t i = 0; i < t.columns.size(); ++i) {
                const column_spec& c = t.columns[i];
                const std::string stored =
                    mssx_is_null(src.rows[n][i]) ? k_null : mssx_text(src.columns[i].type, src.rows[n][i]);
                EXPECT_EQ(src.columns[i].name, c.name);
                EXPECT_EQ(stored, t.rows[n][i]) << "SQL Server stores, row " << n << ", " << c.name;
                const bool raw = c.how == form::raw;
                const std::string arrived = got[i].is_null() ? k_null : raw ? hex(got[i].s) : got[i].s;
                EXPECT_EQ(arrived, oracle_form(c, t.rows[n][i])) << "Oracle holds, row " << n << ", " << c.name;
                ++values_compared;
            }
            ++rows_compared;
        }
        EXPECT_EQ(n, t.rows.size());
        ++tables_compared;
    }
    EXPECT_EQ(tables_compared, 4u);
    EXPECT_EQ(rows_compared, 14u);
    EXPECT_EQ(values_compared, 115u);
}

TEST_F(EveryConstructConversion, KeysUniqueIndexNotNullAndIdentityHoldInOracle)
{
    // Each key on its columns, under the source's names.
    const std::string kinds_key =
        source_value("SELECT name FROM sys.indexes WHERE object_id = OBJECT_ID('dbo.kinds') AND is_primary_key = 1");
    const std::string loaded_key =
        source_value("SELECT name FROM sys.indexes WHERE object_id = OBJECT_ID('dbo.loaded') AND is_primary_key = 1");
    EXPECT_EQ(
        env_->oracle_list("SELECT c.TABLE_NAME || ' ' || c.CONSTRAINT_NAME || ' ' || i.COLUMN_NAME FROM "
                          "ALL_CONSTRAINTS c JOIN ALL_IND_COLUMNS i ON i.INDEX_NAME = c.CONSTRAINT_NAME "
                          "WHERE c.CONSTRAINT_TYPE = 'P' AND c.OWNER IN ('dbo', 'sales') ORDER BY 1"),
        (std::vector<std::string>{"item pk_item id", "kinds " + kinds_key + " k", "loaded " + loaded_key + " id"}));

    // The unique index on code. Its direction does not arrive (the converter takes an
    // index's columns, not their order): Oracle reads a one-column index either way.
    EXPECT_EQ(source_value("SELECT ic.is_descending_key FROM sys.index_columns ic JOIN sys.indexes i ON "
                           "i.object_id = ic.object_id AND i.index_id = ic.index_id WHERE i.name = 'ix_item_code'"),
              "1");
    EXPECT_EQ(env_->oracle_list("SELECT i.UNIQUENESS || ' ' || i.TABLE_OWNER || '.' || i.TABLE_NAME || ' ' || "
                                "c.COLUMN_NAME FROM ALL_INDEXES i JOIN ALL_IND_COLUMNS c ON c.INDEX_NAME = "
                                "i.INDEX_NAME WHERE i.INDEX_NAME = 'ix_item_code'"),
              std::vector<std::string>{"UNIQUE sales.item code"});
    EXPECT_THROW(env_->oracle_exec("INSERT INTO \"sales\".\"item\" (\"id\", \"code\", \"name\", \"qty\", \"added\", "
                                   "\"ver\") VALUES (90, 'A1', 'again', 1, SYSDATE, HEXTORAW('01'))"),
                 std::exception);

    // NOT NULL holds where SQL Server's columns have it.
    EXPECT_THROW(env_->oracle_exec("INSERT INTO \"dbo\".\"loaded\" (\"id\", \"v\") VALUES (NULL, 'x')"),
                 std::exception);
    EXPECT_THROW(env_->oracle_exec("INSERT INTO \"dbo\".\"caught\" (\"n\", \"msg\") VALUES (NULL, 'x')"),
                 std::exception);

    // The identity's sequence goes on past the greatest value (11): a row without id gets 12.
    // The bit default arrived as well: flag 0 when not given.
    EXPECT_EQ(env_->oracle_list("SELECT COUNT(*) FROM ALL_SEQUENCES"), std::vector<std::string>{"1"});
    EXPECT_EQ(env_->oracle_list("SELECT TABLE_OWNER || '.' || TABLE_NAME FROM ALL_TRIGGERS"),
              std::vector<std::string>{"sales.item"});
    env_->oracle_exec(
        "INSERT INTO \"sales\".\"item\" (\"code\", \"name\", \"ver\") VALUES ('C3', 'Twelve', "
        "HEXTORAW('02'))");
    EXPECT_EQ(env_->oracle_list("SELECT \"id\" || ' ' || \"qty\" FROM \"sales\".\"item\" WHERE \"code\" = 'C3'"),
              std::vector<std::string>{"12 1"});
    env_->oracle_exec("INSERT INTO \"dbo\".\"kinds\" (\"k\") VALUES (100)");
    EXPECT_EQ(env_->oracle_list("SELECT \"flag\" FROM \"dbo\".\"kinds\" WHERE \"k\" = 100"),
              std::vector<std::string>{"0"});
    // The rows of this test go: the other tests compare the tables as converted.
    env_->oracle_exec("DELETE FROM \"sales\".\"item\" WHERE \"code\" = 'C3'");
    env_->oracle_exec("DELETE FROM \"dbo\".\"kinds\" WHERE \"k\" = 100");
}

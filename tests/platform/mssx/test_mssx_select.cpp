#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "mssx_test_server.h"
#include "platform/mssx/mssx_error.h"
#include "platform/mssx/mssx_lexer.h"
#include "platform/mssx/mssx_select.h"
#include "platform/mssx/mssx_translator.h"

namespace {

std::string text_of(const std::vector<mssx_token>& t, const mssx_span& s)
{
    std::string out;
    for (size_t k = s.from; k < s.to; ++k) out += (out.empty() ? "" : " ") + t[k].text;
    return out;
}

mssx_translate_env plain_env()
{
    mssx_translate_env env;
    env.resolve_table = [](const std::vector<std::string>& parts) { return "\"dbo." + parts.back() + "\""; };
    env.is_char_column = [](const std::string&) { return false; };
    env.variable = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    return env;
}

mssx_error error_of(const std::string& sql)
{
    auto toks = mssx_lex(sql, true);
    try {
        mssx_translate(toks, 0, toks.size() - 1, plain_env());
    } catch (const mssx_error& e) {
        return e;
    }
    return mssx_error(0, "no error");
}

} // namespace

TEST(MssxSelectParse, EveryPartOfAQueryHasItsPlace)
{
    auto t = mssx_lex(
        "WITH c (x, y) AS (SELECT 1, 2) SELECT DISTINCT TOP 5 a, b AS bb, cc = d, e f "
        "FROM (SELECT 1 AS z) s, (t3 CROSS JOIN t4), t1 AS p LEFT OUTER JOIN db..t2 q ON p.a = q.a "
        "WHERE a > 1 GROUP BY a HAVING COUNT(*) > 1 UNION ALL SELECT x FROM c EXCEPT SELECT 3 "
        "ORDER BY 1; SELECT 'next statement'",
        true);
    mssx_query q = mssx_parse_select(t, 0, t.size() - 1);
    ASSERT_EQ(q.ctes.size(), 1u);
    EXPECT_EQ(q.ctes[0].name, "c");
    EXPECT_EQ(q.ctes[0].columns, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(text_of(t, q.ctes[0].body->cores[0].list), "1 , 2");

    ASSERT_EQ(q.cores.size(), 3u);
    ASSERT_EQ(q.set_ops.size(), 2u);
    EXPECT_EQ(text_of(t, q.set_ops[0]), "UNION ALL");
    EXPECT_EQ(text_of(t, q.set_ops[1]), "EXCEPT");

    const mssx_select_core& c = q.cores[0];
    EXPECT_TRUE(t[c.quantifier].is_word("DISTINCT"));
    EXPECT_TRUE(t[c.top].is_word("TOP"));
    ASSERT_EQ(c.items.size(), 4u);
    EXPECT_EQ(c.items[0].alias, "");
    EXPECT_EQ(text_of(t, c.items[1].value), "b");
    EXPECT_EQ(c.items[1].alias, "bb");
    EXPECT_TRUE(c.items[2].alias_first);
    EXPECT_EQ(c.items[2].alias, "cc");
    EXPECT_EQ(text_of(t, c.items[2].value), "d");
    EXPECT_EQ(c.items[3].alias, "f");

    ASSERT_EQ(c.from_items.size(), 3u);
    const mssx_from_item& first = c.from_items[2];
    EXPECT_EQ(first.table.k, mssx_table_ref::kind::name);
    EXPECT_EQ(first.table.parts, (std::vector<std::string>{"t1"}));
    EXPECT_TRUE(first.table.has_alias);
    ASSERT_EQ(first.joins.size(), 1u);
    EXPECT_EQ(text_of(t, first.joins[0].words), "LEFT OUTER JOIN");
    EXPECT_EQ(first.joins[0].table.parts, (std::vector<std::string>{"db", "dbo", "t2"}));
    EXPECT_EQ(text_of(t, first.joins[0].condition), "p . a = q . a");
    EXPECT_EQ(c.from_items[0].table.k, mssx_table_ref::kind::derived);
    EXPECT_EQ(c.from_items[0].table.query->cores[0].items[0].alias, "z");
    ASSERT_EQ(c.from_items[1].table.k, mssx_table_ref::kind::group);
    const mssx_select_core& group = c.from_items[1].table.group->cores[0];
    ASSERT_EQ(group.from_items.size(), 1u);
    EXPECT_EQ(text_of(t, group.from_items[0].joins[0].words), "CROSS JOIN");

    EXPECT_EQ(text_of(t, c.where.body), "a > 1");
    EXPECT_EQ(text_of(t, c.group_by.body), "a");
    EXPECT_EQ(text_of(t, c.having.body), "COUNT ( * ) > 1");
    EXPECT_EQ(text_of(t, q.order_by.body), "1");
    // the statement ends at its ';'
    EXPECT_TRUE(t[q.tokens.to].is_op(";"));
    EXPECT_TRUE(q.rest.empty());
}

TEST(MssxSelectParse, ExpressionsAndQueryTailsAreCoresWithoutSelect)
{
    auto t = mssx_lex("a + LEFT(b, 2) * (SELECT MAX(x) FROM y)", true);
    mssx_query q = mssx_parse_select(t, 0, t.size() - 1);
    ASSERT_EQ(q.cores.size(), 1u);
    EXPECT_EQ(q.cores[0].select, k_mssx_no_token);
    EXPECT_FALSE(q.cores[0].has_from);
    EXPECT_EQ(q.cores[0].list.to, t.size() - 1);

    auto tail = mssx_lex("FROM a JOIN b ON a.x = b.x WHERE a.y = 1", true);
    mssx_query r = mssx_parse_select(tail, 0, tail.size() - 1);
    ASSERT_EQ(r.cores.size(), 1u);
    EXPECT_TRUE(r.cores[0].list.empty());
    ASSERT_EQ(r.cores[0].from_items.size(), 1u);
    EXPECT_EQ(r.cores[0].from_items[0].joins.size(), 1u);
    EXPECT_EQ(text_of(tail, r.cores[0].where.body), "a . y = 1");
}

TEST(MssxSelectParse, CallsOfKeywordNamesAreNoClauses)
{
    // LEFT(...) in a join condition is a call; a WITH list of another shape stays as written
    auto t = mssx_lex("SELECT * FROM a JOIN b ON LEFT(a.x, 1) = b.x LEFT JOIN c ON 1 = 1", true);
    mssx_query q = mssx_parse_select(t, 0, t.size() - 1);
    ASSERT_EQ(q.cores[0].from_items[0].joins.size(), 2u);
    EXPECT_EQ(text_of(t, q.cores[0].from_items[0].joins[0].condition), "LEFT ( a . x , 1 ) = b . x");
    auto w = mssx_lex("WITH x SELECT 1", true);
    mssx_query r = mssx_parse_select(w, 0, w.size() - 1);
    EXPECT_TRUE(r.ctes.empty());
    EXPECT_EQ(r.with, k_mssx_no_token);
}

TEST(MssxSelectTranslate, RefusalsCarryTheServersNumbersSeveritiesAndTexts)
{
    struct refusal {
        const char* sql;
        int number;
        int severity;
        const char* text;
    };
    const refusal cases[] = {
        {"SELECT @nope", 137, 15, "Must declare the scalar variable \"@nope\"."},
        {"SELECT ISNULL(a)", 174, 15, "The ISNULL function requires 2 argument(s)."},
        {"SELECT DATEADD(fortnight, 1, d) FROM t", 155, 15, "'fortnight' is not a recognized datepart option."},
        {"SELECT TOP 50 PERCENT a FROM t", 102, 15, "TOP ... PERCENT is not supported by this server."},
        {"SELECT * FROM (SELECT a FROM t ORDER BY a) d", 1033, 15,
         "The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, and common table "
         "expressions, unless TOP, OFFSET or FOR XML is also specified."},
        {"SELECT * FROM (SELECT a, a + 1 FROM t) d", 8155, 16, "No column name was specified for column 2 of 'd'."},
        {"SELECT * FROM (SELECT a, b AS A FROM t) AS d", 8156, 16,
         "The column 'A' was specified multiple times for 'd'."},
    };
    for (const refusal& r : cases) {
        mssx_error e = error_of(r.sql);
        EXPECT_EQ(e.number, r.number) << r.sql;
        EXPECT_EQ(e.severity, r.severity) << r.sql;
        EXPECT_STREQ(e.what(), r.text) << r.sql;
        EXPECT_EQ(e.line, 1) << r.sql;
    }
}

TEST(MssxSelectTranslate, DerivedTablesNameTheirColumnsByTheirFirstSelectList)
{
    // the column names come from the select list alone, whatever follows it
    mssx_test_server server("select_derived");
    ASSERT_TRUE(server
                    .run_script("CREATE DATABASE x\nGO\nUSE x\nCREATE TABLE t (c int NULL)\n"
                                "INSERT INTO t VALUES (3), (1), (2)\n")
                    .empty());
    struct derived_case {
        const char* sql;
        const char* value;
    };
    const derived_case cases[] = {
        {"SELECT MIN(d.c) FROM (SELECT c FROM t EXCEPT SELECT 1) d", "2"},
        {"SELECT COUNT(*) FROM (SELECT c FROM t INTERSECT SELECT 3) AS d", "1"},
        {"SELECT x FROM (SELECT 7 AS x WHERE 1 = 1) d", "7"},
        {"SELECT MAX(c) FROM (SELECT TOP 2 WITH TIES t.c FROM t ORDER BY t.c) d", "2"},
    };
    for (const derived_case& k : cases) {
        try {
            mssx_result r = server.query("x", k.sql);
            ASSERT_EQ(r.rows.size(), 1u) << k.sql;
            EXPECT_EQ(mssx_cell(r, 0, 0), k.value) << k.sql;
        } catch (const mssx_error& e) {
            ADD_FAILURE() << k.sql << ": Msg " << e.number << " " << e.what();
        }
    }
}

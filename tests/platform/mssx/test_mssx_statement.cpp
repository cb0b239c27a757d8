// The statements of a batch as the batch runner's first walk parses them: each
// one's kind and the tokens it spans.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "platform/mssx/mssx_error.h"
#include "platform/mssx/mssx_lexer.h"
#include "platform/mssx/mssx_statement.h"

namespace {

using kind = mssx_statement_kind;

// The batch's text from token a up to token b (not included).
std::string span(const std::string& batch, const std::vector<mssx_token>& T, size_t a, size_t b)
{
    if (b <= a) return "";
    return batch.substr(T[a].begin, T[b - 1].end - T[a].begin);
}

// The statements of a batch without IF, WHILE or blocks, in order: kind and text.
std::vector<std::pair<kind, std::string>> simple_statements(const std::string& batch)
{
    std::vector<mssx_token> T = mssx_lex(batch, true);
    std::vector<std::pair<kind, std::string>> found;
    size_t p = 0, limit = T.size() - 1;
    while (p < limit) {
        mssx_statement st = mssx_parse_statement(T, p, limit);
        EXPECT_EQ(st.begin, p);
        EXPECT_GT(st.end, p);
        found.push_back({st.kind, span(batch, T, st.begin, st.end)});
        p = st.end;
    }
    return found;
}

int parse_error(const std::string& batch)
{
    std::vector<mssx_token> T = mssx_lex(batch, true);
    try {
        size_t p = 0, limit = T.size() - 1;
        while (p < limit) p = mssx_parse_statement(T, p, limit).end;
    } catch (const mssx_error& e) {
        return e.number;
    }
    return 0;
}

} // namespace

TEST(MssxStatement, EachStatementHasItsKindAndEndsWhereTheNextBegins)
{
    auto s = simple_statements(
        "DECLARE @a int, @b varchar(10) SET @a = 1 SELECT @a UNION ALL SELECT 2;"
        "INSERT INTO t SELECT x FROM u UPDATE t SET a = CASE WHEN a > 1 THEN 2 ELSE 3 END "
        "DELETE FROM t WHERE a IN (SELECT b FROM u) PRINT 'x' EXEC sp_help 't'");
    std::vector<std::pair<kind, std::string>> expected = {
        {kind::declare, "DECLARE @a int, @b varchar(10)"},
        {kind::set, "SET @a = 1"},
        {kind::select, "SELECT @a UNION ALL SELECT 2"},
        {kind::empty, ";"},
        {kind::insert, "INSERT INTO t SELECT x FROM u"},
        {kind::update_delete, "UPDATE t SET a = CASE WHEN a > 1 THEN 2 ELSE 3 END"},
        {kind::update_delete, "DELETE FROM t WHERE a IN (SELECT b FROM u)"},
        {kind::print, "PRINT 'x'"},
        {kind::exec, "EXEC sp_help 't'"},
    };
    EXPECT_EQ(s, expected);
}

TEST(MssxStatement, CursorsLabelsAndStatementsTheServerDoesNotRun)
{
    auto s = simple_statements(
        "DECLARE c CURSOR FOR SELECT a FROM t OPEN c FETCH NEXT FROM c INTO @a CLOSE c "
        "DEALLOCATE c again: GOTO again MERGE t USING u ON t.a = u.a WHEN MATCHED THEN "
        "DELETE; GRANT SELECT, INSERT ON t TO public BREAK RETURN 1 ELSE END");
    std::vector<std::pair<kind, std::string>> expected = {
        {kind::declare_cursor, "DECLARE c CURSOR FOR SELECT a FROM t"},
        {kind::cursor, "OPEN c"},
        {kind::fetch, "FETCH NEXT FROM c INTO @a"},
        {kind::cursor, "CLOSE c"},
        {kind::cursor, "DEALLOCATE c"},
        {kind::label, "again:"},
        {kind::go_to, "GOTO again"},
        {kind::not_run, "MERGE t USING u ON t.a = u.a WHEN MATCHED THEN DELETE"},
        {kind::empty, ";"},
        {kind::not_run, "GRANT SELECT, INSERT ON t TO public"},
        {kind::break_loop, "BREAK"},
        {kind::return_batch, "RETURN 1"},
        // ELSE and END with nothing to close are refused when they run, not here
        {kind::misplaced, "ELSE"},
        {kind::misplaced, "END"},
    };
    EXPECT_EQ(s, expected);
}

TEST(MssxStatement, CompoundStatementsSpanTheirFirstPart)
{
    std::string batch =
        "IF (SELECT COUNT(*) FROM t) > 0 PRINT 'a' WHILE @i < CASE WHEN @j = 1 THEN 2 END SET @i += 1 "
        "BEGIN SELECT CASE a WHEN 1 THEN 2 END FROM t END BEGIN TRAN work BEGIN TRY SELECT 1 END TRY";
    std::vector<mssx_token> T = mssx_lex(batch, true);
    size_t limit = T.size() - 1;

    mssx_statement st = mssx_parse_statement(T, 0, limit);
    EXPECT_EQ(st.kind, kind::if_else);
    EXPECT_EQ(span(batch, T, 0, st.end), "IF (SELECT COUNT(*) FROM t) > 0"); // the condition; the body follows
    size_t p = mssx_parse_statement(T, st.end, limit).end;

    st = mssx_parse_statement(T, p, limit);
    EXPECT_EQ(st.kind, kind::while_loop);
    EXPECT_EQ(span(batch, T, p, st.end), "WHILE @i < CASE WHEN @j = 1 THEN 2 END");
    p = mssx_parse_statement(T, st.end, limit).end;

    st = mssx_parse_statement(T, p, limit);
    EXPECT_EQ(st.kind, kind::block);
    EXPECT_TRUE(T[st.end].is_word("END"));
    EXPECT_EQ(span(batch, T, p, st.end + 1), "BEGIN SELECT CASE a WHEN 1 THEN 2 END FROM t END");
    p = st.end + 1;

    st = mssx_parse_statement(T, p, limit);
    EXPECT_EQ(st.kind, kind::begin_transaction);
    EXPECT_EQ(span(batch, T, p, st.end), "BEGIN TRAN work");
    p = st.end;

    st = mssx_parse_statement(T, p, limit);
    EXPECT_EQ(st.kind, kind::try_catch);
    EXPECT_EQ(span(batch, T, p, st.end), "BEGIN TRY");
}

TEST(MssxStatement, WhatBeginsNoStatementIsASyntaxError)
{
    EXPECT_EQ(parse_error("SELECT 1 FROM t frobnicate"), 0); // an alias, within the SELECT
    EXPECT_EQ(parse_error("frobnicate t"), 102);
    EXPECT_EQ(parse_error("BEGIN SELECT 1"), 102); // no END
    EXPECT_EQ(parse_error("IF PRINT 'a'"), 156);   // no condition
    EXPECT_EQ(parse_error("WHILE @i < 3"), 102);   // no body
}

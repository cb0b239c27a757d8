#include "platform/mssx/mssx_translator.h"
#include <set>
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_translation.h"

namespace {

const std::set<std::string> k_reserved = {"ADD",      "ALL",        "ALTER",      "AND",     "ANY",
                                          "AS",       "ASC",        "BEGIN",      "BETWEEN", "BY",
                                          "CASE",     "CHECK",      "CLUSTERED",  "COLLATE", "COLUMN",
                                          "COMMIT",   "CONSTRAINT", "CREATE",     "CROSS",   "CURRENT_TIMESTAMP",
                                          "DECLARE",  "DEFAULT",    "DELETE",     "DESC",    "DISTINCT",
                                          "DROP",     "ELSE",       "END",        "EXCEPT",  "EXEC",
                                          "EXECUTE",  "EXISTS",     "FOR",        "FOREIGN", "FROM",
                                          "FULL",     "GO",         "GROUP",      "HAVING",  "IF",
                                          "IN",       "INDEX",      "INNER",      "INSERT",  "INTERSECT",
                                          "INTO",     "IS",         "JOIN",       "KEY",     "LEFT",
                                          "LIKE",     "NOT",        "NULL",       "ON",      "OPTION",
                                          "OR",       "ORDER",      "OUTER",      "PRIMARY", "PRINT",
                                          "PROC",     "PROCEDURE",  "REFERENCES", "RIGHT",   "ROLLBACK",
                                          "SELECT",   "SET",        "TABLE",      "THEN",    "TOP",
                                          "TRUNCATE", "UNION",      "UNIQUE",     "UPDATE",  "USE",
                                          "VALUES",   "VIEW",       "WHEN",       "WHERE",   "WITH",
                                          "WHILE"};

} // namespace

bool mssx_is_reserved(const mssx_token& t)
{
    return t.kind == mssx_tok::ident && k_reserved.count(mssx_upper(t.text)) > 0;
}

void mssx_syntax_error(const mssx_token& t)
{
    if (t.kind == mssx_tok::end) mssx_raise(mssx_msg::syntax_end_of_batch, {}, t.line);
    if (mssx_is_reserved(t)) mssx_raise(mssx_msg::syntax_near_keyword, {t.text}, t.line);
    mssx_raise(mssx_msg::syntax_near, {t.text}, t.line);
}

void mssx_nesting_error(const mssx_token& t) { mssx_raise(mssx_msg::nested_too_deeply, {}, t.line); }

namespace {

const std::set<std::string> k_chain_operators = {"+", "-",  "*",  "/",  "%",  "=", "<>", "!=", "<",
                                                 ">", "<=", ">=", "!<", "!>", "&", "|",  "^",  "||"};
// Words that go on a chain of operands; any other keyword starts something new.
const std::set<std::string> k_chain_words = {"AND", "OR",   "NOT",  "IS",   "NULL", "LIKE",   "BETWEEN",
                                             "IN",  "CASE", "WHEN", "THEN", "ELSE", "EXISTS", "ESCAPE"};

} // namespace

void mssx_check_nesting(const std::vector<mssx_token>& toks, size_t from, size_t to)
{
    // the operators of a chain at each level of parentheses: SQLite nests them one in another
    std::vector<size_t> chain{0};
    to = std::min(to, toks.size());
    for (size_t i = from; i < to; ++i) {
        const mssx_token& t = toks[i];
        if (t.is_op("(")) {
            chain.push_back(0);
            if (chain.size() > k_mssx_max_nesting + 1) mssx_nesting_error(t);
        } else if (t.is_op(")")) {
            if (chain.size() > 1) chain.pop_back();
        } else if (t.kind == mssx_tok::op && k_chain_operators.count(t.text)) {
            if (++chain.back() > k_mssx_max_chain) mssx_nesting_error(t);
        } else if (t.kind == mssx_tok::ident && mssx_is_reserved(t) && !k_chain_words.count(mssx_upper(t.text))) {
            chain.back() = 0;
        } else if (t.is_op(",") || t.is_op(";")) {
            chain.back() = 0;
        } else if (t.is_word("AND") || t.is_word("OR")) {
            if (++chain.back() > k_mssx_max_chain) mssx_nesting_error(t);
        }
    }
}

size_t mssx_match_paren(const std::vector<mssx_token>& toks, size_t open, size_t limit)
{
    int depth = 0;
    for (size_t i = open; i < limit && i < toks.size(); ++i) {
        if (toks[i].is_op("("))
            ++depth;
        else if (toks[i].is_op(")")) {
            if (--depth == 0) return i;
        }
    }
    mssx_syntax_error(toks[std::min(limit, toks.size() - 1)]);
}

std::string mssx_translate(const std::vector<mssx_token>& toks, size_t from, size_t to, const mssx_translate_env& env)
{
    mssx_translation tr(toks, env, from, to);
    return tr.query(from, to, env.item_types != nullptr);
}

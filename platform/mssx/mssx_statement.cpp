// The statements of a batch: each one's kind and extent, found from its first words.
#include "platform/mssx/mssx_statement.h"
#include "platform/mssx/mssx_translator.h"

namespace {

using kind = mssx_statement_kind;

struct starter {
    const char* word;
    mssx_statement_kind kind;
};

// The words that begin a statement, and the kind of statement each begins.
constexpr starter k_starters[] = {
    {"SELECT", kind::select},
    {"WITH", kind::select},
    {"INSERT", kind::insert},
    {"BULK", kind::bulk_insert},
    {"UPDATE", kind::update_delete},
    {"DELETE", kind::update_delete},
    {"TRUNCATE", kind::update_delete},
    {"CREATE", kind::create},
    {"ALTER", kind::alter},
    {"DROP", kind::drop},
    {"SET", kind::set},
    {"USE", kind::use},
    {"IF", kind::if_else},
    {"WHILE", kind::while_loop},
    {"BEGIN", kind::block},
    {"ELSE", kind::misplaced},
    {"END", kind::misplaced},
    {"DECLARE", kind::declare},
    {"EXEC", kind::exec},
    {"EXECUTE", kind::exec},
    {"PRINT", kind::print},
    {"RETURN", kind::return_batch},
    {"BREAK", kind::break_loop},
    {"CONTINUE", kind::continue_loop},
    {"COMMIT", kind::transaction_end},
    {"ROLLBACK", kind::transaction_end},
    {"RAISERROR", kind::raiserror},
    {"THROW", kind::throw_error},
    {"CHECKPOINT", kind::checkpoint},
    {"GOTO", kind::go_to},
    {"OPEN", kind::cursor},
    {"CLOSE", kind::cursor},
    {"DEALLOCATE", kind::cursor},
    {"FETCH", kind::fetch},
    // statements the server knows and does not run: each is refused alone, the batch goes on
    {"MERGE", kind::not_run},
    {"WAITFOR", kind::not_run},
    {"DBCC", kind::not_run},
    {"BACKUP", kind::not_run},
    {"RESTORE", kind::not_run},
    {"RECONFIGURE", kind::not_run},
    {"KILL", kind::not_run},
    {"SHUTDOWN", kind::not_run},
    {"REVERT", kind::not_run},
    {"READTEXT", kind::not_run},
    {"WRITETEXT", kind::not_run},
    {"UPDATETEXT", kind::not_run},
    {"SAVE", kind::not_run},
    {"GRANT", kind::not_run},
    {"REVOKE", kind::not_run},
    {"DENY", kind::not_run},
};

const starter* starter_of(const mssx_token& t)
{
    if (t.kind != mssx_tok::ident) return nullptr;
    for (const starter& s : k_starters)
        if (t.is_word(s.word)) return &s;
    return nullptr;
}

bool is_label(const std::vector<mssx_token>& T, size_t k)
{
    return T[k].kind == mssx_tok::ident && k + 1 < T.size() && T[k + 1].is_op(":") &&
           !(k + 2 < T.size() && T[k + 2].is_op(":"));
}

// The token after the simple statement at p: a statement ends at its ";", a
// label or the next word that begins a statement outside parentheses and CASE.
size_t extent(const std::vector<mssx_token>& T, size_t p, size_t limit)
{
    const mssx_token& first = T[p];
    // MERGE ends with its semicolon: its WHEN clauses hold UPDATE, INSERT and DELETE
    if (first.is_word("MERGE")) {
        int depth = 0;
        for (size_t k = p + 1; k < limit; ++k) {
            if (T[k].is_op("("))
                ++depth;
            else if (T[k].is_op(")"))
                --depth;
            else if (depth == 0 && T[k].is_op(";"))
                return k;
        }
        return limit;
    }
    if (first.is_word("CREATE") && p + 1 < limit &&
        (T[p + 1].is_word("VIEW") || T[p + 1].is_word("PROC") || T[p + 1].is_word("PROCEDURE") ||
         T[p + 1].is_word("FUNCTION") || T[p + 1].is_word("TRIGGER")))
        return limit;
    bool update_set = false, insert_select = false, insert_values = false, with_select = false;
    int depth = 0, cases = 0;
    for (size_t k = p + 1; k < limit; ++k) {
        const mssx_token& t = T[k];
        if (t.is_op("(")) {
            ++depth;
            continue;
        }
        if (t.is_op(")")) {
            --depth;
            continue;
        }
        if (depth > 0) continue;
        if (t.is_op(";")) return k;
        if (is_label(T, k)) return k;
        if (t.is_word("CASE")) {
            ++cases;
            continue;
        }
        if (t.is_word("VALUES") && first.is_word("INSERT")) {
            insert_values = true;
            continue;
        }
        if (t.is_word("END") && cases > 0) {
            --cases;
            continue;
        }
        if (cases > 0) continue; // ELSE, WHEN ... of a CASE belong to the expression
        if (!mssx_is_statement_start(t)) continue;
        const mssx_token& prev = T[k - 1];
        if (t.is_word("SELECT")) {
            if (first.is_word("DECLARE") && prev.is_word("FOR")) continue; // DECLARE c CURSOR FOR SELECT
            if (prev.is_word("UNION") || prev.is_word("ALL") || prev.is_word("EXCEPT") || prev.is_word("INTERSECT"))
                continue;
            if (first.is_word("INSERT") && !insert_select && !insert_values) {
                insert_select = true;
                continue;
            }
            if (first.is_word("WITH") && !with_select) {
                with_select = true;
                continue;
            }
        }
        if ((t.is_word("DELETE") || t.is_word("UPDATE")) && prev.is_word("ON")) continue;
        if (t.is_word("UPDATE") && prev.is_word("FOR") && first.is_word("DECLARE")) continue; // a cursor FOR UPDATE
        if (t.is_word("INSERT") && prev.is_word("BULK")) continue;
        // GRANT SELECT, INSERT ON t: permissions, not statements
        bool permissions = first.is_word("GRANT") || first.is_word("REVOKE") || first.is_word("DENY");
        if (permissions && (prev.is_op(",") || k == p + 1)) continue;
        if (t.is_word("SET") && first.is_word("UPDATE") && !update_set) {
            update_set = true;
            continue;
        }
        if (first.is_word("ALTER") && (t.is_word("ALTER") || t.is_word("DROP") || t.is_word("SET"))) continue;
        if (first.is_word("DROP") && t.is_word("IF") && k == p + 2) continue; // DROP TABLE IF EXISTS
        if (t.is_word("WITH") && !(prev.is_op(";"))) continue;
        if (t.is_word("BEGIN") && first.is_word("BEGIN")) continue;
        // INSERT ... EXEC: one EXEC, and only where no VALUES or SELECT gives the rows
        if ((t.is_word("EXEC") || t.is_word("EXECUTE")) && first.is_word("INSERT") && !insert_values &&
            !insert_select) {
            insert_select = true;
            continue;
        }
        return k;
    }
    return limit;
}

// The end of the condition of IF or WHILE at p: the first statement after it.
size_t condition_end(const std::vector<mssx_token>& T, size_t p, size_t limit)
{
    size_t k = p + 1;
    int depth = 0, cases = 0;
    while (k < limit) {
        if (T[k].is_op("("))
            ++depth;
        else if (T[k].is_op(")"))
            --depth;
        else if (T[k].is_word("CASE"))
            ++cases;
        else if (T[k].is_word("END") && cases > 0)
            --cases;
        else if (depth == 0 && cases == 0 && mssx_is_statement_start(T[k]))
            break;
        ++k;
    }
    if (k >= limit || k == p + 1) mssx_syntax_error(T[k]);
    return k;
}

// BEGIN TRAN[SACTION] [name], or BEGIN ... END up to its END.
mssx_statement begin_statement(const std::vector<mssx_token>& T, size_t p, size_t limit)
{
    if (p + 1 < limit && (T[p + 1].is_word("TRAN") || T[p + 1].is_word("TRANSACTION"))) {
        size_t e = p + 2;
        if (e < limit && T[e].is_name() && !mssx_is_statement_start(T[e])) ++e;
        return {kind::begin_transaction, p, e};
    }
    // find the matching END (CASE ... END pairs inside count too)
    int depth = 0;
    for (size_t k = p; k < limit; ++k) {
        if (T[k].is_word("BEGIN") || T[k].is_word("CASE"))
            ++depth;
        else if (T[k].is_word("END") && --depth == 0)
            return {kind::block, p, k};
    }
    mssx_syntax_error(T[limit]);
}

} // namespace

bool mssx_is_statement_start(const mssx_token& t) { return starter_of(t) != nullptr; }

mssx_statement mssx_parse_statement(const std::vector<mssx_token>& T, size_t p, size_t limit)
{
    const mssx_token& t = T[p];
    if (t.is_op(";")) return {kind::empty, p, p + 1};
    if (is_label(T, p)) return {kind::label, p, p + 2};
    if (t.is_word("BEGIN") && p + 1 < limit && T[p + 1].is_word("TRY")) return {kind::try_catch, p, p + 2};
    if (t.is_word("IF")) return {kind::if_else, p, condition_end(T, p, limit)};
    if (t.is_word("WHILE")) return {kind::while_loop, p, condition_end(T, p, limit)};
    if (t.is_word("BEGIN")) return begin_statement(T, p, limit);
    const starter* s = starter_of(t);
    if (!s) mssx_syntax_error(t);
    mssx_statement st{s->kind, p, p + 1};
    if (st.kind != kind::break_loop && st.kind != kind::continue_loop) st.end = extent(T, p, limit);
    // DECLARE name [INSENSITIVE | SCROLL] CURSOR
    if (st.kind == kind::declare && p + 2 < st.end && T[p + 1].kind == mssx_tok::ident &&
        (T[p + 2].is_word("CURSOR") || T[p + 2].is_word("INSENSITIVE") || T[p + 2].is_word("SCROLL")))
        st.kind = kind::declare_cursor;
    return st;
}

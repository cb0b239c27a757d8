// The batch runner's walk: the statements' extents, their dispatch and the checks made when the batch compiles.
#include "platform/mssx/mssx_batch_runner.h"
#include <algorithm>
#include "platform/mssx/mssx_connection_impl.h"

namespace {
constexpr int k_msg_variable_redeclared = 134;
constexpr int k_msg_break_outside_loop = 135;
constexpr int k_msg_continue_outside_loop = 136;
constexpr int k_msg_return_value_in_batch = 178;
const char* const k_starters[] = {
    "SELECT",     "INSERT",    "UPDATE",     "DELETE", "CREATE",  "ALTER",       "DROP",     "SET",      "USE",
    "IF",         "ELSE",      "DECLARE",    "EXEC",   "EXECUTE", "PRINT",       "BEGIN",    "END",      "TRUNCATE",
    "WHILE",      "RETURN",    "GRANT",      "REVOKE", "DENY",    "COMMIT",      "ROLLBACK", "WITH",     "RAISERROR",
    "CHECKPOINT", "BREAK",     "CONTINUE",   "BULK",   "THROW",   "MERGE",       "GOTO",     "WAITFOR",  "DBCC",
    "OPEN",       "CLOSE",     "DEALLOCATE", "BACKUP", "RESTORE", "RECONFIGURE", "KILL",     "SHUTDOWN", "REVERT",
    "READTEXT",   "WRITETEXT", "UPDATETEXT", "SAVE",   "FETCH"};
// Statements the server knows and does not run: each is refused alone, the batch goes on.
const char* const k_not_run[] = {"MERGE", "WAITFOR",  "DBCC",   "BACKUP",   "RESTORE",   "RECONFIGURE",
                                 "KILL",  "SHUTDOWN", "REVERT", "READTEXT", "WRITETEXT", "UPDATETEXT",
                                 "SAVE",  "GRANT",    "REVOKE", "DENY"};
constexpr int k_msg_label_redeclared = 132;
constexpr int k_msg_label_unknown = 133;

// The functions a CATCH block reads its error with, taken as pseudo-variables of the same name.
const char* const k_error_functions[] = {"ERROR_NUMBER", "ERROR_MESSAGE", "ERROR_SEVERITY",
                                         "ERROR_STATE",  "ERROR_LINE",    "ERROR_PROCEDURE"};

bool is_label(const std::vector<mssx_token>& T, size_t k)
{
    return T[k].kind == mssx_tok::ident && k + 1 < T.size() && T[k + 1].is_op(":") &&
           !(k + 2 < T.size() && T[k + 2].is_op(":"));
}

} // namespace

bool mssx_is_statement_start(const mssx_token& t)
{
    if (t.kind != mssx_tok::ident) return false;
    for (const char* s : k_starters)
        if (t.is_word(s)) return true;
    return false;
}

bool mssx_is_syntax_error(int n)
{
    return n == 102 || n == 156 || n == 105 || n == 113 || n == 170 || n == k_msg_break_outside_loop ||
           n == k_msg_continue_outside_loop || n == k_msg_return_value_in_batch || n == k_msg_variable_redeclared ||
           n == k_msg_label_redeclared || n == k_msg_label_unknown;
}

mssx_batch_runner::mssx_batch_runner(mssx_connection& conn, const std::string& batch, mssx_outcome& o)
    : c(conn), s(conn.state()), text(batch), out(o)
{
    T = mssx_lex(batch, s.quoted_identifier);
    mssx_check_nesting(T);
    for (size_t k = 0; k + 2 < T.size(); ++k) {
        bool fn = std::any_of(std::begin(k_error_functions), std::end(k_error_functions),
                              [&](const char* f) { return T[k].kind == mssx_tok::ident && T[k].is_word(f); });
        if (!fn || !T[k + 1].is_op("(") || !T[k + 2].is_op(")")) continue;
        T[k].kind = mssx_tok::variable;
        T[k].text = "@@" + mssx_upper(T[k].text);
        T[k].end = T[k + 2].end;
        T.erase(T.begin() + static_cast<std::ptrdiff_t>(k) + 1, T.begin() + static_cast<std::ptrdiff_t>(k) + 3);
    }
    // a batch that changes nothing reads without the database's write lock, so that another
    // client's long batch does not hold it up (and it holds up no one)
    static const char* const writers[] = {"INSERT",   "UPDATE", "DELETE",  "CREATE", "ALTER", "DROP",
                                          "TRUNCATE", "EXEC",   "EXECUTE", "BULK",   "MERGE"};
    writes = std::any_of(T.begin(), T.end(), [](const mssx_token& t) {
        return t.kind == mssx_tok::ident &&
               std::any_of(std::begin(writers), std::end(writers), [&](const char* w) { return t.is_word(w); });
    });
}

void mssx_batch_runner::begin()
{
    if (!writes) {
        c.state().db.exec("BEGIN");
        return;
    }
    turn.reset();
    turn.emplace(c.state().db);
}

void mssx_batch_runner::run()
{
    bool own_tx = sqlite3_get_autocommit(c.state().db.get()) != 0;
    if (own_tx) begin();
    try {
        size_t p = 0;
        size_t limit = T.size() - 1;
        // a batch that does not compile runs none of its statements
        compiling = true;
        while (p < limit) p = statement(p, limit, false);
        for (auto& [label, at] : gotos)
            if (!labels.count(label) && !nested_labels.count(label))
                throw mssx_error(
                    k_msg_label_unknown,
                    "A GOTO statement references the label '" + T[at].text + "' but the label has not been declared.",
                    15, T[at].line);
        compiling = false;
        declared.clear();
        p = 0;
        while (p < limit) {
            p = statement(p, limit, true);
            if (flow != flow_kind::jump) continue;
            // a jump back is a loop: it counts against the same limit as WHILE
            if (++iterations > s.loop_limit) {
                out.errors.push_back(mssx_error(k_mssx_msg_loop_limit,
                                                "The batch ended after " + std::to_string(s.loop_limit) +
                                                    " iterations of its loops, the embedded server's limit.",
                                                16));
                break;
            }
            flow = flow_kind::normal;
            p = labels.at(jump_target);
        }
    } catch (const mssx_error& e) {
        // a syntax error is found before anything runs on the server: what
        // the batch did up to the faulty statement is undone
        bool compile_error = mssx_is_syntax_error(e.number) && own_tx;
        if (own_tx && sqlite3_get_autocommit(c.state().db.get()) == 0)
            c.state().db.exec(compile_error ? "ROLLBACK" : "COMMIT");
        if (compile_error) {
            out.results.clear();
            out.messages.clear();
            out.errors.clear();
            out.rows_affected = -1;
        }
        throw;
    } catch (...) {
        if (own_tx && sqlite3_get_autocommit(c.state().db.get()) == 0) c.state().db.exec("COMMIT");
        throw;
    }
    // USE may have switched the database (and its handle) in between
    if (sqlite3_get_autocommit(c.state().db.get()) == 0) c.state().db.exec("COMMIT");
    turn.reset();
}

void mssx_batch_runner::expect_word(size_t k, const char* w)
{
    if (!T[k].is_word(w)) mssx_syntax_error(T[k]);
}

std::string mssx_batch_runner::ident_text(size_t k)
{
    if (!T[k].is_name()) mssx_syntax_error(T[k]);
    return T[k].text;
}

std::vector<std::string> mssx_batch_runner::name_parts(size_t& k, size_t e)
{
    std::vector<std::string> parts;
    if (k >= e || !T[k].is_name()) mssx_syntax_error(T[std::min(k, T.size() - 1)]);
    parts.push_back(T[k++].text);
    while (k + 1 < e && T[k].is_op(".")) {
        if (T[k + 1].is_op(".")) {
            parts.push_back("dbo");
            ++k;
            continue;
        }
        if (!T[k + 1].is_name()) mssx_syntax_error(T[k + 1]);
        parts.push_back(T[k + 1].text);
        k += 2;
    }
    return parts;
}

size_t mssx_batch_runner::extent(size_t p, size_t limit)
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
        if ((t.is_word("EXEC") || t.is_word("EXECUTE")) && first.is_word("INSERT")) continue;
        return k;
    }
    return limit;
}

size_t mssx_batch_runner::statement(size_t p, size_t limit, bool exec_it)
{
    const mssx_token& t = T[p];
    // after BREAK, CONTINUE or RETURN the statements up to the loop's (or batch's) end are only passed over
    if (flow != flow_kind::normal) exec_it = false;
    if (t.is_op(";")) return p + 1;
    if (is_label(T, p)) {
        if (compiling) {
            std::string name = mssx_upper(t.text);
            if (labels.count(name) || nested_labels.count(name))
                throw mssx_error(k_msg_label_redeclared,
                                 "The label '" + t.text +
                                     "' has already been declared. Label names must be unique within a query batch "
                                     "or stored procedure.",
                                 15, t.line);
            if (blocks == 0)
                labels[name] = p + 2;
            else
                nested_labels.insert(name);
        }
        return p + 2;
    }
    if (t.is_word("BEGIN") && p + 1 < limit && T[p + 1].is_word("TRY")) return try_catch(p, limit, exec_it);
    if (t.is_word("IF")) return if_statement(p, limit, exec_it);
    if (t.is_word("WHILE")) return while_statement(p, limit, exec_it);
    if (t.is_word("BEGIN")) return block(p, limit, exec_it);
    if (!mssx_is_statement_start(t)) mssx_syntax_error(t);
    size_t e = t.is_word("BREAK") || t.is_word("CONTINUE") ? p + 1 : extent(p, limit);
    if (compiling) compile_check(p, e);
    if (!exec_it) {
        if (e < limit && T[e].is_op(";")) ++e;
        return e;
    }
    if (t.is_word("BREAK") || t.is_word("CONTINUE") || t.is_word("RETURN")) {
        flow = t.is_word("BREAK") ? flow_kind::leave_loop
                                  : (t.is_word("CONTINUE") ? flow_kind::next_iteration : flow_kind::leave_batch);
        if (e < limit && T[e].is_op(";")) ++e;
        return e;
    }
    int64_t affected_before = out.rows_affected;
    size_t results_before = out.results.size();
    statement_rowcount = 0;
    int error_now = 0;
    // a result left on the server is read whole before anything else runs
    try {
        if (!out.results.empty()) mssx_drain(out.results.back());
    } catch (const mssx_error& err) {
        out.errors.push_back(err);
        out.results.pop_back();
    }
    std::string stmt_text = text.substr(T[p].begin, T[e > p ? e - 1 : p].end - T[p].begin);
    try {
        mssx_check_injected(stmt_text);
        refresh_views_for(stmt_text);
        std::string U = mssx_upper(t.text);
        if (U == "CREATE" || U == "DROP" || U == "ALTER" || U == "EXEC" || U == "EXECUTE" || U == "USE")
            catalog_changed = true;
        if (U == "USE")
            use(p, e);
        else if (U == "SET")
            set(p, e);
        else if (U == "CREATE")
            create(p, e);
        else if (U == "DROP")
            drop(p, e);
        else if (U == "ALTER")
            alter_table(p, e);
        else if (U == "INSERT")
            insert(p, e);
        else if (U == "BULK")
            bulk_insert(p, e);
        else if (U == "UPDATE" || U == "DELETE" || U == "TRUNCATE")
            update_delete(p, e);
        else if (U == "SELECT" || U == "WITH")
            select(p, e);
        else if (U == "RAISERROR")
            raiserror(p, e);
        else if (U == "GOTO")
            go_to(p, e);
        else if (U == "FETCH")
            fetch(p, e);
        else if (U == "OPEN" || U == "CLOSE" || U == "DEALLOCATE")
            cursor_statement(p, e);
        else if (U == "DECLARE" && p + 2 < e && T[p + 1].kind == mssx_tok::ident &&
                 (T[p + 2].is_word("CURSOR") || T[p + 2].is_word("INSENSITIVE") || T[p + 2].is_word("SCROLL")))
            declare_cursor(p, e);
        else if (U == "CHECKPOINT") {
            // every statement is written through: nothing waits for a checkpoint
        } else if (std::any_of(std::begin(k_not_run), std::end(k_not_run), [&](const char* w) { return U == w; }))
            throw mssx_error(50000, U + " is not supported by the embedded server.", 16, t.line);
        else if (U == "THROW")
            throw_statement(p, e);
        else if (U == "DECLARE")
            declare(p, e);
        else if (U == "EXEC" || U == "EXECUTE")
            exec(p, e);
        else if (U == "PRINT")
            out.messages.push_back(mssx_text(mssx_make_type("nvarchar", {"4000"}), eval(p + 1, e)));
        else if (U == "COMMIT" || U == "ROLLBACK") {
            // transactions of the client are not kept apart; the batch commits
        } else
            mssx_syntax_error(t);
    } catch (mssx_error& err) {
        if (err.line == 0) err.line = t.line;
        if (mssx_is_syntax_error(err.number)) throw;
        report(err);
        error_now = err.number;
    }
    last_error = error_now;
    // @@ROWCOUNT: what the statement changed, or the rows its result holds
    if (out.results.size() > results_before)
        counted_result = out.results.size() - 1;
    else {
        counted_result = k_no_result;
        last_rowcount = out.rows_affected != affected_before ? out.rows_affected - std::max<int64_t>(affected_before, 0)
                                                             : statement_rowcount;
    }
    if (e < limit && T[e].is_op(";")) ++e;
    return e;
}

void mssx_batch_runner::compile_check(size_t p, size_t e)
{
    const mssx_token& t = T[p];
    if (t.is_word("BREAK") && loops == 0)
        throw mssx_error(k_msg_break_outside_loop,
                         "Cannot use a BREAK statement outside the scope of a WHILE statement.", 15, t.line);
    if (t.is_word("CONTINUE") && loops == 0)
        throw mssx_error(k_msg_continue_outside_loop,
                         "Cannot use a CONTINUE statement outside the scope of a WHILE statement.", 15, t.line);
    if (t.is_word("RETURN") && e > p + 1)
        throw mssx_error(k_msg_return_value_in_batch,
                         "A RETURN statement with a return value cannot be used in this context.", 15, t.line);
    if (t.is_word("GOTO") && p + 1 < e && T[p + 1].is_name()) gotos.push_back({mssx_upper(T[p + 1].text), p + 1});
    if (t.is_word("DECLARE")) {
        // the variables of a batch have one declaration each, wherever it is
        int depth = 0;
        for (size_t k = p + 1; k < e; ++k) {
            if (T[k].is_op("("))
                ++depth;
            else if (T[k].is_op(")"))
                --depth;
            else if (depth == 0 && T[k].kind == mssx_tok::variable && (k == p + 1 || T[k - 1].is_op(","))) {
                if (!declared.insert(mssx_upper(T[k].text)).second)
                    throw mssx_error(k_msg_variable_redeclared,
                                     "The variable name '" + T[k].text +
                                         "' has already been declared. Variable names must be unique within a query "
                                         "batch or stored procedure.",
                                     15, T[k].line);
            }
        }
    }
}

void mssx_batch_runner::refresh_views_for(const std::string& statement_text)
{
    if (!catalog_changed) return;
    std::string up = mssx_upper(statement_text);
    if (up.find("SYS") == std::string::npos && up.find("INFORMATION_SCHEMA") == std::string::npos) return;
    mssx_refresh_system_views(c);
    catalog_changed = false;
}

void mssx_split_object(const std::vector<std::string>& parts, std::string& schema, std::string& name)
{
    name = parts.back();
    schema = parts.size() >= 2 ? parts[parts.size() - 2] : std::string("dbo");
    if (schema.empty()) schema = "dbo";
}

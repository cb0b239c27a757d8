// The batch runner's walk: each statement parsed once, checked as the batch compiles, dispatched on its kind.
#include "platform/mssx/mssx_batch_runner.h"
#include <algorithm>
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"

namespace {
// The lexer's errors: an unclosed quotation mark, a comment with no end, incorrect syntax at a line.
constexpr int k_lexer_errors[] = {105, 113, 170};

// The functions a CATCH block reads its error with, taken as pseudo-variables of the same name.
const char* const k_error_functions[] = {"ERROR_NUMBER", "ERROR_MESSAGE", "ERROR_SEVERITY",
                                         "ERROR_STATE",  "ERROR_LINE",    "ERROR_PROCEDURE"};

} // namespace

bool mssx_is_syntax_error(int n)
{
    if (std::find(std::begin(k_lexer_errors), std::end(k_lexer_errors), n) != std::end(k_lexer_errors)) return true;
    for (mssx_msg m : {mssx_msg::syntax_near, mssx_msg::syntax_near_keyword, mssx_msg::break_outside_loop,
                       mssx_msg::continue_outside_loop, mssx_msg::return_value_in_batch, mssx_msg::variable_redeclared,
                       mssx_msg::label_redeclared, mssx_msg::label_undeclared})
        if (n == mssx_message_number(m)) return true;
    return false;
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
                mssx_raise(mssx_msg::label_undeclared, {T[at].text}, T[at].line);
        compiling = false;
        declared.clear();
        p = 0;
        while (p < limit) {
            p = statement(p, limit, true);
            if (flow != flow_kind::jump) continue;
            // a jump back is a loop: it counts against the same limit as WHILE
            if (++iterations > s.loop_limit) {
                out.errors.push_back(mssx_make_error(mssx_msg::batch_loop_limit, {std::to_string(s.loop_limit)}));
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

const mssx_statement& mssx_batch_runner::parsed(size_t p, size_t limit)
{
    auto it = statements.find(p);
    if (it == statements.end()) it = statements.emplace(p, mssx_parse_statement(T, p, limit)).first;
    return it->second;
}

size_t mssx_batch_runner::statement(size_t p, size_t limit, bool exec_it)
{
    const mssx_statement& st = parsed(p, limit);
    // after BREAK, CONTINUE or RETURN the statements up to the loop's (or batch's) end are only passed over
    if (flow != flow_kind::normal) exec_it = false;
    switch (st.kind) {
    case mssx_statement_kind::empty:
    case mssx_statement_kind::begin_transaction:
        return st.end;
    case mssx_statement_kind::label:
        if (compiling) declare_label(p);
        return st.end;
    case mssx_statement_kind::try_catch:
        return try_catch(st, limit, exec_it);
    case mssx_statement_kind::if_else:
        return if_statement(st, limit, exec_it);
    case mssx_statement_kind::while_loop:
        return while_statement(st, limit, exec_it);
    case mssx_statement_kind::block:
        return block(st, exec_it);
    default:
        break;
    }
    size_t e = st.end;
    if (compiling) compile_check(st);
    if (exec_it) {
        if (st.kind == mssx_statement_kind::break_loop)
            flow = flow_kind::leave_loop;
        else if (st.kind == mssx_statement_kind::continue_loop)
            flow = flow_kind::next_iteration;
        else if (st.kind == mssx_statement_kind::return_batch)
            flow = flow_kind::leave_batch;
        else
            run_statement(st);
    }
    if (e < limit && T[e].is_op(";")) ++e;
    return e;
}

void mssx_batch_runner::declare_label(size_t p)
{
    const mssx_token& t = T[p];
    std::string name = mssx_upper(t.text);
    if (labels.count(name) || nested_labels.count(name)) mssx_raise(mssx_msg::label_redeclared, {t.text}, t.line);
    if (blocks == 0)
        labels[name] = p + 2;
    else
        nested_labels.insert(name);
}

void mssx_batch_runner::run_statement(const mssx_statement& st)
{
    size_t p = st.begin, e = st.end;
    const mssx_token& t = T[p];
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
        dispatch(st);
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
}

void mssx_batch_runner::all_or_nothing(const std::function<void()>& run)
{
    const int64_t affected_before = out.rows_affected;
    s.db.exec("SAVEPOINT mssx_statement");
    try {
        run();
    } catch (const mssx_error&) {
        s.db.exec("ROLLBACK TO mssx_statement");
        s.db.exec("RELEASE mssx_statement");
        out.rows_affected = affected_before;
        throw;
    }
    s.db.exec("RELEASE mssx_statement");
}

void mssx_batch_runner::dispatch(const mssx_statement& st)
{
    size_t p = st.begin, e = st.end;
    using kind = mssx_statement_kind;
    if (st.kind == kind::create || st.kind == kind::drop || st.kind == kind::alter || st.kind == kind::exec ||
        st.kind == kind::use)
        catalog_changed = true;
    switch (st.kind) {
    case kind::use:
        return use(p, e);
    case kind::set:
        return set(p, e);
    case kind::create:
        return create(p, e);
    case kind::drop:
        return drop(p, e);
    case kind::alter:
        return alter_table(p, e);
    case kind::insert:
        return all_or_nothing([&] { insert(p, e); });
    case kind::bulk_insert:
        return bulk_insert(p, e);
    case kind::update_delete:
        return all_or_nothing([&] { update_delete(p, e); });
    case kind::select:
        return select(p, e);
    case kind::raiserror:
        return raiserror(p, e);
    case kind::go_to:
        return go_to(p, e);
    case kind::fetch:
        return fetch(p, e);
    case kind::cursor:
        return cursor_statement(p, e);
    case kind::declare_cursor:
        return declare_cursor(p, e);
    case kind::checkpoint:
        return; // every statement is written through: nothing waits for a checkpoint
    case kind::not_run:
        mssx_raise(mssx_msg::statement_not_supported, {mssx_upper(T[p].text)}, T[p].line);
    case kind::throw_error:
        return throw_statement(p, e);
    case kind::declare:
        return declare(p, e);
    case kind::exec:
        return exec(p, e);
    case kind::print:
        out.messages.push_back(mssx_text(mssx_make_type("nvarchar", {"4000"}), eval(p + 1, e)));
        return;
    case kind::transaction_end:
        return; // transactions of the client are not kept apart; the batch commits
    case kind::misplaced:
    case kind::empty:
    case kind::label:
    case kind::try_catch:
    case kind::if_else:
    case kind::while_loop:
    case kind::block:
    case kind::begin_transaction:
    case kind::break_loop:
    case kind::continue_loop:
    case kind::return_batch:
        break;
    }
    mssx_syntax_error(T[p]);
}

void mssx_batch_runner::compile_check(const mssx_statement& st)
{
    size_t p = st.begin, e = st.end;
    const mssx_token& t = T[p];
    if (st.kind == mssx_statement_kind::break_loop && loops == 0) mssx_raise(mssx_msg::break_outside_loop, {}, t.line);
    if (st.kind == mssx_statement_kind::continue_loop && loops == 0)
        mssx_raise(mssx_msg::continue_outside_loop, {}, t.line);
    if (st.kind == mssx_statement_kind::return_batch && e > p + 1)
        mssx_raise(mssx_msg::return_value_in_batch, {}, t.line);
    if (st.kind == mssx_statement_kind::go_to && p + 1 < e && T[p + 1].is_name())
        gotos.push_back({mssx_upper(T[p + 1].text), p + 1});
    if (st.kind == mssx_statement_kind::declare || st.kind == mssx_statement_kind::declare_cursor) {
        // the variables of a batch have one declaration each, wherever it is
        int depth = 0;
        for (size_t k = p + 1; k < e; ++k) {
            if (T[k].is_op("("))
                ++depth;
            else if (T[k].is_op(")"))
                --depth;
            else if (depth == 0 && T[k].kind == mssx_tok::variable && (k == p + 1 || T[k - 1].is_op(","))) {
                if (!declared.insert(mssx_upper(T[k].text)).second)
                    mssx_raise(mssx_msg::variable_redeclared, {T[k].text}, T[k].line);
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

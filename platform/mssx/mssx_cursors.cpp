// Cursors: DECLARE CURSOR, OPEN, CLOSE, DEALLOCATE and FETCH.
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"

namespace {
constexpr int k_fetch_ok = 0;
constexpr int k_fetch_beyond = -1;
} // namespace

void mssx_batch_runner::declare_cursor(size_t p, size_t e)
{
    // DECLARE name [INSENSITIVE] [SCROLL] CURSOR [LOCAL | GLOBAL | FORWARD_ONLY | STATIC ...] FOR select [FOR READ
    // ONLY]
    std::string name = mssx_upper(T[p + 1].text);
    size_t k = p + 2;
    while (k < e && !T[k].is_word("FOR")) ++k;
    if (k + 1 >= e || !T[k + 1].is_word("SELECT")) mssx_syntax_error(T[std::min(k + 1, e)]);
    size_t q = k + 1, end = e;
    for (size_t i = q; i + 1 < e; ++i)
        if (T[i].is_word("FOR") && (T[i + 1].is_word("READ") || T[i + 1].is_word("UPDATE"))) {
            if (T[i + 1].is_word("UPDATE")) mssx_raise(mssx_msg::cursor_for_update, {}, T[i].line);
            end = i;
            break;
        }
    if (s.cursors.count(name)) mssx_raise(mssx_msg::cursor_exists, {T[p + 1].text}, T[p].line);
    s.cursors[name].query = text.substr(T[q].begin, T[end - 1].end - T[q].begin);
}

void mssx_batch_runner::cursor_statement(size_t p, size_t e)
{
    size_t k = p + 1;
    if (k < e && T[k].is_word("GLOBAL")) ++k;
    if (k + 1 != e || !T[k].is_name()) mssx_syntax_error(T[std::min(k + 1, e)]);
    std::string name = mssx_upper(T[k].text);
    auto it = s.cursors.find(name);
    if (it == s.cursors.end()) mssx_raise(mssx_msg::cursor_missing, {T[k].text}, T[p].line);
    mssx_cursor& cur = it->second;
    if (T[p].is_word("DEALLOCATE")) {
        s.cursors.erase(it);
        return;
    }
    if (T[p].is_word("CLOSE")) {
        if (!cur.open) mssx_raise(mssx_msg::cursor_not_open, {}, T[p].line);
        cur.open = false;
        cur.rows = {};
        return;
    }
    if (cur.open) mssx_raise(mssx_msg::cursor_already_open, {}, T[p].line);
    // the rows are read as OPEN runs, with the variables as they are then
    std::vector<mssx_token> q = mssx_lex(cur.query, s.quoted_identifier);
    std::vector<std::optional<mssx_type>> types;
    mssx_translate_env en = env();
    en.item_types = &types;
    mssx_result r = mssx_run_query(c, mssx_translate(q, 0, q.size() - 1, en));
    mssx_apply_item_types(r, types);
    mssx_drain(r);
    cur.rows = std::move(r);
    cur.next = 0;
    cur.open = true;
}

void mssx_batch_runner::fetch(size_t p, size_t e)
{
    // FETCH [NEXT] [FROM] [GLOBAL] name [INTO @v, ...]
    size_t k = p + 1;
    if (k < e && (T[k].is_word("PRIOR") || T[k].is_word("FIRST") || T[k].is_word("LAST") || T[k].is_word("ABSOLUTE") ||
                  T[k].is_word("RELATIVE")))
        mssx_raise(mssx_msg::statement_not_supported, {"FETCH " + mssx_upper(T[k].text)}, T[p].line);
    if (k < e && T[k].is_word("NEXT")) ++k;
    if (k < e && T[k].is_word("FROM")) ++k;
    if (k < e && T[k].is_word("GLOBAL")) ++k;
    if (k >= e || !T[k].is_name()) mssx_syntax_error(T[std::min(k, e)]);
    std::string name = mssx_upper(T[k].text);
    auto it = s.cursors.find(name);
    if (it == s.cursors.end()) mssx_raise(mssx_msg::cursor_missing, {T[k].text}, T[p].line);
    ++k;
    std::vector<std::string> into;
    if (k < e) {
        expect_word(k++, "INTO");
        while (k < e) {
            if (T[k].kind != mssx_tok::variable) mssx_syntax_error(T[k]);
            into.push_back(mssx_upper(T[k++].text));
            if (k < e) {
                if (!T[k].is_op(",")) mssx_syntax_error(T[k]);
                ++k;
            }
        }
    }
    mssx_cursor& cur = it->second;
    if (!cur.open) mssx_raise(mssx_msg::cursor_not_open, {}, T[p].line);
    if (!into.empty() && into.size() != cur.rows.columns.size())
        mssx_raise(mssx_msg::fetch_variables_mismatch, {}, T[p].line);
    if (cur.next >= cur.rows.rows.size()) {
        s.fetch_status = k_fetch_beyond;
        if (into.empty()) out.results.push_back({cur.rows.columns, {}, nullptr});
        return;
    }
    const std::vector<mssx_value>& row = cur.rows.rows[cur.next++];
    s.fetch_status = k_fetch_ok;
    if (into.empty()) {
        out.results.push_back({cur.rows.columns, {row}, nullptr});
        return;
    }
    for (size_t i = 0; i < into.size(); ++i) {
        auto v = s.variables.find(into[i]);
        if (v == s.variables.end()) mssx_raise(mssx_msg::must_declare_variable, {into[i]}, T[p].line);
        v->second.value = mssx_variable_value(v->second.type, row[i], s.dateformat, cur.rows.columns[i].type);
    }
}

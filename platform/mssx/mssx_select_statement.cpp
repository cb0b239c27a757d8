// The SELECT statement: a result for the client, or values for variables.
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"

void mssx_batch_runner::select(size_t p, size_t e)
{
    // SELECT @v = expr, ... [FROM ...]: assignment
    if (p + 2 < e && T[p + 1].kind == mssx_tok::variable && T[p + 2].is_op("=")) {
        std::vector<std::pair<std::string, std::pair<size_t, size_t>>> items;
        size_t k = p + 1;
        size_t from = e;
        while (k < e) {
            if (T[k].kind != mssx_tok::variable || !T[k + 1].is_op("=")) mssx_syntax_error(T[k]);
            size_t start = k + 2, end = start;
            int depth = 0;
            while (end < e) {
                if (T[end].is_op("("))
                    ++depth;
                else if (T[end].is_op(")"))
                    --depth;
                else if (depth == 0 && (T[end].is_op(",") || T[end].is_word("FROM") || T[end].is_word("WHERE")))
                    break;
                ++end;
            }
            items.push_back({mssx_upper(T[k].text), {start, end}});
            if (end < e && T[end].is_op(",")) {
                k = end + 1;
                continue;
            }
            from = end;
            break;
        }
        std::string sql = "SELECT ";
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) sql += ", ";
            sql += mssx_translate(T, items[i].second.first, items[i].second.second, env());
        }
        if (from < e) sql += " " + mssx_translate(T, from, e, env());
        mssx_result r = mssx_run_query(c, sql);
        statement_rowcount = static_cast<int64_t>(r.rows.size());
        if (r.rows.empty()) return;
        for (size_t i = 0; i < items.size(); ++i) {
            auto it = s.variables.find(items[i].first);
            if (it == s.variables.end()) mssx_raise(mssx_msg::must_declare_variable, {items[i].first});
            it->second.value = mssx_variable_value(it->second.type, r.rows.back()[i], s.dateformat, r.columns[i].type);
        }
        return;
    }
    if (T[p].is_word("WITH")) {
        // WITH name [(columns)] AS (query), ...: SQLite runs the same form
        ctes.clear();
        size_t k = p + 1;
        while (k < e && T[k].is_name()) {
            ctes.insert(mssx_upper(T[k].text));
            ++k;
            if (T[k].is_op("(")) k = mssx_match_paren(T, k, e) + 1;
            expect_word(k++, "AS");
            if (!T[k].is_op("(")) mssx_syntax_error(T[k]);
            k = mssx_match_paren(T, k, e) + 1;
            if (k < e && T[k].is_op(","))
                ++k;
            else
                break;
        }
        if (k >= e || !T[k].is_word("SELECT")) mssx_syntax_error(T[std::min(k, e)]);
    }
    for (size_t k = p; k < e; ++k)
        if (T[k].is_word("INTO") && !(k > p && T[k - 1].is_word("INSERT")))
            mssx_raise(mssx_msg::select_into_not_supported, {}, T[k].line);
    std::vector<std::optional<mssx_type>> types;
    mssx_translate_env en = env();
    en.item_types = &types;
    std::string sql = mssx_translate(T, p, e, en);
    mssx_result r = mssx_run_query(c, sql, stream);
    mssx_apply_item_types(r, types);
    out.results.push_back(std::move(r));
}

// Variables of a batch: DECLARE, the values of expressions, and the translation environment that names them.
#include <algorithm>
#include <limits>
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_rowversion.h"
#include "platform/mssx/mssx_value_text.h"
#include "platform/mssx/mssx_variant.h"

void mssx_batch_runner::declare(size_t p, size_t e)
{
    size_t k = p + 1;
    while (k < e) {
        if (T[k].kind != mssx_tok::variable) mssx_syntax_error(T[k]);
        std::string name = mssx_upper(T[k].text);
        ++k;
        if (T[k].is_word("AS")) ++k;
        std::string tname = ident_text(k++);
        std::vector<std::string> args;
        if (k < e && T[k].is_op("(")) {
            size_t m = mssx_match_paren(T, k, e);
            for (size_t i = k + 1; i < m; ++i)
                if (!T[i].is_op(",")) args.push_back(T[i].text);
            k = m + 1;
        }
        mssx_variable v{resolve_type(tname, args), std::monostate{}};
        // run again by a loop: the variable keeps its value unless the declaration sets one
        if (auto it = s.variables.find(name); it != s.variables.end()) v.value = it->second.value;
        if (k < e && T[k].is_op("=")) {
            size_t end = k + 1;
            int depth = 0;
            while (end < e && !(depth == 0 && T[end].is_op(","))) {
                if (T[end].is_op("(")) ++depth;
                if (T[end].is_op(")")) --depth;
                ++end;
            }
            v.value = mssx_variable_value(v.type, eval(k + 1, end), s.dateformat);
            k = end;
        }
        s.variables[name] = v;
        if (k < e && T[k].is_op(","))
            ++k;
        else
            break;
    }
}

mssx_value mssx_variable_value(const mssx_type& t, const mssx_value& v, const std::string& dateformat,
                               const std::optional<mssx_type>& from)
{
    if (t.name == "xml" && from && from->name == "xml") return v;
    if (!mssx_is_null(v) && (t.is_string() || t.is_binary()) && !mssx_variant_tagged(v))
        return mssx_cast_value(v, t, 0, std::nullopt, dateformat);
    return mssx_convert(t, v, dateformat);
}

std::string mssx_sqlite_literal(const mssx_value& v)
{
    if (mssx_is_null(v)) return "NULL";
    if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return mssx_value_fmt::g_text(*d, std::numeric_limits<double>::max_digits10);
    if (auto t = std::get_if<std::string>(&v)) return mssx_sq_literal(*t);
    // binary values (parameters of a remote call, rowversions) keep their bytes
    const auto& bytes = std::get<mssx_blob>(v).bytes;
    static const char* hex = "0123456789ABCDEF";
    std::string lit = "X'";
    lit.reserve(bytes.size() * 2 + 3);
    for (unsigned char ch : bytes) {
        lit += hex[ch >> 4];
        lit += hex[ch & 15];
    }
    return lit + "'";
}

mssx_translate_env mssx_batch_runner::env()
{
    mssx_translate_env env;
    env.version = c.server().version();
    env.resolve_table = [this](const std::vector<std::string>& parts) {
        if (parts.size() == 1 && ctes.count(mssx_upper(parts[0]))) return mssx_sq_ident(parts[0]);
        return mssx_resolve_for_query(c, parts);
    };
    auto load_columns = [this]() {
        if (s.char_columns_valid) return;
        s.char_columns.clear();
        s.column_types.clear();
        auto st = s.db.prepare(
            "SELECT lower(name), type_name, length, prec, scale, collation FROM mssx_columns ORDER BY object_id, "
            "ordinal");
        while (st.step()) {
            mssx_type t;
            t.name = st.text(1);
            t.length = st.integer(2);
            t.precision = static_cast<int>(st.integer(3));
            t.scale = static_cast<int>(st.integer(4));
            t.code_page = mssx_code_page_of(st.text(5));
            if (t.is_string()) s.char_columns.insert(st.text(0));
            s.column_types.emplace(st.text(0), t);
        }
        s.char_columns_valid = true;
    };
    auto lower = [](const std::string& col) {
        std::string l;
        for (char ch : col) l += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return l;
    };
    env.is_char_column = [this, load_columns, lower](const std::string& col) {
        load_columns();
        return s.char_columns.count(lower(col)) > 0;
    };
    env.column_type = [this, load_columns, lower](const std::string& col) -> std::optional<mssx_type> {
        load_columns();
        auto it = s.column_types.find(lower(col));
        if (it == s.column_types.end()) return std::nullopt;
        return it->second;
    };
    env.dateformat = s.dateformat;
    env.variable = [this](const std::string& name) -> std::optional<std::string> {
        std::string up = mssx_upper(name);
        if (up == "@@ERROR") return std::to_string(last_error);
        if (up == "@@FETCH_STATUS") return std::to_string(s.fetch_status);
        if (up.rfind("@@ERROR_", 0) == 0) {
            // outside a CATCH block each of them is NULL
            if (catching.empty() || up == "@@ERROR_PROCEDURE") return std::string("NULL");
            const mssx_error& err = catching.back();
            if (up == "@@ERROR_NUMBER") return std::to_string(err.number);
            if (up == "@@ERROR_MESSAGE") return mssx_sq_literal(err.what());
            if (up == "@@ERROR_SEVERITY") return std::to_string(err.severity);
            if (up == "@@ERROR_STATE") return std::to_string(err.state);
            if (up == "@@ERROR_LINE") return std::to_string(err.line);
        }
        if (up == "@@DBTS") return mssx_sqlite_literal(mssx_current_dbts(s.db));
        if (up == "@@ROWCOUNT") {
            if (counted_result < out.results.size()) {
                mssx_drain(out.results[counted_result]);
                return std::to_string(out.results[counted_result].rows.size());
            }
            return std::to_string(last_rowcount);
        }
        auto it = s.variables.find(up);
        if (it == s.variables.end()) return std::nullopt;
        return mssx_sqlite_literal(it->second.value);
    };
    env.variable_type = [this](const std::string& name) -> std::optional<mssx_type> {
        auto it = s.variables.find(mssx_upper(name));
        if (it == s.variables.end()) return std::nullopt;
        return it->second.type;
    };
    env.column_names = [this](const std::string& sql) {
        std::vector<std::string> names;
        auto st = s.db.prepare(sql);
        for (int i = 0; i < st.columns(); ++i) names.push_back(sqlite3_column_name(st.get(), i));
        return names;
    };
    return env;
}

mssx_value mssx_batch_runner::eval(size_t a, size_t b)
{
    if (a >= b) mssx_syntax_error(T[a]);
    if (b == a + 1) {
        const mssx_token& t = T[a];
        switch (t.kind) {
        case mssx_tok::string:
        case mssx_tok::nstring:
            return t.text;
        case mssx_tok::binary:
            return mssx_blob{t.text};
        case mssx_tok::number:
            if (t.text.find_first_of(".eE") == std::string::npos && t.text.size() < 19)
                return int64_t(std::stoll(t.text));
            return t.text;
        default:
            if (t.is_word("NULL")) return std::monostate{};
        }
    }
    if (b == a + 2 && (T[a].is_op("-") || T[a].is_op("+")) && T[a + 1].kind == mssx_tok::number) {
        const std::string& n = T[a + 1].text;
        if (n.find_first_of(".eE") == std::string::npos && n.size() < 19)
            return int64_t(std::stoll(n) * (T[a].is_op("-") ? -1 : 1));
        return (T[a].is_op("-") ? "-" : "") + n;
    }
    std::string sql = "SELECT " + mssx_translate(T, a, b, env());
    mssx_result r = mssx_run_query(c, sql);
    if (r.rows.empty() || r.rows[0].empty()) return std::monostate{};
    return r.rows[0][0];
}

bool mssx_batch_runner::eval_condition(size_t a, size_t b)
{
    std::string sql = "SELECT CASE WHEN " + mssx_translate(T, a, b, env()) + " THEN 1 ELSE 0 END";
    mssx_result r = mssx_run_query(c, sql);
    return !r.rows.empty() && std::holds_alternative<int64_t>(r.rows[0][0]) && std::get<int64_t>(r.rows[0][0]) == 1;
}

// Queries of the embedded server: running translated SQL, typing its result
// columns, and resolving the names a query reads.
#include <algorithm>
#include <cmath>
#include <map>
#include "platform/mssx/mssx_catalog.h"
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_decimal.h"
#include "platform/mssx/mssx_message.h"

namespace {

std::string between(const std::string& s, const std::string& a, const std::string& b)
{
    size_t p = s.find(a);
    if (p == std::string::npos) return {};
    p += a.size();
    size_t q = b.empty() ? s.size() : s.find(b, p);
    return s.substr(p, q == std::string::npos ? std::string::npos : q - p);
}

mssx_type type_of_value(const mssx_value& v)
{
    if (auto i = std::get_if<int64_t>(&v))
        return mssx_make_type(*i >= INT32_MIN && *i <= INT32_MAX ? "int" : "bigint", {});
    if (std::holds_alternative<double>(v)) return mssx_make_type("float", {});
    if (std::holds_alternative<mssx_blob>(v)) return mssx_make_type("varbinary", {"max"});
    return mssx_make_type("nvarchar", {"4000"});
}

// SQLite's float arithmetic overflows to an infinity; the server refuses it.
void mssx_check_finite(const std::vector<mssx_value>& row)
{
    for (const auto& v : row)
        if (auto d = std::get_if<double>(&v); d && !std::isfinite(*d))
            mssx_raise(mssx_msg::convert_overflow, {"expression", "float"});
}

// A query's statement stepped as the client reads.
class query_rows final : public mssx_row_source {
public:
    query_rows(mssx_stmt st, std::string sql) : st_(std::move(st)), sql_(std::move(sql)) {}
    bool next(std::vector<mssx_value>& row) override
    {
        if (done_) return false;
        try {
            if (!st_.step()) {
                done_ = true;
                st_ = mssx_stmt(); // ends the read: the connection's snapshot moves on
                return false;
            }
        } catch (const mssx_error& e) {
            done_ = true;
            st_ = mssx_stmt();
            mssx_rethrow_sqlite(e, sql_);
        }
        int n = st_.columns();
        row.clear();
        row.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) row.push_back(st_.column(i));
        mssx_check_finite(row);
        return true;
    }

private:
    mssx_stmt st_;
    std::string sql_;
    bool done_ = false;
};

} // namespace

void mssx_rethrow_sqlite(const mssx_error& e, const std::string& sql)
{
    if (e.number != 50000 && e.number != -2627) throw e;
    std::string m = e.what();
    std::string x;
    if (!(x = between(m, "no such table: ", "")).empty()) mssx_raise(mssx_msg::invalid_object_name, {x});
    if (!(x = between(m, "no such column: ", "")).empty()) {
        size_t dot = x.rfind('.');
        mssx_raise(mssx_msg::invalid_column_name, {dot == std::string::npos ? x : x.substr(dot + 1)});
    }
    if (!(x = between(m, "no such function: ", "")).empty()) mssx_raise(mssx_msg::query_unknown_function, {x});
    if (!(x = between(m, "ambiguous column name: ", "")).empty()) mssx_raise(mssx_msg::query_ambiguous_column, {x});
    if (m.find("UNIQUE constraint failed") != std::string::npos) mssx_raise(mssx_msg::query_duplicate_key);
    if (!(x = between(m, "near \"", "\": syntax error")).empty()) mssx_raise(mssx_msg::syntax_near, {x});
    // what the translation made nests deeper than SQLite parses
    if (m.find("parser stack overflow") != std::string::npos ||
        m.find("Expression tree is too large") != std::string::npos)
        mssx_raise(mssx_msg::nested_too_deeply);
    if (m.find("misuse of aggregate") != std::string::npos || m.find("GROUP BY") != std::string::npos)
        mssx_raise(mssx_msg::query_not_grouped);
    (void)sql;
    mssx_raise(mssx_msg::query_sqlite_syntax, {m});
}

void mssx_apply_item_types(mssx_result& r, const std::vector<std::optional<mssx_type>>& types)
{
    if (r.rest) return; // streamed rows are plain columns, typed by their tables
    for (size_t i = 0; i < types.size() && i < r.columns.size(); ++i) {
        if (!types[i]) continue;
        const mssx_type& t = *types[i];
        if (!t.is_exact_decimal() && !t.is_string() && !t.is_float() && !t.is_datetime() && t.name != "sql_variant")
            continue;
        r.columns[i].type = t;
        if (!t.is_exact_decimal()) continue;
        // binary noise of SQLite's arithmetic goes at the result's scale
        for (auto& row : r.rows) {
            mssx_decimal d;
            if (!mssx_is_null(row[i]) && !std::holds_alternative<mssx_blob>(row[i]) &&
                mssx_decimal_from(row[i], t.scale, d))
                row[i] = mssx_decimal_value(d);
        }
    }
}

mssx_result mssx_run_query(mssx_connection& c, const std::string& sql, bool stream)
{
    auto& s = c.state();
    mssx_stmt st;
    try {
        st = s.db.prepare(sql);
    } catch (const mssx_error& e) {
        mssx_rethrow_sqlite(e, sql);
    }
    mssx_result r;
    int n = st.columns();
    std::vector<bool> typed(static_cast<size_t>(n), false);
    std::map<std::string, std::optional<mssx_table_def>> tables;
    for (int i = 0; i < n; ++i) {
        mssx_result_column col;
        const char* name = sqlite3_column_name(st.get(), i);
        const char* origin = sqlite3_column_origin_name(st.get(), i);
        const char* table = sqlite3_column_table_name(st.get(), i);
        col.name = name ? name : "";
        if (!origin && col.name.find_first_of("() +-*/'") != std::string::npos) col.name.clear();
        if (origin && table) {
            std::string tab = table;
            size_t dot = tab.find('.');
            if (dot != std::string::npos && !tab.starts_with("sys.") && !tab.starts_with("INFORMATION_SCHEMA.")) {
                auto it = tables.find(tab);
                if (it == tables.end())
                    it = tables.emplace(tab, c.catalog().load_table(tab.substr(0, dot), tab.substr(dot + 1))).first;
                if (it->second) {
                    int ci = it->second->column_index(origin);
                    if (ci >= 0) {
                        col.type = it->second->columns[static_cast<size_t>(ci)].type;
                        col.nullable = it->second->columns[static_cast<size_t>(ci)].nullable;
                        col.identity = it->second->columns[static_cast<size_t>(ci)].identity;
                        typed[static_cast<size_t>(i)] = true;
                    }
                }
            }
        }
        if (!typed[static_cast<size_t>(i)]) {
            const char* decl = sqlite3_column_decltype(st.get(), i);
            if (decl && *decl) {
                try {
                    col.type = mssx_col("", decl).type;
                    typed[static_cast<size_t>(i)] = true;
                } catch (const mssx_error&) {}
            }
        }
        r.columns.push_back(col);
    }
    if (stream && std::all_of(typed.begin(), typed.end(), [](bool t) { return t; })) {
        r.rest = std::make_shared<query_rows>(std::move(st), sql);
        return r;
    }
    try {
        while (st.step()) {
            std::vector<mssx_value> row;
            row.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) row.push_back(st.column(i));
            mssx_check_finite(row);
            r.rows.push_back(std::move(row));
        }
    } catch (const mssx_error& e) {
        mssx_rethrow_sqlite(e, sql);
    }
    for (int i = 0; i < n; ++i) {
        if (typed[static_cast<size_t>(i)]) continue;
        mssx_type t = mssx_make_type("int", {});
        bool set = false;
        for (auto& row : r.rows) {
            if (mssx_is_null(row[static_cast<size_t>(i)])) continue;
            mssx_type vt = type_of_value(row[static_cast<size_t>(i)]);
            if (!set || (t.name == "int" && vt.name != "int")) t = vt;
            set = true;
        }
        if (!set) t = mssx_make_type("nvarchar", {"4000"});
        r.columns[static_cast<size_t>(i)].type = t;
    }
    return r;
}

std::string mssx_resolve_for_query(mssx_connection& c, const std::vector<std::string>& in)
{
    std::vector<std::string> parts = in;
    std::string shown;
    for (auto& x : in) shown += (shown.empty() ? "" : ".") + x;
    auto invalid = [&]() -> std::string { mssx_raise(mssx_msg::invalid_object_name, {shown}); };
    if (parts.size() > 3) invalid();
    // One look at the server's version for both.
    const std::string banner = c.server().version();
    bool azure = mssx_server::is_azure_banner(banner);
    int major = mssx_server::major_version_of(banner);
    if (parts.size() == 3) {
        if (azure && !mssx_iequal(parts[0], c.database())) mssx_raise(mssx_msg::query_database_reference, {shown});
        bool system = mssx_iequal(parts[1], "sys") || mssx_iequal(parts[1], "INFORMATION_SCHEMA") ||
                      (mssx_iequal(parts[2], "sysdatabases") || mssx_iequal(parts[2], "sysaltfiles"));
        if (!system && !mssx_iequal(parts[0], c.database())) mssx_raise(mssx_msg::query_across_databases, {shown});
        parts.erase(parts.begin());
    }
    std::string schema = parts.size() == 2 ? parts[0] : std::string();
    std::string name = parts.back();
    std::string lname;
    for (char ch : name) lname += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (mssx_iequal(schema, "sys")) {
        if (major <= 8) invalid();
        static const char* views[] = {"databases",
                                      "sysdatabases",
                                      "schemas",
                                      "tables",
                                      "views",
                                      "objects",
                                      "columns",
                                      "indexes",
                                      "index_columns",
                                      "foreign_keys",
                                      "foreign_key_columns",
                                      "identity_columns",
                                      "types",
                                      "check_constraints",
                                      "default_constraints"};
        for (const char* v : views)
            if (lname == v) return mssx_sq_ident(std::string("sys.") + v);
        invalid();
    }
    if (mssx_iequal(schema, "INFORMATION_SCHEMA")) {
        std::string up = mssx_upper(name);
        for (const char* v : {"TABLES", "COLUMNS", "VIEWS", "SCHEMATA"})
            if (up == v) return mssx_sq_ident(std::string("INFORMATION_SCHEMA.") + v);
        invalid();
    }
    if ((schema.empty() || mssx_iequal(schema, "dbo")) &&
        (lname == "sysobjects" || lname == "sysdatabases" || lname == "sysaltfiles"))
        return mssx_sq_ident(lname);
    if (schema.empty()) schema = "dbo";
    auto o = c.catalog().find_object(schema, name);
    if (!o || (o->type != 'U' && o->type != 'V')) invalid();
    return mssx_sq_ident(o->schema + "." + o->name);
}

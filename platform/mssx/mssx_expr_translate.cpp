// Expressions to SQLite, token by token: names, literals, variables,
// operators and the functions SQLite lacks or names otherwise.
#include <cctype>
#include <set>
#include "platform/mssx/mssx_date_functions.h"
#include "platform/mssx/mssx_decimal.h"
#include "platform/mssx/mssx_error.h"
#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_sqlite.h"
#include "platform/mssx/mssx_translation.h"

namespace {

// Words SQLite reserves that T-SQL does not: a column of such a name is quoted.
const std::set<std::string> k_sqlite_only = {
    "ABORT",     "ACTION",     "AFTER",     "ALWAYS", "ANALYZE", "ATTACH",       "AUTOINCREMENT", "BEFORE",
    "CONFLICT",  "DEFERRABLE", "DEFERRED",  "DETACH", "DO",      "EACH",         "EXCLUDE",       "EXCLUSIVE",
    "FAIL",      "FILTER",     "GENERATED", "GLOB",   "GROUPS",  "IGNORE",       "IMMEDIATE",     "INDEXED",
    "INITIALLY", "INSTEAD",    "ISNULL",    "LIMIT",  "MATCH",   "MATERIALIZED", "NOTHING",       "NOTNULL",
    "NULLS",     "OFFSET",     "OTHERS",    "PLAN",   "PRAGMA",  "QUERY",        "RAISE",         "RECURSIVE",
    "REGEXP",    "REINDEX",    "RELEASE",   "RENAME", "REPLACE", "RETURNING",    "SAVEPOINT",     "TEMP",
    "TEMPORARY", "VACUUM",     "VIRTUAL",   "WINDOW", "WITHOUT"};

// Words that are no function even when a '(' follows them.
const std::set<std::string> k_not_calls = {
    "IN",   "EXISTS", "AS",   "ON", "AND", "OR",   "NOT",     "VALUES", "THEN", "ELSE", "WHEN",     "SELECT",
    "FROM", "WHERE",  "JOIN", "BY", "IS",  "LIKE", "BETWEEN", "UNION",  "ALL",  "CASE", "DISTINCT", "HAVING"};

const std::set<std::string> k_hierarchy_methods = {"GETLEVEL", "TOSTRING", "GETANCESTOR", "ISDESCENDANTOF"};

// Functions whose result is text when their argument is.
const std::set<std::string> k_text_functions = {"UPPER", "LOWER",     "LTRIM",   "RTRIM",   "TRIM",     "SUBSTRING",
                                                "LEFT",  "RIGHT",     "REPLACE", "ISNULL",  "COALESCE", "CONCAT",
                                                "STUFF", "REPLICATE", "CAST",    "CONVERT", "NCHAR",    "CHAR"};

std::string hex_of(const std::string& bytes)
{
    static const char* h = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        s += h[c >> 4];
        s += h[c & 15];
    }
    return s;
}

bool looks_like_compact_date(const std::string& s)
{
    if (s.size() != 8) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    int m = std::stoi(s.substr(4, 2)), d = std::stoi(s.substr(6, 2));
    return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

} // namespace

// Tokens [a, b) of an expression; `floor` is where the query that holds it
// starts (what stands before a still decides how a token reads).
std::string mssx_translation::expr(size_t floor, size_t a, size_t b, item_place place)
{
    std::string out;
    for (size_t k = a; k < b;) {
        const mssx_token& t = T[k];
        if (t.kind == mssx_tok::end) break;
        // decimal and money arithmetic and comparisons are computed exactly, not in binary floating point;
        // sql_variant comparisons by sql_variant's rules
        bool alias_form = place.alias_form && k == a;
        if (!alias_form && starts_expression(k, floor)) {
            size_t next = k;
            std::string exact = variant_comparison(k, b, next);
            if (exact.empty()) exact = exact_expression(k, b, next);
            if (!exact.empty()) {
                out += " " + exact;
                k = next;
                continue;
            }
        }
        if (t.is_op("(")) {
            size_t m = match(k, b);
            out += " (" + query(k + 1, m) + ")";
            k = m + 1;
            continue;
        }
        if (t.is_name()) {
            out += name(floor, k, b, k == a ? place : item_place{});
            continue;
        }
        switch (t.kind) {
        case mssx_tok::string:
        case mssx_tok::nstring:
            if (looks_like_compact_date(t.text))
                out += " " + mssx_sq_literal(t.text.substr(0, 4) + "-" + t.text.substr(4, 2) + "-" +
                                             t.text.substr(6, 2) + " 00:00:00.000");
            else
                out += " " + mssx_sq_literal(t.text);
            if (literal_comparison(k, floor, b)) out += std::string(" COLLATE ") + k_mssx_padded_ci;
            break;
        case mssx_tok::number:
            // a numeric literal beyond a double's digits goes as text, read whole where it is used
            if (t.text.find_first_of("eE") == std::string::npos && mssx_significant_digits(t.text) > 15)
                out += " " + mssx_sq_literal(t.text);
            else
                out += " " + t.text;
            break;
        case mssx_tok::binary:
            out += " X'" + hex_of(t.text) + "'";
            break;
        case mssx_tok::variable:
            out += " " + variable(t);
            if (literal_comparison(k, floor, b)) out += std::string(" COLLATE ") + k_mssx_padded_ci;
            break;
        case mssx_tok::op:
            out += op(floor, k, b);
            continue;
        default:
            mssx_syntax_error(t);
        }
        ++k;
    }
    return out;
}

// The operator at k; k moves past what it took.
std::string mssx_translation::op(size_t floor, size_t& k, size_t b)
{
    const mssx_token& t = T[k];
    if (t.text == ";") {
        // end of the statement: nothing more belongs to it
        k = b;
        return std::string();
    }
    if ((t.text == "/" || t.text == "%") && k > floor && !mssx_operator_before(T[k - 1])) {
        // a zero divisor is an error, as on the server
        size_t e = term_end(k + 1, b);
        bool nonzero_literal = e == k + 2 && T[k + 1].kind == mssx_tok::number &&
                               T[k + 1].text.find_first_of("123456789") < T[k + 1].text.find_first_of("eE");
        std::string divisor = query(k + 1, e);
        k = e;
        return " " + t.text + (nonzero_literal ? divisor : " mssx_divisor(" + divisor + ")");
    }
    ++k;
    if (t.text == "+" && is_concat(k - 1, floor, b)) return " ||";
    if (t.text == ",") return ",";
    if (t.text == "!=") return " <>";
    if (t.text == "!<") return " >=";
    if (t.text == "!>") return " <=";
    if (t.text == "*=" || t.text == "+=" || t.text == "-=" || t.text == "/=" || t.text == "||" || t.text == "{" ||
        t.text == "}")
        mssx_syntax_error(t);
    return " " + t.text;
}

// A name at k: a call, a keyword, a column or a method of a hierarchyid;
// k moves past it.
std::string mssx_translation::name(size_t floor, size_t& k, size_t b, item_place place)
{
    const mssx_token& t = T[k];
    std::vector<std::string> parts{t.text};
    std::vector<bool> star{false};
    size_t e = k + 1;
    while (e + 1 < b && T[e].is_op(".") && (T[e + 1].is_name() || T[e + 1].is_op("*"))) {
        parts.push_back(T[e + 1].text);
        star.push_back(T[e + 1].is_op("*"));
        e += 2;
    }
    // "db..table" leaves the schema out
    while (e + 2 < b && T[e].is_op(".") && T[e + 1].is_op(".") && T[e + 2].is_name()) {
        parts.push_back("dbo");
        parts.push_back(T[e + 2].text);
        star.push_back(false);
        star.push_back(false);
        e += 3;
    }
    if (parts.size() == 1 && t.kind == mssx_tok::ident) {
        std::string U = mssx_upper(t.text);
        if (e < b && T[e].is_op("(") && !k_not_calls.count(U)) {
            size_t m = match(e, b);
            std::string out = " " + function(U, t, e, m);
            // what a text function makes keeps the padded comparison of its argument
            if (k_text_functions.count(U) && compared(k, m + 1, floor, b))
                out += std::string(" COLLATE ") + k_mssx_padded_ci;
            k = m + 1;
            return out;
        }
        k = e;
        if (U == "CURRENT_TIMESTAMP") return " mssx_getdate()";
        return " " + (k_sqlite_only.count(U) ? mssx_sq_ident(t.text) : t.text);
    }
    if (parts.size() >= 2 && e < b && T[e].is_op("(") && k_hierarchy_methods.count(mssx_upper(parts.back())))
        return hierarchy_call(std::move(parts), e, k, b);
    if (parts.size() > 2) {
        parts.erase(parts.begin(), parts.end() - 2);
        star.erase(star.begin(), star.end() - 2);
    }
    std::string ref;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) ref += ".";
        ref += star[i] ? "*" : mssx_sq_ident(parts[i]);
    }
    std::string out = " " + ref;
    // a qualified column that is a whole select item keeps its own name
    // (SQLite would otherwise name columns of nested joins "col:1")
    if (place.named && e == b && parts.size() == 2 && !star[1]) out += " AS " + mssx_sq_ident(parts[1]);
    k = e;
    return out;
}

// column.GetLevel() ...: a method of a hierarchyid value, its '(' at e.
std::string mssx_translation::hierarchy_call(std::vector<std::string> parts, size_t e, size_t& k, size_t b)
{
    size_t m = match(e, b);
    std::string method = mssx_upper(parts.back());
    parts.pop_back();
    if (parts.size() > 2) parts.erase(parts.begin(), parts.end() - 2);
    std::string ref;
    for (size_t i = 0; i < parts.size(); ++i) ref += (i ? "." : "") + mssx_sq_ident(parts[i]);
    std::string call = "mssx_hid_" + method + "(" + ref + (m > e + 1 ? ", " + query(e + 1, m) : std::string()) + ")";
    // a.GetAncestor(1).ToString(): each method applies to what the one before gave
    while (m + 3 < b && T[m + 1].is_op(".") && T[m + 2].is_name() &&
           k_hierarchy_methods.count(mssx_upper(T[m + 2].text)) && T[m + 3].is_op("(")) {
        size_t open = m + 3, close = match(open, b);
        call = "mssx_hid_" + mssx_upper(T[m + 2].text) + "(" + call +
               (close > open + 1 ? ", " + query(open + 1, close) : std::string()) + ")";
        m = close;
    }
    k = m + 1;
    return " " + call;
}

std::string mssx_translation::variable(const mssx_token& t)
{
    std::string up = mssx_upper(t.text);
    if (up == "@@VERSION") return mssx_sq_literal(env.version);
    if (up == "@@SERVERNAME") return "'LOCALHOST'";
    if (up == "@@SPID") return "51";
    if (up == "@@LANGUAGE") return "'us_english'";
    if (env.variable) {
        if (auto v = env.variable(t.text)) return *v;
    }
    mssx_raise(mssx_msg::must_declare_variable, {t.text}, t.line);
}

bool mssx_translation::is_text_operand(size_t i)
{
    const mssx_token& t = T[i];
    if (t.kind == mssx_tok::string || t.kind == mssx_tok::nstring) return true;
    // a text variable reads as a quoted literal (a NULL one gives NULL either way)
    if (t.kind == mssx_tok::variable && env.variable && t.text.rfind("@@", 0) != 0) {
        auto v = env.variable(t.text);
        return v && !v->empty() && v->front() == '\'';
    }
    if (t.is_name() && env.is_char_column && !(t.kind == mssx_tok::ident && mssx_is_reserved(t)))
        return env.is_char_column(t.text);
    return false;
}

bool mssx_translation::is_concat(size_t k, size_t a, size_t b)
{
    if (k > a && is_text_operand(k - 1)) return true;
    if (k + 1 < b && is_text_operand(k + 1)) return true;
    // a function or group that gives text: REPLICATE('0', 3) + ..., ... + CAST(n AS varchar(6))
    if (k > a && T[k - 1].is_op(")")) {
        size_t open = k - 1;
        for (int depth = 0; open > a; --open) {
            if (T[open].is_op(")"))
                ++depth;
            else if (T[open].is_op("(") && --depth == 0)
                break;
        }
        size_t from =
            open > a && T[open - 1].kind == mssx_tok::ident && !mssx_is_reserved(T[open - 1]) ? open - 1 : open;
        auto t = expr_type(from, k);
        if (t && t->is_string()) return true;
    }
    if (k + 2 < b && T[k + 1].kind == mssx_tok::ident && T[k + 2].is_op("(")) {
        auto t = expr_type(k + 1, match(k + 2, b) + 1);
        if (t && t->is_string()) return true;
    }
    return false;
}

std::vector<mssx_translation::range> mssx_translation::args(size_t open, size_t close)
{
    std::vector<range> out;
    size_t start = open + 1;
    int depth = 0;
    for (size_t i = open + 1; i < close; ++i) {
        if (T[i].is_op("("))
            ++depth;
        else if (T[i].is_op(")"))
            --depth;
        else if (depth == 0 && T[i].is_op(",")) {
            out.push_back({start, i});
            start = i + 1;
        }
    }
    if (start < close || !out.empty()) out.push_back({start, close});
    return out;
}

std::string mssx_translation::cast_to(size_t a, size_t b, const std::string& expr, std::optional<mssx_type> from,
                                      const std::string& style)
{
    mssx_type t = cast_type(a, b);
    std::string value = expr;
    // a hierarchyid gives text as ToString() does
    if (from && from->name == "hierarchyid" && t.is_string()) {
        value = "mssx_hid_TOSTRING(" + expr + ")";
        from = mssx_make_type("nvarchar", {"4000"});
    }
    return "mssx_cast(" + value + ", " + mssx_sq_literal(t.sql_text()) + ", " +
           (style.empty() ? std::string("NULL") : style) + ", " +
           mssx_sq_literal(from ? from->sql_text() : std::string()) + ", " + mssx_sq_literal(env.dateformat) + ")";
}

void mssx_translation::need_args(const mssx_token& name, const std::vector<range>& a, size_t lo, size_t hi) const
{
    if (a.size() < lo || a.size() > hi)
        mssx_raise(mssx_msg::function_argument_count, {mssx_upper(name.text), std::to_string(lo)}, name.line);
}

std::string mssx_translation::function(const std::string& U, const mssx_token& name, size_t open, size_t close)
{
    auto a = args(open, close);
    auto need = [&](size_t lo, size_t hi) { need_args(name, a, lo, hi); };
    if (U == "ISNULL") {
        need(2, 2);
        return "IFNULL(" + arg(a[0]) + ", " + arg(a[1]) + ")";
    }
    if (U == "LEN") {
        need(1, 1);
        return "mssx_len(" + arg(a[0]) + ")";
    }
    if (U == "DATALENGTH") {
        need(1, 1);
        auto t = expr_type(a[0].first, a[0].second);
        return "mssx_datalength(" + arg(a[0]) + ", " + mssx_sq_literal(t ? t->sql_text() : std::string()) + ", " +
               std::to_string(t ? t->code_page : k_mssx_default_code_page) + ")";
    }
    if (U == "SUBSTRING") {
        need(3, 3);
        return "SUBSTR(" + arg(a[0]) + ", " + arg(a[1]) + ", " + arg(a[2]) + ")";
    }
    if (U == "CHARINDEX") {
        need(2, 3);
        return "INSTR(" + arg(a[1]) + ", " + arg(a[0]) + ")";
    }
    if (U == "GETDATE" || U == "SYSDATETIME" || U == "GETUTCDATE" || U == "SYSUTCDATETIME") {
        need(0, 0);
        return "mssx_getdate()";
    }
    if (U == "NEWID") {
        need(0, 0);
        return "mssx_newid()";
    }
    // the exact aggregates are no window functions: with OVER, SQLite's own serve
    bool window = close + 1 < T.size() && T[close + 1].is_word("OVER");
    if ((U == "SUM" || U == "AVG" || U == "MIN" || U == "MAX") && a.size() == 1 && !window) {
        std::string exact = exact_aggregate(U, a);
        if (!exact.empty()) return exact;
    }
    if (U == "COUNT_BIG") return "COUNT(" + query(open + 1, close) + ")";
    if (U == "NCHAR" || U == "CHAR") {
        need(1, 1);
        return (U == "NCHAR" ? "mssx_nchar(" : "mssx_char(") + arg(a[0]) + ")";
    }
    if (U == "REPLICATE") {
        need(2, 2);
        return "mssx_replicate(" + arg(a[0]) + ", " + arg(a[1]) + ")";
    }
    if (U == "DATEADD" || U == "DATEDIFF" || U == "DATEDIFF_BIG" || U == "DATEPART" || U == "DATENAME") {
        bool add = U == "DATEADD", diff = U.starts_with("DATEDIFF");
        need(add || diff ? 3 : 2, add || diff ? 3 : 2);
        return date_function(U, a);
    }
    if (U == "EOMONTH") {
        need(1, 2);
        return "mssx_eomonth(" + arg(a[0]) + ", " + (a.size() == 2 ? arg(a[1]) : std::string("0")) + ", " +
               mssx_sq_literal(env.dateformat) + ")";
    }
    if (U == "YEAR" || U == "MONTH" || U == "DAY") {
        need(1, 1);
        const char* f = U == "YEAR" ? "%Y" : U == "MONTH" ? "%m" : "%d";
        return std::string("CAST(strftime('") + f + "', " + arg(a[0]) + ") AS INTEGER)";
    }
    if (U == "CONVERT") {
        need(2, 3);
        return cast_to(a[0].first, a[0].second, arg(a[1]), expr_type(a[1].first, a[1].second),
                       a.size() == 3 ? arg(a[2]) : std::string());
    }
    if (U == "CAST") {
        need(1, 1);
        int depth = 0;
        for (size_t i = a[0].first; i < a[0].second; ++i) {
            if (T[i].is_op("("))
                ++depth;
            else if (T[i].is_op(")"))
                --depth;
            else if (depth == 0 && T[i].is_word("AS"))
                return cast_to(i + 1, a[0].second, query(a[0].first, i), expr_type(a[0].first, i), std::string());
        }
        mssx_syntax_error(T[close]);
    }
    return name.text + "(" + query(open + 1, close) + ")";
}

// SUM, AVG, MIN, MAX of exact numbers add up and compare exactly, to the
// scale SQL Server gives the result; empty for other operands.
std::string mssx_translation::exact_aggregate(const std::string& U, const std::vector<range>& a)
{
    size_t s0 = a[0].first;
    bool distinct = s0 < a[0].second && T[s0].is_word("DISTINCT");
    if (s0 < a[0].second && (distinct || T[s0].is_word("ALL"))) ++s0;
    auto t = infer(s0, a[0].second);
    int p = 0, scale = 0;
    if (!t || !t->is_exact_decimal() || !mssx_numeric_shape(*t, p, scale)) return std::string();
    std::string name;
    if (U == "SUM")
        name = mssx_exact_sum_name(mssx_sum_type(*t).scale);
    else if (U == "AVG")
        name = mssx_exact_avg_name(mssx_avg_type(*t).scale);
    else
        name = mssx_exact_extreme_name(U == "MAX", scale);
    return name + "(" + (distinct ? "DISTINCT " : "") + query(s0, a[0].second) + ")";
}

// DATEADD, DATEDIFF, DATEDIFF_BIG, DATEPART, DATENAME with their arguments counted.
std::string mssx_translation::date_function(const std::string& U, const std::vector<range>& a)
{
    bool add = U == "DATEADD", diff = U.starts_with("DATEDIFF");
    std::string part = date_part(a[0]);
    std::string df = mssx_sq_literal(env.dateformat);
    if (add)
        return "mssx_dateadd(" + part + ", " + arg(a[1]) + ", " + arg(a[2]) + ", " +
               mssx_sq_literal(date_result(a[2]).sql_text()) + ", " + df + ")";
    if (diff)
        return "mssx_datediff(" + part + ", " + arg(a[1]) + ", " + arg(a[2]) + ", " + df + ", " +
               (U == "DATEDIFF_BIG" ? "1" : "0") + ")";
    return (U == "DATEPART" ? "mssx_datepart(" : "mssx_datename(") + part + ", " + arg(a[1]) + ", " + df + ")";
}

// The date part a date function names, as a literal; 155 for a word that is none.
std::string mssx_translation::date_part(const range& r)
{
    const mssx_token& t = T[r.first];
    if (r.second != r.first + 1 || !t.is_name() || !mssx_date_part_of(t.text))
        mssx_raise(mssx_msg::unknown_date_part, {t.text}, t.line);
    return mssx_sq_literal(t.text);
}

// DATEADD gives the type of its date (a column, a cast, a variable); text
// is read as datetime.
mssx_type mssx_translation::date_result(const range& r)
{
    auto t = infer(r.first, r.second);
    if (!t && r.second == r.first + 1 && T[r.first].kind == mssx_tok::variable && env.variable_type)
        t = env.variable_type(T[r.first].text);
    return t && t->is_datetime() ? *t : mssx_make_type("datetime", {});
}

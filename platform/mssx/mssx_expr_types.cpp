// The types SQL Server gives expressions where the translation depends on
// them: exact decimal and money arithmetic and comparisons, text
// concatenation, CASE, CAST and the types of select items.
#include <map>
#include <set>
#include "platform/mssx/mssx_decimal.h"
#include "platform/mssx/mssx_sqlite.h"
#include "platform/mssx/mssx_translation.h"

namespace {

// Methods of hierarchyid values, and the type each gives.
const std::map<std::string, std::pair<const char*, const char*>> k_hierarchy_method_types = {
    {"GETLEVEL", {"smallint", ""}},
    {"TOSTRING", {"nvarchar", "4000"}},
    {"GETANCESTOR", {"hierarchyid", ""}},
    {"ISDESCENDANTOF", {"bit", ""}}};

// Longest char and nchar values short of max.
constexpr int64_t k_mssx_char_limit = 8000;
constexpr int64_t k_mssx_nchar_limit = 4000;

bool is_literal(const mssx_token& t)
{
    return t.kind == mssx_tok::string || t.kind == mssx_tok::nstring || t.kind == mssx_tok::variable;
}

std::optional<mssx_type> literal_type(const std::string& text)
{
    if (text.find_first_of("eE") != std::string::npos) return mssx_make_type("float", {});
    size_t dot = text.find('.');
    std::string ip = text.substr(0, dot);
    size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? std::string() : ip.substr(nz);
    int scale = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
    if (dot == std::string::npos && (ip.size() < 10 || (ip.size() == 10 && ip <= "2147483647")))
        return mssx_make_type("int", {});
    int precision = std::max(1, static_cast<int>(ip.size()) + scale);
    if (precision > k_mssx_max_precision) return mssx_make_type("float", {});
    return mssx_make_type("numeric", {std::to_string(precision), std::to_string(scale)});
}

// The type of two CASE results together: of higher precedence, text as long as the longer.
std::optional<mssx_type> case_union(const mssx_type& best, const mssx_type& t)
{
    if (best.is_string() && t.is_string()) {
        bool n = best.is_nchar() || t.is_nchar();
        int64_t len = best.length < 0 || t.length < 0 ? -1 : std::max(best.length, t.length);
        return mssx_make_type(n ? "nvarchar" : "varchar", {len < 0 ? std::string("max") : std::to_string(len)});
    }
    int p = 0, s = 0;
    if (mssx_numeric_shape(best, p, s) && mssx_numeric_shape(t, p, s)) {
        mssx_type sum = mssx_arithmetic_type('+', best, t);
        if (sum.is_exact_decimal() &&
            (best.name == "decimal" || best.name == "numeric" || t.name == "decimal" || t.name == "numeric")) {
            // a union of two decimals: the larger integral part and scale, without the carry digit
            int p1 = 0, s1 = 0, p2 = 0, s2 = 0;
            mssx_numeric_shape(best, p1, s1);
            mssx_numeric_shape(t, p2, s2);
            int scale = std::max(s1, s2);
            int precision = std::min(k_mssx_max_precision, std::max(p1 - s1, p2 - s2) + scale);
            sum = mssx_make_type(sum.name, {std::to_string(precision), std::to_string(scale)});
        }
        return sum;
    }
    if (t.is_float() && !best.is_string()) return t;
    return best;
}

} // namespace

bool mssx_is_comparison(const mssx_token& t)
{
    static const std::set<std::string> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
    return t.kind == mssx_tok::op && ops.count(t.text) > 0;
}

bool mssx_is_arithmetic(const mssx_token& t)
{
    return t.kind == mssx_tok::op && t.text.size() == 1 && std::string("+-*/%").find(t.text[0]) != std::string::npos;
}

bool mssx_operator_before(const mssx_token& t) { return t.kind == mssx_tok::op ? t.text != ")" : mssx_is_reserved(t); }

int mssx_significant_digits(const std::string& number)
{
    int n = 0;
    bool started = false;
    for (char c : number) {
        if (c < '0' || c > '9') continue;
        started = started || c != '0';
        if (started) ++n;
    }
    return n;
}

// The ')' of the '(' at open before limit; the server's syntax error when there is none.
size_t mssx_translation::match(size_t open, size_t limit) const
{
    size_t m = open >= from_ && open - from_ < match_.size() ? match_[open - from_] : k_unmatched;
    if (m == k_unmatched || m >= limit || !T[open].is_op("(")) return mssx_match_paren(T, open, limit);
    return m;
}

// The left side of "literal op literal": SQLite would compare the two
// without a collation, so the blanks at their ends would count.
bool mssx_translation::literal_comparison(size_t k, size_t a, size_t b) const
{
    if (k + 2 >= b || !mssx_is_comparison(T[k + 1]) || !is_literal(T[k + 2])) return false;
    if (k + 3 < b && (mssx_is_arithmetic(T[k + 3]) || T[k + 3].is_op("."))) return false;
    return k == a || !mssx_is_arithmetic(T[k - 1]);
}

// Whether the operand [k, e) is a side of a comparison (=, <, IN, BETWEEN ...).
bool mssx_translation::compared(size_t k, size_t e, size_t a, size_t b) const
{
    if (k > a && mssx_is_comparison(T[k - 1])) return true;
    if (e >= b) return false;
    if (mssx_is_comparison(T[e]) || T[e].is_word("IN") || T[e].is_word("BETWEEN")) return true;
    return e + 1 < b && T[e].is_word("NOT") && (T[e + 1].is_word("IN") || T[e + 1].is_word("BETWEEN"));
}

// Whether an expression may begin at k: not in the middle of a name or
// of an arithmetic chain the translation already passed.
bool mssx_translation::starts_expression(size_t k, size_t a) const
{
    if (k == a) return true;
    const mssx_token& p = T[k - 1];
    if (p.kind == mssx_tok::op) return p.text == "(" || p.text == "," || mssx_is_comparison(p);
    return p.kind == mssx_tok::ident && mssx_is_reserved(p) && !p.is_word("AS");
}

// End of the operand that starts at k ([+|-]... number, text, variable,
// name, function call or parenthesised group); k when none starts there.
size_t mssx_translation::operand_end(size_t k, size_t b) const
{
    size_t i = k;
    while (i < b && (T[i].is_op("-") || T[i].is_op("+"))) ++i;
    if (i >= b) return k;
    const mssx_token& t = T[i];
    if (t.is_op("(")) return match(i, b) + 1;
    if (t.kind == mssx_tok::number || t.kind == mssx_tok::string || t.kind == mssx_tok::nstring ||
        t.kind == mssx_tok::variable)
        return i + 1;
    if (!t.is_name() || (t.kind == mssx_tok::ident && mssx_is_reserved(t))) return k;
    size_t e = i + 1;
    while (e + 1 < b && T[e].is_op(".") && T[e + 1].is_name()) e += 2;
    if (e < b && T[e].is_op("(")) return match(e, b) + 1;
    return e;
}

// End of the chain of operands joined by + - * / % that starts at k; k when none.
size_t mssx_translation::chain_end(size_t k, size_t b) const
{
    size_t e = operand_end(k, b);
    if (e == k) return k;
    while (e < b && mssx_is_arithmetic(T[e])) {
        size_t n = operand_end(e + 1, b);
        if (n == e + 1) return k;
        e = n;
    }
    return e;
}

// Whether [a, b) computes something: an operator outside parentheses or a sign.
bool mssx_translation::has_arithmetic(size_t a, size_t b) const
{
    while (b > a + 1 && T[a].is_op("(") && match(a, b) == b - 1) {
        ++a;
        --b;
    }
    int depth = 0;
    for (size_t k = a; k < b; ++k) {
        if (T[k].is_op("("))
            ++depth;
        else if (T[k].is_op(")"))
            --depth;
        else if (depth == 0 && mssx_is_arithmetic(T[k]) && (k == a || !mssx_operator_before(T[k - 1])))
            return true;
    }
    return false;
}

// The exact form of a chain or comparison that starts at k, with `next`
// after it; empty when the plain translation is as exact.
std::string mssx_translation::exact_expression(size_t k, size_t b, size_t& next)
{
    size_t m = chain_end(k, b);
    if (m == k) return std::string();
    auto left = infer(k, m);
    // text compared with a hierarchyid is read as hierarchyid::Parse reads it
    if (m < b && mssx_is_comparison(T[m])) {
        size_t r = chain_end(m + 1, b);
        auto right = r > m + 1 ? infer(m + 1, r) : std::nullopt;
        auto text = [&](size_t x, size_t y, const std::optional<mssx_type>& t) {
            return (y == x + 1 && (T[x].kind == mssx_tok::string || T[x].kind == mssx_tok::nstring)) ||
                   (t && t->is_string());
        };
        bool lh = left && left->name == "hierarchyid", rh = right && right->name == "hierarchyid";
        if ((lh && text(m + 1, r, right)) || (rh && text(k, m, left))) {
            auto side = [&](size_t x, size_t y, bool hid) {
                std::string v = query(x, y);
                return hid ? v
                           : "mssx_cast(" + v + ", 'hierarchyid', NULL, '', " + mssx_sq_literal(env.dateformat) + ")";
            };
            std::string op = T[m].text == "!=" ? "<>" : T[m].text == "!<" ? ">=" : T[m].text == "!>" ? "<=" : T[m].text;
            next = r;
            return "(" + side(k, m, lh) + " " + op + " " + side(m + 1, r, rh) + ")";
        }
    }
    int p = 0, ls = 0, rs = 0;
    if (!left || !mssx_numeric_shape(*left, p, ls)) return std::string();
    if (m < b && mssx_is_comparison(T[m])) {
        size_t r = chain_end(m + 1, b);
        auto right = r > m + 1 ? infer(m + 1, r) : std::nullopt;
        if (right && mssx_numeric_shape(*right, p, rs) && (left->is_exact_decimal() || right->is_exact_decimal()) &&
            !plain_equality(k, m, r, ls, rs)) {
            std::string op = T[m].text == "!=" ? "<>" : T[m].text == "!<" ? ">=" : T[m].text == "!>" ? "<=" : T[m].text;
            next = r;
            return "(mssx_exact_cmp(" + exact_sql(k, m) + ", " + std::to_string(ls) + ", " + exact_sql(m + 1, r) +
                   ", " + std::to_string(rs) + ") " + op + " 0)";
        }
    }
    if (m < b && (T[m].is_word("BETWEEN") || (T[m].is_word("NOT") && m + 1 < b && T[m + 1].is_word("BETWEEN")))) {
        std::string between = exact_between(k, m, b, *left, ls, next);
        if (!between.empty()) return between;
    }
    if (!left->is_exact_decimal() || !has_arithmetic(k, m)) return std::string();
    next = m;
    return exact_sql(k, m);
}

// [k, m) [NOT] BETWEEN lo AND hi, exactly when any of the three is a decimal.
std::string mssx_translation::exact_between(size_t k, size_t m, size_t b, const mssx_type& left, int ls, size_t& next)
{
    bool negated = T[m].is_word("NOT");
    size_t lo = m + (negated ? 2 : 1), lo_end = chain_end(lo, b);
    size_t hi = lo_end + 1, hi_end = lo_end < b && T[lo_end].is_word("AND") ? chain_end(hi, b) : hi;
    auto low = lo_end > lo ? infer(lo, lo_end) : std::nullopt;
    auto high = hi_end > hi ? infer(hi, hi_end) : std::nullopt;
    int p = 0, los = 0, his = 0;
    if (!low || !high || !mssx_numeric_shape(*low, p, los) || !mssx_numeric_shape(*high, p, his) ||
        !(left.is_exact_decimal() || low->is_exact_decimal() || high->is_exact_decimal()))
        return std::string();
    std::string value = exact_sql(k, m), scale = std::to_string(ls);
    next = hi_end;
    return std::string(negated ? "NOT " : "") + "(mssx_exact_cmp(" + value + ", " + scale + ", " +
           exact_sql(lo, lo_end) + ", " + std::to_string(los) + ") >= 0 AND mssx_exact_cmp(" + value + ", " + scale +
           ", " + exact_sql(hi, hi_end) + ", " + std::to_string(his) + ") <= 0)";
}

// = and <> between plain values of one scale compare as well natively
// (a decimal is kept in one form for its value), and use indexes.
bool mssx_translation::plain_equality(size_t k, size_t m, size_t r, int ls, int rs) const
{
    const std::string& op = T[m].text;
    if (op != "=" && op != "<>" && op != "!=") return false;
    if (has_arithmetic(k, m) || has_arithmetic(m + 1, r)) return false;
    auto long_literal = [&](size_t a, size_t e) {
        for (size_t i = a; i < e; ++i)
            if (T[i].kind == mssx_tok::number && mssx_significant_digits(T[i].text) > 15) return true;
        return false;
    };
    if (long_literal(k, m) || long_literal(m + 1, r)) return false;
    bool literal = (m == k + 1 && T[k].kind == mssx_tok::number) || (r == m + 2 && T[m + 1].kind == mssx_tok::number);
    return literal || ls == rs;
}

// SQL computing [a, b) (an exact number) with mssx_exact for every
// operation whose result is a decimal or money.
std::string mssx_translation::exact_sql(size_t a, size_t b)
{
    while (b > a + 1 && T[a].is_op("(") && match(a, b) == b - 1) {
        ++a;
        --b;
    }
    for (const char* ops : {"+-", "*/%"}) {
        int depth = 0;
        for (size_t k = b; k-- > a;) {
            if (T[k].is_op(")"))
                ++depth;
            else if (T[k].is_op("("))
                --depth;
            else if (depth == 0 && k > a && mssx_is_arithmetic(T[k]) &&
                     std::string(ops).find(T[k].text[0]) != std::string::npos && !mssx_operator_before(T[k - 1])) {
                auto l = infer(a, k), r = infer(k + 1, b);
                int p = 0, ls = 0, rs = 0;
                if (!l || !r || !mssx_numeric_shape(*l, p, ls) || !mssx_numeric_shape(*r, p, rs))
                    return "(" + query(a, b) + ")";
                mssx_type t = mssx_arithmetic_type(T[k].text[0], *l, *r);
                if (!t.is_exact_decimal()) return "(" + query(a, b) + ")";
                int tp = 0, ts = 0;
                mssx_numeric_shape(t, tp, ts);
                return "mssx_exact(" + mssx_sq_literal(T[k].text) + ", " + exact_sql(a, k) + ", " + std::to_string(ls) +
                       ", " + exact_sql(k + 1, b) + ", " + std::to_string(rs) + ", " + std::to_string(tp) + ", " +
                       std::to_string(ts) + ", " + mssx_sq_literal(t.name) + ")";
            }
        }
    }
    if (T[a].is_op("+")) return exact_sql(a + 1, b);
    if (T[a].is_op("-")) {
        auto t = infer(a + 1, b);
        int p = 0, s = 0;
        if (t && t->is_exact_decimal() && mssx_numeric_shape(*t, p, s))
            return "mssx_exact('-', 0, 0, " + exact_sql(a + 1, b) + ", " + std::to_string(s) + ", " +
                   std::to_string(p) + ", " + std::to_string(s) + ", " + mssx_sq_literal(t->name) + ")";
    }
    // a literal beyond a double's 15 digits goes as text, read whole
    if (b == a + 1 && T[a].kind == mssx_tok::number && mssx_significant_digits(T[a].text) > 15)
        return mssx_sq_literal(T[a].text);
    return "(" + query(a, b) + ")";
}

// Where the term that starts at i ends: one operand with its signs, a CASE
// with its END, a call with the methods applied to it.
size_t mssx_translation::term_end(size_t i, size_t b)
{
    while (i < b && (T[i].is_op("-") || T[i].is_op("+") || T[i].is_op("~"))) ++i;
    if (i >= b) return b;
    if (T[i].is_op("(")) return std::min(match(i, b) + 1, b);
    if (T[i].is_word("CASE")) {
        int depth = 0;
        for (size_t e = i; e < b; ++e) {
            if (T[e].is_word("CASE"))
                ++depth;
            else if (T[e].is_word("END") && --depth == 0)
                return e + 1;
        }
        return b;
    }
    if (!T[i].is_name()) return i + 1;
    size_t e = i + 1;
    while (e + 1 < b && T[e].is_op(".") && T[e + 1].is_name()) e += 2;
    while (e < b && T[e].is_op("(")) {
        e = std::min(match(e, b) + 1, b);
        // a.Method(...).Other(...)
        if (e + 2 < b && T[e].is_op(".") && T[e + 1].is_name() && T[e + 2].is_op("(")) e += 2;
    }
    return e;
}

std::optional<mssx_type> mssx_translation::column_type(const std::string& name)
{
    if (!env.column_type) return std::nullopt;
    return env.column_type(name);
}

// The type of the expression [a, b) by SQL Server's rules, when the
// expression is made of exact numbers, casts and aggregates of them.
std::optional<mssx_type> mssx_translation::infer(size_t a, size_t b)
{
    while (b > a + 1 && T[a].is_op("(") && match(a, b) == b - 1) {
        ++a;
        --b;
    }
    if (a >= b) return std::nullopt;
    int depth = 0;
    for (size_t k = a; k < b; ++k) {
        if (T[k].is_op("("))
            ++depth;
        else if (T[k].is_op(")"))
            --depth;
        else if (depth == 0 && T[k].is_word("CASE"))
            return std::nullopt;
    }
    for (const char* ops : {"+-", "*/%"}) {
        depth = 0;
        for (size_t k = b; k-- > a;) {
            if (T[k].is_op(")"))
                ++depth;
            else if (T[k].is_op("("))
                --depth;
            else if (depth == 0 && k > a && T[k].kind == mssx_tok::op && T[k].text.size() == 1 &&
                     std::string(ops).find(T[k].text[0]) != std::string::npos && !mssx_operator_before(T[k - 1])) {
                auto l = infer(a, k), r = infer(k + 1, b);
                if (!l || !r) return std::nullopt;
                if (l->is_float() || r->is_float()) return mssx_make_type("float", {});
                int p = 0, sc = 0;
                if (!mssx_numeric_shape(*l, p, sc) || !mssx_numeric_shape(*r, p, sc)) return std::nullopt;
                return mssx_arithmetic_type(T[k].text[0], *l, *r);
            }
        }
    }
    if (T[a].is_op("-") || T[a].is_op("+")) return infer(a + 1, b);
    if (b == a + 1) {
        const mssx_token& t = T[a];
        if (t.kind == mssx_tok::number) return literal_type(t.text);
        if (t.is_name() && !mssx_is_reserved(t)) return column_type(t.text);
        // a variable is of its declared type: decimal(5,2) holding 1.5 reads 1.50
        if (t.kind == mssx_tok::variable && env.variable_type && t.text.rfind("@@", 0) != 0)
            return env.variable_type(t.text);
        return std::nullopt;
    }
    // name.Method(...) of a hierarchyid
    if (T[b - 1].is_op(")") && T[a].is_name()) {
        size_t i = a + 1;
        while (i + 1 < b && T[i].is_op(".") && T[i + 1].is_name()) i += 2;
        if (i > a + 1 && i < b && T[i].is_op("(") && match(i, b) == b - 1) {
            auto it = k_hierarchy_method_types.find(mssx_upper(T[i - 1].text));
            if (it != k_hierarchy_method_types.end())
                return *it->second.second ? mssx_make_type(it->second.first, {it->second.second})
                                          : mssx_make_type(it->second.first, {});
        }
    }
    bool chain = (b - a) % 2 == 1;
    for (size_t i = a; chain && i < b; ++i)
        if (!((i - a) % 2 == 0 ? T[i].is_name() : T[i].is_op("."))) chain = false;
    if (chain) return column_type(T[b - 1].text);
    if (T[a].kind == mssx_tok::ident && T[a + 1].is_op("(") && match(a + 1, b) == b - 1) return infer_call(a, b);
    return std::nullopt;
}

// infer() of a call [a, b): counts, dates, casts and aggregates.
std::optional<mssx_type> mssx_translation::infer_call(size_t a, size_t b)
{
    std::string U = mssx_upper(T[a].text);
    auto list = args(a + 1, b - 1);
    if (U == "COUNT") return mssx_make_type("int", {});
    if (U == "COUNT_BIG") return mssx_make_type("bigint", {});
    if (U == "GETDATE" || U == "GETUTCDATE") return mssx_make_type("datetime", {});
    if (U == "DATEDIFF" || U == "DATEPART") return mssx_make_type("int", {});
    if (U == "DATEDIFF_BIG") return mssx_make_type("bigint", {});
    if (U == "DATENAME") return mssx_make_type("nvarchar", {"30"});
    if (U == "EOMONTH") return mssx_make_type("date", {});
    if (U == "DATEADD" && list.size() == 3) return date_result(list[2]);
    if (U == "SYSDATETIME" || U == "SYSUTCDATETIME") return mssx_make_type("datetime2", {});
    if (list.empty()) return std::nullopt;
    if (U == "CAST") {
        int d = 0;
        for (size_t i = list[0].first; i < list[0].second; ++i) {
            if (T[i].is_op("("))
                ++d;
            else if (T[i].is_op(")"))
                --d;
            else if (d == 0 && T[i].is_word("AS"))
                return cast_type(i + 1, list[0].second);
        }
        return std::nullopt;
    }
    if (U == "CONVERT") return cast_type(list[0].first, list[0].second);
    size_t s0 = list[0].first;
    if (s0 < list[0].second && (T[s0].is_word("DISTINCT") || T[s0].is_word("ALL"))) ++s0;
    auto inner = infer(s0, list[0].second);
    if (!inner) return std::nullopt;
    if (U == "SUM") return mssx_sum_type(*inner);
    if (U == "AVG") return mssx_avg_type(*inner);
    if (U == "MIN" || U == "MAX" || U == "ABS" || U == "ISNULL" || U == "COALESCE" || U == "ROUND" || U == "FLOOR" ||
        U == "CEILING")
        return inner;
    return std::nullopt;
}

// The type of [a, b) as infer() knows it, or else as SQL Server derives
// it for text, CASE and functions: literals, text columns, text
// functions of them and their concatenation (lengths added up).
std::optional<mssx_type> mssx_translation::expr_type(size_t a, size_t b)
{
    while (b > a + 1 && T[a].is_op("(") && match(a, b) == b - 1) {
        ++a;
        --b;
    }
    if (a >= b) return std::nullopt;
    if (T[a].is_word("CASE")) return case_type(a, b);
    if (auto t = infer(a, b)) return t;
    if (b == a + 1 && (T[a].kind == mssx_tok::string || T[a].kind == mssx_tok::nstring)) {
        size_t n = T[a].kind == mssx_tok::nstring ? mssx_utf16_length(T[a].text) : T[a].text.size();
        return mssx_make_type(T[a].kind == mssx_tok::nstring ? "nvarchar" : "varchar",
                              {std::to_string(std::max<size_t>(n, 1))});
    }
    if (b == a + 1 && T[a].kind == mssx_tok::binary)
        return mssx_make_type("varbinary", {std::to_string(std::max<size_t>(T[a].text.size(), 1))});
    bool concat = false;
    int depth = 0;
    for (size_t k = a; k < b && !concat; ++k) {
        if (T[k].is_op("("))
            ++depth;
        else if (T[k].is_op(")"))
            --depth;
        else if (depth == 0 && T[k].is_op("+") && k > a && !mssx_operator_before(T[k - 1]))
            concat = true;
    }
    if (concat) return concat_type(a, b);
    if (T[a].kind == mssx_tok::ident && a + 1 < b && T[a + 1].is_op("(") && match(a + 1, b) == b - 1)
        return text_call_type(a, b);
    return std::nullopt;
}

// Concatenation: nvarchar when any part is, the lengths added up.
std::optional<mssx_type> mssx_translation::concat_type(size_t a, size_t b)
{
    int depth = 0;
    std::vector<size_t> plus;
    for (size_t k = a; k < b; ++k) {
        if (T[k].is_op("("))
            ++depth;
        else if (T[k].is_op(")"))
            --depth;
        else if (depth == 0 && T[k].is_op("+") && k > a && !mssx_operator_before(T[k - 1]))
            plus.push_back(k);
    }
    plus.push_back(b);
    bool any_n = false, any_max = false;
    int64_t length = 0;
    size_t from = a;
    for (size_t p : plus) {
        auto t = expr_type(from, p);
        if (!t || !t->is_string()) return std::nullopt;
        any_n = any_n || t->is_nchar();
        any_max = any_max || t->length < 0;
        length += t->length;
        from = p + 1;
    }
    int64_t limit = any_n ? k_mssx_nchar_limit : k_mssx_char_limit;
    return mssx_make_type(any_n ? "nvarchar" : "varchar",
                          {any_max || length > limit ? std::string("max") : std::to_string(length)});
}

// expr_type() of a call [a, b) of a text function.
std::optional<mssx_type> mssx_translation::text_call_type(size_t a, size_t b)
{
    std::string U = mssx_upper(T[a].text);
    auto list = args(a + 1, b - 1);
    if (U == "LEN" || U == "CHARINDEX" || U == "PATINDEX" || U == "DATALENGTH" || U == "ASCII" || U == "UNICODE")
        return mssx_make_type("int", {});
    if (list.empty()) return std::nullopt;
    if (U == "UPPER" || U == "LOWER" || U == "LTRIM" || U == "RTRIM" || U == "TRIM" || U == "SUBSTRING" ||
        U == "LEFT" || U == "RIGHT" || U == "ISNULL" || U == "STUFF")
        return expr_type(list[0].first, list[0].second);
    if (U == "COALESCE") {
        for (auto& r : list)
            if (auto t = expr_type(r.first, r.second)) return t;
        return std::nullopt;
    }
    if (U == "REPLACE" || U == "REPLICATE") {
        auto t = expr_type(list[0].first, list[0].second);
        if (!t || !t->is_string()) return std::nullopt;
        bool n = t->is_nchar();
        return mssx_make_type(
            n ? "nvarchar" : "varchar",
            {t->length < 0 ? std::string("max") : std::to_string(n ? k_mssx_nchar_limit : k_mssx_char_limit)});
    }
    if (U == "NCHAR") return mssx_make_type("nchar", {"1"});
    if (U == "CHAR") return mssx_make_type("char", {"1"});
    return std::nullopt;
}

// CASE ... THEN x ... ELSE y END: the result of highest precedence, text as long as the longest.
std::optional<mssx_type> mssx_translation::case_type(size_t a, size_t b)
{
    if (!T[b - 1].is_word("END")) return std::nullopt;
    std::vector<range> results;
    int depth = 0, nested = 0;
    size_t start = 0;
    for (size_t k = a + 1; k < b; ++k) {
        if (T[k].is_op("("))
            ++depth;
        else if (T[k].is_op(")"))
            --depth;
        if (depth != 0) continue;
        if (T[k].is_word("CASE"))
            ++nested;
        else if (T[k].is_word("END") && nested > 0) {
            --nested;
            continue;
        }
        if (nested > 0) continue;
        bool ends = T[k].is_word("WHEN") || T[k].is_word("ELSE") || T[k].is_word("END");
        if (ends && start) {
            results.push_back({start, k});
            start = 0;
        }
        if (T[k].is_word("THEN") || T[k].is_word("ELSE")) start = k + 1;
    }
    std::optional<mssx_type> best;
    for (auto& r : results) {
        if (r.second == r.first + 1 && T[r.first].is_word("NULL")) continue;
        auto t = expr_type(r.first, r.second);
        if (!t) return std::nullopt;
        best = best ? case_union(*best, *t) : t;
    }
    return best;
}

// The target type of CAST ... AS type / CONVERT(type, ...); char types
// without a length hold 30 characters there.
mssx_type mssx_translation::cast_type(size_t a, size_t b)
{
    if (a >= b || !T[a].is_name()) mssx_syntax_error(T[a]);
    std::vector<std::string> targs;
    if (a + 1 < b && T[a + 1].is_op("(")) {
        size_t m = match(a + 1, b);
        for (size_t i = a + 2; i < m; ++i)
            if (!T[i].is_op(",")) targs.push_back(T[i].text);
    }
    std::string name = T[a].text;
    if (targs.empty()) {
        std::string l = mssx_upper(name);
        if (l == "CHAR" || l == "VARCHAR" || l == "NCHAR" || l == "NVARCHAR" || l == "BINARY" || l == "VARBINARY")
            targs.push_back("30");
    }
    return mssx_make_type(name, targs);
}

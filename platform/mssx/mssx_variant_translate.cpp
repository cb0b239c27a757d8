// Comparisons with a sql_variant side (=, <>, <, >, <=, >=, [NOT] IN,
// [NOT] BETWEEN): the other side becomes a sql_variant of its own type, as
// SQL Server converts it, and both compare by sql_variant's collation.
#include "platform/mssx/mssx_sqlite.h"
#include "platform/mssx/mssx_translation.h"
#include "platform/mssx/mssx_variant.h"

namespace {

bool is_variant(const std::optional<mssx_type>& t) { return t && t->name == "sql_variant"; }

std::string collated(const std::string& sql) { return "(" + sql + ") COLLATE " + k_mssx_variant_collation; }

} // namespace

// The type of the operand [a, e): a variable's declared type, else as expr_type() knows it.
std::optional<mssx_type> mssx_translation::operand_type(size_t a, size_t e)
{
    if (e == a + 1 && T[a].kind == mssx_tok::variable && env.variable_type && T[a].text.rfind("@@", 0) != 0)
        return env.variable_type(T[a].text);
    return expr_type(a, e);
}

// The operand [a, e) as a sql_variant: as it is when it is one, else converted from its type.
std::string mssx_translation::variant_operand(size_t a, size_t e)
{
    auto t = operand_type(a, e);
    std::string sql = query(a, e);
    if (is_variant(t)) return sql;
    return "mssx_cast((" + sql + "), 'sql_variant', NULL, " + mssx_sq_literal(t ? t->sql_text() : std::string()) +
           ", " + mssx_sq_literal(env.dateformat) + ")";
}

// The comparison that starts at k when one of its sides is a sql_variant,
// with `next` after it; empty otherwise.
std::string mssx_translation::variant_comparison(size_t k, size_t b, size_t& next)
{
    const size_t m = chain_end(k, b);
    if (m == k || m >= b) return std::string();
    const bool negated = T[m].is_word("NOT") && m + 1 < b;
    const size_t o = negated ? m + 1 : m;
    if (mssx_is_comparison(T[m])) {
        const size_t r = chain_end(m + 1, b);
        if (r == m + 1 || (!is_variant(operand_type(k, m)) && !is_variant(operand_type(m + 1, r))))
            return std::string();
        std::string op = T[m].text == "!=" ? "<>" : T[m].text == "!<" ? ">=" : T[m].text == "!>" ? "<=" : T[m].text;
        next = r;
        return "(" + collated(variant_operand(k, m)) + " " + op + " " + variant_operand(m + 1, r) + ")";
    }
    if (!is_variant(operand_type(k, m))) return std::string();
    const std::string left = collated(query(k, m)) + (negated ? " NOT" : "");
    if (T[o].is_word("IN") && o + 1 < b && T[o + 1].is_op("(")) {
        const size_t close = match(o + 1, b);
        next = close + 1;
        if (o + 2 < close && T[o + 2].is_word("SELECT")) return "(" + left + " IN (" + query(o + 2, close) + "))";
        std::string list;
        for (const range& r : args(o + 1, close))
            list += (list.empty() ? "" : ", ") + variant_operand(r.first, r.second);
        return "(" + left + " IN (" + list + "))";
    }
    if (T[o].is_word("BETWEEN")) {
        const size_t lo = o + 1, lo_end = chain_end(lo, b);
        if (lo_end == lo || lo_end >= b || !T[lo_end].is_word("AND")) return std::string();
        const size_t hi = lo_end + 1, hi_end = chain_end(hi, b);
        if (hi_end == hi) return std::string();
        next = hi_end;
        return "(" + left + " BETWEEN " + variant_operand(lo, lo_end) + " AND " + variant_operand(hi, hi_end) + ")";
    }
    return std::string();
}

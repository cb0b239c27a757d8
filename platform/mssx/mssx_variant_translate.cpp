// Comparisons with a sql_variant side (=, <>, <, >, <=, >=, [NOT] IN,
// [NOT] BETWEEN, CASE x WHEN): the other side becomes a sql_variant of its own type, as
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
    // a column stays as it is, for its index; a variable may hold a value without its base type
    if (is_variant(t) && T[a].kind == mssx_tok::variable) t.reset();
    if (is_variant(t)) return sql;
    return "mssx_cast((" + sql + "), 'sql_variant', NULL, " + mssx_sq_literal(t ? t->sql_text() : std::string()) +
           ", " + mssx_sq_literal(env.dateformat) + ")";
}

// The subquery [a, e) (SELECT ...) of IN with its values as sql_variants of its select item's type.
std::string mssx_translation::variant_subquery(size_t a, size_t e)
{
    size_t from = a + 1;
    if (from < e && (T[from].is_word("DISTINCT") || T[from].is_word("ALL"))) ++from;
    if (from < e && T[from].is_word("TOP")) {
        ++from;
        from = from < e && T[from].is_op("(") ? match(from, e) + 1 : from + 1;
    }
    size_t to = from;
    for (int depth = 0; to < e; ++to) {
        if (T[to].is_op("("))
            ++depth;
        else if (T[to].is_op(")"))
            --depth;
        else if (depth == 0 && (T[to].is_word("FROM") || T[to].is_op(",") || T[to].is_word("WHERE")))
            break;
    }
    auto t = to > from ? operand_type(from, to) : std::nullopt;
    return "(WITH mssx_in(v) AS (" + query(a, e) + ") SELECT mssx_cast(v, 'sql_variant', NULL, " +
           mssx_sq_literal(t && !is_variant(t) ? t->sql_text() : std::string()) + ", " +
           mssx_sq_literal(env.dateformat) + ") FROM mssx_in)";
}

// CASE x WHEN ... of a sql_variant x that starts at k, each WHEN value a
// sql_variant of its own type, with `next` after its END; empty otherwise.
std::string mssx_translation::variant_case(size_t k, size_t b, size_t& next)
{
    const size_t w = chain_end(k + 1, b);
    if (w == k + 1 || w >= b || !T[w].is_word("WHEN") || !is_variant(operand_type(k + 1, w))) return std::string();
    std::string out = "CASE " + collated(query(k + 1, w));
    size_t part = w, start = w + 1;
    int depth = 0, nested = 0;
    for (size_t i = w + 1; i < b; ++i) {
        if (T[i].is_op("("))
            ++depth;
        else if (T[i].is_op(")"))
            --depth;
        if (depth != 0) continue;
        if (T[i].is_word("CASE")) ++nested;
        if (T[i].is_word("END") && nested > 0) {
            --nested;
            continue;
        }
        if (nested > 0 ||
            !(T[i].is_word("WHEN") || T[i].is_word("THEN") || T[i].is_word("ELSE") || T[i].is_word("END")))
            continue;
        if (start >= i) return std::string();
        out += " " + mssx_upper(T[part].text) + " " +
               (T[part].is_word("WHEN") ? variant_operand(start, i) : query(start, i));
        if (T[i].is_word("END")) {
            next = i + 1;
            return out + " END";
        }
        part = i;
        start = i + 1;
    }
    return std::string();
}

// The comparison that starts at k when one of its sides is a sql_variant,
// with `next` after it; empty otherwise.
std::string mssx_translation::variant_comparison(size_t k, size_t b, size_t& next)
{
    if (T[k].is_word("CASE")) return variant_case(k, b, next);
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
        if (o + 2 < close && T[o + 2].is_word("SELECT"))
            return "(" + left + " IN " + variant_subquery(o + 2, close) + ")";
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

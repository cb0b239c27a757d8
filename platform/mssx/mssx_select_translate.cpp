// A parsed query (mssx_select.h) to SQLite: CTEs, set operations, select
// lists, FROM items with their tables named as stored, TOP as LIMIT; the
// expressions in between go token by token (mssx_expr_translate.cpp).
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_sqlite.h"
#include "platform/mssx/mssx_translation.h"

namespace {

// The name a derived table gives an item: alias = ..., ... alias, a.b.c;
// empty for an item that names none.
std::string item_column_name(const std::vector<mssx_token>& T, size_t s, size_t e)
{
    if (e - s >= 3 && T[s].is_name() && T[s + 1].is_op("=")) return T[s].text;
    if (e - s >= 2 && T[e - 1].is_name() && !T[e - 2].is_op(".")) return T[e - 1].text;
    for (size_t x = s; x < e; ++x)
        if (!((x - s) % 2 == 0 ? T[x].is_name() : T[x].is_op("."))) return std::string();
    return T[e - 1].text;
}

} // namespace

mssx_translation::mssx_translation(const std::vector<mssx_token>& t, const mssx_translate_env& e, size_t from,
                                   size_t to)
    : T(t), env(e), from_(from)
{
    // every '(' finds its ')' once: the translation asks for them again and again
    to = std::min(to, T.size());
    match_.assign(to > from ? to - from : 0, k_unmatched);
    std::vector<size_t> open;
    for (size_t i = from; i < to; ++i) {
        if (T[i].is_op("(")) {
            open.push_back(i);
        } else if (T[i].is_op(")") && !open.empty()) {
            match_[open.back() - from] = i;
            open.pop_back();
        }
    }
    mssx_check_nesting(T, from, to);
}

std::string mssx_translation::query(size_t a, size_t b, bool typed) { return query(mssx_parse_select(T, a, b), typed); }

std::string mssx_translation::query(const mssx_query& q, bool typed)
{
    size_t floor = q.tokens.from;
    std::string out;
    if (q.with != k_mssx_no_token) {
        out += " " + T[q.with].text;
        for (size_t i = 0; i < q.ctes.size(); ++i) {
            const mssx_cte& c = q.ctes[i];
            if (i) out += ",";
            out += expr(floor, c.at, c.open) + " (" + query(*c.body, false) + ")";
        }
    }
    // TOP n of any core limits the whole query, as SQLite's LIMIT does
    std::string limit;
    for (size_t i = 0; i < q.cores.size(); ++i) {
        if (i)
            for (size_t k = q.set_ops[i - 1].from; k < q.set_ops[i - 1].to; ++k) out += " " + T[k].text;
        bool first_list = typed && q.cores[i].select != k_mssx_no_token;
        out += core(q, q.cores[i], first_list, limit);
        typed = typed && !first_list;
    }
    out += clause(floor, q.order_by);
    out += expr(floor, q.rest);
    if (!limit.empty()) out += " LIMIT " + limit;
    return out;
}

std::string mssx_translation::core(const mssx_query& q, const mssx_select_core& c, bool typed, std::string& limit)
{
    size_t floor = q.tokens.from;
    std::string out;
    if (c.nested) return " SELECT * FROM (" + query(*c.nested, false) + ")";
    if (c.select != k_mssx_no_token) out += " " + T[c.select].text;
    if (c.quantifier != k_mssx_no_token) out += " " + T[c.quantifier].text;
    if (c.top != k_mssx_no_token) limit = top(q, c);
    out += select_list(q, c, typed);
    if (c.has_from) out += from_list(q, c);
    out += clause(floor, c.where);
    out += clause(floor, c.group_by);
    out += clause(floor, c.having);
    return out;
}

// TOP n as the LIMIT of the query; TOP 100 PERCENT limits nothing.
std::string mssx_translation::top(const mssx_query& q, const mssx_select_core& c)
{
    size_t p = c.top + 1, b = q.given_to;
    std::string n;
    if (p < b && T[p].is_op("(")) {
        size_t close = match(p, b);
        if (close == p + 1) mssx_syntax_error(T[close]);
        // one number keeps its text, so that (100) PERCENT is told apart
        n = close == p + 2 && T[p + 1].kind == mssx_tok::number ? T[p + 1].text
                                                                : "(" + expr(q.tokens.from, p + 1, close) + ")";
        p = close + 1;
    } else if (p < b && (T[p].kind == mssx_tok::number || T[p].kind == mssx_tok::variable)) {
        n = T[p].kind == mssx_tok::number ? T[p].text : variable(T[p]);
        ++p;
    } else {
        mssx_syntax_error(T[p < b ? p : c.top]);
    }
    if (p < b && T[p].is_word("PERCENT")) {
        if (n != "100") mssx_raise(mssx_msg::top_percent, {}, T[c.top].line);
        n.clear();
    }
    return n;
}

std::string mssx_translation::select_list(const mssx_query& q, const mssx_select_core& c, bool typed)
{
    size_t floor = q.tokens.from;
    if (c.select == k_mssx_no_token) return expr(floor, c.list);
    std::string out;
    for (size_t i = 0; i < c.items.size(); ++i) {
        const mssx_select_item& it = c.items[i];
        size_t s = it.tokens.from, e = it.tokens.to;
        item_place place;
        place.alias_form = s + 1 < e && T[s + 1].is_op("=");
        place.named = e >= q.given_to || T[e].is_op(",") || T[e].is_word("FROM") || T[e].kind == mssx_tok::end;
        if (i) out += ",";
        out += expr(floor, s, e, place);
        if (typed) type_item(it);
    }
    return out;
}

// A select item's type when the translation decides it (a plain column
// keeps the type its table gives it).
void mssx_translation::type_item(const mssx_select_item& item)
{
    size_t a = item.value.from, b = item.value.to;
    bool plain = a < b;
    for (size_t i = a; i < b; ++i)
        if (!((i - a) % 2 == 0 ? T[i].is_name() : T[i].is_op("."))) plain = false;
    env.item_types->push_back(plain ? std::nullopt : env.type_every_item ? expr_type(a, b) : infer(a, b));
}

std::string mssx_translation::from_list(const mssx_query& q, const mssx_select_core& c)
{
    size_t floor = q.tokens.from;
    std::string out;
    if (c.from != k_mssx_no_token) out += " " + T[c.from].text;
    for (const mssx_from_item& item : c.from_items) {
        if (item.comma != k_mssx_no_token) out += ",";
        out += table(floor, item.table);
        for (const mssx_join& j : item.joins) {
            if (T[j.words.to - 1].is_word("APPLY")) {
                // SQLite has no lateral join
                std::string words;
                for (size_t k = j.words.from; k < j.words.to; ++k)
                    words += (words.empty() ? "" : " ") + mssx_upper(T[k].text);
                mssx_raise(mssx_msg::statement_not_supported, {words}, T[j.words.from].line);
            }
            for (size_t k = j.words.from; k < j.words.to; ++k) out += " " + T[k].text;
            out += table(floor, j.table);
            if (j.on != k_mssx_no_token) out += " " + T[j.on].text + expr(floor, j.condition);
        }
    }
    return out;
}

std::string mssx_translation::table(size_t floor, const mssx_table_ref& r)
{
    std::string out;
    switch (r.k) {
    case mssx_table_ref::kind::name:
        out = " " + env.resolve_table(r.parts);
        if (!r.has_alias) out += " AS " + mssx_sq_ident(r.parts.back());
        break;
    case mssx_table_ref::kind::derived: {
        std::string inner = query(*r.query, false);
        check_derived(r, inner);
        out = " (" + inner + ")";
        break;
    }
    case mssx_table_ref::kind::group:
        out = " (" + query(*r.group, false) + ")";
        break;
    case mssx_table_ref::kind::none:
        break;
    }
    return out + expr(floor, r.tail);
}

// WHERE, GROUP BY, HAVING, ORDER BY: the words as written, then the expressions.
std::string mssx_translation::clause(size_t floor, const mssx_clause& c)
{
    if (!c.present()) return std::string();
    std::string out;
    for (size_t k = c.keyword; k < c.body.from; ++k) out += " " + T[k].text;
    return out + expr(floor, c.body);
}

// A derived table must name every column once and may not be ordered
// without TOP, as on the server.
void mssx_translation::check_derived(const mssx_table_ref& r, const std::string& inner_sql)
{
    const mssx_query& q = *r.query;
    size_t alias_at = r.close + 1;
    std::string alias;
    if (alias_at < T.size() && T[alias_at].is_word("AS")) ++alias_at;
    if (alias_at < T.size() && T[alias_at].is_name()) alias = T[alias_at].text;
    const mssx_select_core& first = q.cores.front();
    size_t after = first.quantifier != k_mssx_no_token ? first.quantifier + 1 : first.select + 1;
    bool top = after < T.size() && T[after].is_word("TOP");
    if (q.order_by.present() && !top) mssx_raise(mssx_msg::order_by_in_derived, {}, T[q.order_by.keyword].line);
    std::vector<std::string> names;
    bool star = false;
    for (size_t i = 0; i < first.items.size(); ++i) {
        size_t s = first.items[i].tokens.from, e = first.items[i].tokens.to;
        // TOP (n) stands before the first item
        if (i == 0 && top && T[s].is_word("TOP")) {
            s = T[s + 1].is_op("(") ? match(s + 1, e) + 1 : s + 2;
            if (s < e && T[s].is_word("PERCENT")) ++s;
        }
        if (e <= s) continue;
        if (T[e - 1].is_op("*")) {
            star = true;
            continue;
        }
        std::string name = item_column_name(T, s, e);
        if (name.empty()) mssx_raise(mssx_msg::derived_column_unnamed, {std::to_string(i + 1), alias}, T[s].line);
        names.push_back(name);
    }
    if (star && env.column_names) names = env.column_names(inner_sql);
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (mssx_iequal(names[i], names[j]))
                mssx_raise(mssx_msg::derived_column_repeated, {names[i], alias}, T[r.at + 1].line);
}

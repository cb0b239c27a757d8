#include "platform/mssx/mssx_select.h"
#include "platform/mssx/mssx_translator.h"

namespace {

// Where a clause stands in a core; a span of one rank ends at the first word
// of a higher one.
enum clause_rank : int { k_none, k_from, k_where, k_group, k_having, k_order, k_set_op };

class select_parser {
public:
    explicit select_parser(const std::vector<mssx_token>& toks) : T(toks) {}

    mssx_query query(size_t a, size_t b, bool join_group)
    {
        mssx_query q;
        b = std::min(b, T.size());
        q.given_to = b;
        // a statement ends at its ';': nothing after it is translated
        b = scan(a, b, [&](size_t k) { return T[k].is_op(";"); });
        q.tokens = {a, b};
        size_t k = a;
        if (!join_group && k < b && T[k].is_word("WITH")) k = ctes(q, k, b);
        for (;;) {
            if (!q.set_ops.empty() && parenthesised_query(k, b))
                q.cores.push_back(nested_core(k, b));
            else
                q.cores.push_back(core(k, b, join_group && q.cores.empty()));
            if (k >= b || rank(k) != k_set_op) break;
            size_t words = k + 1 < b && T[k + 1].is_word("ALL") ? 2 : 1;
            q.set_ops.push_back({k, k + words});
            k += words;
        }
        if (k < b && T[k].is_word("ORDER")) {
            q.order_by.keyword = k;
            size_t body = k + 1 < b && T[k + 1].is_word("BY") ? k + 2 : k + 1;
            q.order_by.body = {body, b};
            k = b;
        }
        q.rest = {k, b};
        return q;
    }

private:
    const std::vector<mssx_token>& T;

    // First index in [k, b) outside parentheses where `stop` holds; b when none.
    template <typename F>
    size_t scan(size_t k, size_t b, F stop) const
    {
        int depth = 0;
        for (; k < b; ++k) {
            if (T[k].is_op("(")) {
                ++depth;
            } else if (T[k].is_op(")")) {
                if (depth > 0) --depth;
            } else if (depth == 0 && stop(k)) {
                return k;
            }
        }
        return b;
    }

    // The ')' of the '(' at open before b; none when it has none.
    size_t close_of(size_t open, size_t b) const
    {
        int depth = 0;
        for (size_t k = open; k < b; ++k) {
            if (T[k].is_op("("))
                ++depth;
            else if (T[k].is_op(")") && --depth == 0)
                return k;
        }
        return k_mssx_no_token;
    }

    bool call_follows(size_t k, size_t b) const { return k + 1 < b && T[k + 1].is_op("("); }

    // The clause a word starts; the set operations are reserved words, never calls, also before '('.
    int rank(size_t k) const
    {
        const mssx_token& t = T[k];
        if (t.kind != mssx_tok::ident) return k_none;
        if (t.is_word("FROM")) return k_from;
        if (t.is_word("WHERE")) return k_where;
        if (t.is_word("GROUP")) return k_group;
        if (t.is_word("HAVING")) return k_having;
        if (t.is_word("ORDER")) return k_order;
        if (t.is_word("UNION") || t.is_word("EXCEPT") || t.is_word("INTERSECT")) return k_set_op;
        return k_none;
    }

    // ( SELECT ... ) or ( ( SELECT ... ) ... ) at k.
    bool parenthesised_query(size_t k, size_t b) const
    {
        size_t i = k;
        while (i < b && T[i].is_op("(")) ++i;
        return i > k && i < b && T[i].is_word("SELECT") && close_of(k, b) != k_mssx_no_token;
    }

    // A query in parentheses after a set operation: a core of its own, as SQLite takes no parentheses there.
    mssx_select_core nested_core(size_t& k, size_t b)
    {
        mssx_select_core c;
        c.open = k;
        c.close = close_of(k, b);
        c.nested = std::make_shared<mssx_query>(query(k + 1, c.close, false));
        k = c.close + 1;
        return c;
    }

    size_t end_of_rank(size_t k, size_t b, int r) const
    {
        return scan(k, b, [&](size_t i) { return rank(i) > r; });
    }

    // WITH name [(columns)] AS (query), ...; a with list of another shape is
    // left to translate as written.
    size_t ctes(mssx_query& q, size_t with, size_t b)
    {
        size_t k = with + 1;
        auto other_shape = [&] {
            q.ctes.clear();
            return with;
        };
        for (;;) {
            mssx_cte c;
            if (k >= b || !T[k].is_name()) return other_shape();
            c.at = k;
            c.name = T[k++].text;
            if (k < b && T[k].is_op("(")) {
                size_t m = close_of(k, b);
                if (m == k_mssx_no_token) return other_shape();
                for (size_t i = k + 1; i < m; ++i)
                    if (!T[i].is_op(",")) c.columns.push_back(T[i].text);
                k = m + 1;
            }
            if (k >= b || !T[k].is_word("AS")) return other_shape();
            if (++k >= b || !T[k].is_op("(")) return other_shape();
            c.open = k;
            c.close = close_of(k, b);
            if (c.close == k_mssx_no_token) return other_shape();
            c.body = std::make_shared<mssx_query>(query(c.open + 1, c.close, false));
            k = c.close + 1;
            q.ctes.push_back(std::move(c));
            if (k < b && T[k].is_op(",")) {
                ++k;
                continue;
            }
            q.with = with;
            return k;
        }
    }

    // TOP n | TOP (expression) [PERCENT] [WITH TIES]: where the select list starts.
    size_t top_end(size_t k, size_t b) const
    {
        size_t p = k + 1;
        if (p < b && T[p].is_op("(")) {
            size_t close = close_of(p, b);
            p = close == k_mssx_no_token ? b : close + 1;
        } else if (p < b && (T[p].kind == mssx_tok::number || T[p].kind == mssx_tok::variable)) {
            ++p;
        }
        if (p < b && T[p].is_word("PERCENT")) ++p;
        if (p + 1 < b && T[p].is_word("WITH") && T[p + 1].is_word("TIES")) p += 2;
        return p;
    }

    mssx_select_core core(size_t& k, size_t b, bool join_group)
    {
        mssx_select_core c;
        if (join_group) {
            c.list = {k, k};
            c.has_from = true;
            k = from_list(c, k, b);
        } else {
            if (k < b && T[k].is_word("SELECT")) {
                c.select = k++;
                if (k < b && (T[k].is_word("DISTINCT") || T[k].is_word("ALL"))) c.quantifier = k++;
                if (k < b && T[k].is_word("TOP")) {
                    c.top = k;
                    k = top_end(k, b);
                }
            }
            c.list = {k, end_of_rank(k, b, k_none)};
            if (c.select != k_mssx_no_token) items(c);
            k = c.list.to;
            if (k < b && T[k].is_word("FROM")) {
                c.from = k;
                c.has_from = true;
                k = from_list(c, k + 1, b);
            }
        }
        clause(c.where, "WHERE", k_where, k, b);
        clause(c.group_by, "GROUP", k_group, k, b);
        clause(c.having, "HAVING", k_having, k, b);
        return c;
    }

    void clause(mssx_clause& c, const char* word, int r, size_t& k, size_t b) const
    {
        if (k >= b || !T[k].is_word(word)) return;
        c.keyword = k;
        size_t body = k + 1 < b && T[k + 1].is_word("BY") && r == k_group ? k + 2 : k + 1;
        c.body = {body, end_of_rank(body, b, r)};
        k = c.body.to;
    }

    void items(mssx_select_core& c) const
    {
        size_t s = c.list.from;
        for (;;) {
            size_t e = scan(s, c.list.to, [&](size_t i) { return T[i].is_op(","); });
            c.items.push_back(item(s, e));
            if (e >= c.list.to) break;
            s = e + 1;
        }
    }

    // alias = value, value AS alias, value alias
    mssx_select_item item(size_t a, size_t b) const
    {
        mssx_select_item it;
        it.tokens = it.value = {a, b};
        if (b > a + 2 && T[a].is_name() && T[a + 1].is_op("=")) {
            it.alias = T[a].text;
            it.alias_first = true;
            it.value.from = a + 2;
        } else if (b > a + 2 && T[b - 2].is_word("AS")) {
            it.alias = T[b - 1].text;
            it.value.to = b - 2;
        } else if (b > a + 1 && T[b - 1].is_name() && !mssx_is_reserved(T[b - 1]) &&
                   (T[b - 2].is_op(")") || T[b - 2].is_name() || T[b - 2].kind == mssx_tok::number ||
                    T[b - 2].kind == mssx_tok::string || T[b - 2].kind == mssx_tok::nstring)) {
            it.alias = T[b - 1].text;
            it.value.to = b - 1;
        }
        return it;
    }

    // INNER, LEFT [OUTER], CROSS ... JOIN, or APPLY: how many words; 0 when
    // none starts at k (LEFT (...) is a call).
    size_t join_words(size_t k, size_t b) const
    {
        size_t i = k;
        while (i < b && !call_follows(i, b) &&
               (T[i].is_word("INNER") || T[i].is_word("LEFT") || T[i].is_word("RIGHT") || T[i].is_word("FULL") ||
                T[i].is_word("CROSS") || T[i].is_word("OUTER")))
            ++i;
        // CROSS APPLY ( and OUTER APPLY ( are joins, APPLY alone before '(' a call
        if (i < b && (T[i].is_word("JOIN") || (T[i].is_word("APPLY") && (i > k || !call_follows(i, b)))))
            return i + 1 - k;
        return 0;
    }

    // FROM items and their joins from k; where they end. A ',' outside
    // parentheses starts an item, after a join's ON condition too.
    size_t from_list(mssx_select_core& c, size_t k, size_t b)
    {
        for (;;) {
            mssx_from_item item;
            if (!c.from_items.empty()) item.comma = k - 1;
            item.table = table(k, b, false);
            while (size_t n = k < b ? join_words(k, b) : 0) {
                mssx_join j;
                j.words = {k, k + n};
                k += n;
                j.table = table(k, b, true);
                if (k < b && T[k].is_word("ON")) {
                    j.on = k;
                    j.condition = {k + 1, scan(k + 1, b, [&](size_t i) {
                                       return rank(i) > k_from || join_words(i, b) > 0 || T[i].is_op(",");
                                   })};
                    k = j.condition.to;
                }
                item.joins.push_back(std::move(j));
            }
            c.from_items.push_back(std::move(item));
            if (k < b && T[k].is_op(",")) {
                ++k;
                continue;
            }
            return k;
        }
    }

    mssx_table_ref table(size_t& k, size_t b, bool joined)
    {
        mssx_table_ref r;
        r.at = k;
        if (k < b && T[k].is_op("(")) {
            size_t m = close_of(k, b);
            if (m != k_mssx_no_token) {
                bool sub = k + 1 < m && T[k + 1].is_word("SELECT");
                r.k = sub ? mssx_table_ref::kind::derived : mssx_table_ref::kind::group;
                r.close = m;
                (sub ? r.query : r.group) = std::make_shared<mssx_query>(query(k + 1, m, !sub));
                k = m + 1;
            }
        } else if (k < b && T[k].is_name()) {
            size_t e = name(k, b, r.parts);
            if (!(r.parts.size() == 1 && T[k].kind == mssx_tok::ident && mssx_is_reserved(T[k]))) {
                r.k = mssx_table_ref::kind::name;
                r.has_alias = e < b && (T[e].is_word("AS") || T[e].kind == mssx_tok::qident ||
                                        (T[e].kind == mssx_tok::ident && !mssx_is_reserved(T[e])));
                k = e;
            } else {
                r.parts.clear();
            }
        }
        size_t e = scan(k, b, [&](size_t i) {
            return rank(i) > k_from || join_words(i, b) > 0 || T[i].is_op(",") || (joined && T[i].is_word("ON"));
        });
        r.tail = {k, e};
        k = e;
        return r;
    }

    // A dotted name from k ("db..t" leaves the schema out); where it ends.
    size_t name(size_t k, size_t b, std::vector<std::string>& parts) const
    {
        parts = {T[k].text};
        size_t e = k + 1;
        while (e + 1 < b && T[e].is_op(".") && (T[e + 1].is_name() || T[e + 1].is_op("*"))) {
            parts.push_back(T[e + 1].text);
            e += 2;
        }
        while (e + 2 < b && T[e].is_op(".") && T[e + 1].is_op(".") && T[e + 2].is_name()) {
            parts.push_back("dbo");
            parts.push_back(T[e + 2].text);
            e += 3;
        }
        return e;
    }
};

} // namespace

mssx_query mssx_parse_select(const std::vector<mssx_token>& toks, size_t from, size_t to, bool join_group)
{
    return select_parser(toks).query(from, to, join_group);
}

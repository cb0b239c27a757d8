// Arbitrary text through the T-SQL lexer and the query parser: the parser
// never throws, and every span it gives lies inside what it was given, in
// the order of the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/mssx/mssx_error.h"
#include "platform/mssx/mssx_lexer.h"
#include "platform/mssx/mssx_select.h"

namespace {

struct span_checker {
    size_t from;
    size_t to;
    size_t at; // nothing may start before what came before it

    void span(const mssx_span& s)
    {
        if (s.from > s.to || s.from < at || s.to > to) __builtin_trap();
        at = s.to;
    }
    void token(size_t k)
    {
        if (k == k_mssx_no_token) return;
        if (k < at || k >= to) __builtin_trap();
        at = k + 1;
    }
    void clause(const mssx_clause& c)
    {
        if (!c.present()) return;
        token(c.keyword);
        span(c.body);
    }

    void table(const mssx_table_ref& r, size_t limit)
    {
        if (r.k == mssx_table_ref::kind::derived || r.k == mssx_table_ref::kind::group) {
            token(r.at);
            if (r.close == k_mssx_no_token || r.close >= limit) __builtin_trap();
            const mssx_query& inner = r.k == mssx_table_ref::kind::derived ? *r.query : *r.group;
            span_checker nested{r.at + 1, r.close, r.at + 1};
            nested.query(inner);
            at = r.close + 1;
        } else if (r.k == mssx_table_ref::kind::name && r.parts.empty()) {
            __builtin_trap();
        }
        span(r.tail);
    }

    void core(const mssx_select_core& c)
    {
        if (c.nested) {
            // a query in parentheses after a set operation: its own spans, inside them
            token(c.open);
            if (c.close == k_mssx_no_token || c.close >= to || c.close <= c.open) __builtin_trap();
            span_checker inner{c.open + 1, c.close, c.open + 1};
            inner.query(*c.nested);
            at = c.close + 1;
            return;
        }
        token(c.select);
        token(c.quantifier);
        token(c.top);
        span(c.list);
        size_t list_at = c.list.from;
        for (const mssx_select_item& it : c.items) {
            if (it.tokens.from < list_at || it.tokens.to > c.list.to || it.value.from < it.tokens.from ||
                it.value.to > it.tokens.to)
                __builtin_trap();
            list_at = it.tokens.to;
        }
        token(c.from);
        for (const mssx_from_item& item : c.from_items) {
            token(item.comma);
            table(item.table, to);
            for (const mssx_join& j : item.joins) {
                span(j.words);
                table(j.table, to);
                if (j.on == k_mssx_no_token) continue;
                token(j.on);
                span(j.condition);
            }
        }
        clause(c.where);
        clause(c.group_by);
        clause(c.having);
    }

    void query(const mssx_query& q)
    {
        if (q.tokens.from != from || q.tokens.to > to || q.cores.empty()) __builtin_trap();
        to = q.tokens.to;
        token(q.with);
        for (const mssx_cte& c : q.ctes) {
            token(c.at);
            if (c.open == k_mssx_no_token || c.open < at || c.close >= to || c.close <= c.open) __builtin_trap();
            span_checker nested{c.open + 1, c.close, c.open + 1};
            nested.query(*c.body);
            at = c.close + 1;
        }
        if (q.set_ops.size() + 1 != q.cores.size()) __builtin_trap();
        for (size_t i = 0; i < q.cores.size(); ++i) {
            if (i) span(q.set_ops[i - 1]);
            core(q.cores[i]);
        }
        clause(q.order_by);
        span(q.rest);
        if (at != to) __builtin_trap();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<mssx_token> toks;
    try {
        toks = mssx_lex(text, true);
    } catch (const mssx_error&) {
        return 0;
    }
    size_t end = toks.size() - 1;
    for (bool group : {false, true}) {
        mssx_query q = mssx_parse_select(toks, 0, end, group);
        span_checker check{0, end, 0};
        check.query(q);
    }
    return 0;
}

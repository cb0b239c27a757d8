// The shape of a T-SQL query as the translation sees it: CTEs, the chain of
// set operations over select cores, their clauses and FROM items with joins.
// Expressions stay runs of tokens: they translate token by token
// (mssx_expr_translate.cpp), so only what changes the translation of the
// tokens around it is given a shape here.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include "platform/mssx/mssx_lexer.h"

constexpr size_t k_mssx_no_token = static_cast<size_t>(-1);

// Tokens [from, to).
struct mssx_span {
    size_t from = 0;
    size_t to = 0;
    bool empty() const { return from >= to; }
};

struct mssx_query;

struct mssx_select_item {
    mssx_span tokens;         // the item as written, its alias with it
    mssx_span value;          // the expression without its alias
    std::string alias;        // empty when none
    bool alias_first = false; // alias = expression
};

// What a FROM item or a join names: a table by name, a derived table, a
// parenthesised group of joins, or none (what stands there translates as written).
struct mssx_table_ref {
    enum class kind { none, name, derived, group };
    kind k = kind::none;
    size_t at = k_mssx_no_token;       // its first token
    size_t close = k_mssx_no_token;    // derived, group: the ')'
    std::vector<std::string> parts;    // name: as written, "db..t" with the schema dbo
    bool has_alias = false;            // name: an alias follows
    std::shared_ptr<mssx_query> query; // derived
    std::shared_ptr<mssx_query> group; // group: a query whose first core's FROM list has no FROM
    mssx_span tail;                    // alias, hints and anything else up to the next join
};

struct mssx_join {
    mssx_span words; // INNER, LEFT OUTER, CROSS ... up to JOIN or APPLY
    mssx_table_ref table;
    size_t on = k_mssx_no_token; // the ON, when there is one
    mssx_span condition;         // after ON up to the next join
};

struct mssx_from_item {
    size_t comma = k_mssx_no_token; // the ',' before it; none for the first
    mssx_table_ref table;
    std::vector<mssx_join> joins;
};

// A clause of a core: its keywords (WHERE; GROUP BY ...) and what follows them.
struct mssx_clause {
    size_t keyword = k_mssx_no_token;
    mssx_span body;
    bool present() const { return keyword != k_mssx_no_token; }
};

struct mssx_select_core {
    size_t select = k_mssx_no_token;     // the SELECT; none for a query tail or an expression
    size_t quantifier = k_mssx_no_token; // DISTINCT or ALL
    size_t top = k_mssx_no_token;        // TOP n [PERCENT] [WITH TIES]
    mssx_span list;                      // the select list; the whole expression without SELECT
    std::vector<mssx_select_item> items; // with SELECT: the list's items
    size_t from = k_mssx_no_token;       // the FROM; none in a group of joins
    bool has_from = false;
    std::vector<mssx_from_item> from_items;
    mssx_clause where;
    mssx_clause group_by;
    mssx_clause having;
    // after a set operation, a query in parentheses: it stands for the whole core
    std::shared_ptr<mssx_query> nested;
    size_t open = k_mssx_no_token;  // nested: its '('
    size_t close = k_mssx_no_token; // and its ')'
};

struct mssx_cte {
    std::string name;
    std::vector<std::string> columns;
    size_t at = k_mssx_no_token;    // its name
    size_t open = k_mssx_no_token;  // the '(' of its query
    size_t close = k_mssx_no_token; // and its ')'
    std::shared_ptr<mssx_query> body;
};

struct mssx_query {
    mssx_span tokens;              // up to the first ';'
    size_t given_to = 0;           // the end of the tokens it was given
    size_t with = k_mssx_no_token; // the WITH of the CTEs
    std::vector<mssx_cte> ctes;    // separated by ','
    std::vector<mssx_select_core> cores;
    std::vector<mssx_span> set_ops; // UNION [ALL], EXCEPT, INTERSECT before each core after the first
    mssx_clause order_by;
    mssx_span rest; // what follows and fits no clause
};

// Parses tokens [from, to) as a query, or as an expression (one core
// without SELECT); with `join_group`, as what a parenthesised group of joins
// holds (its first core's FROM list without FROM). Never throws: what does
// not fit the shape stays in the span it stands in and translates as written.
mssx_query mssx_parse_select(const std::vector<mssx_token>& toks, size_t from, size_t to, bool join_group = false);

// One translation of T-SQL tokens to SQLite SQL (mssx_translate): queries
// from their parsed shape (mssx_select_translate.cpp), expressions token by
// token (mssx_expr_translate.cpp), and the types SQL Server gives
// expressions where the translation depends on them (mssx_expr_types.cpp);
// comparisons of sql_variant values in mssx_variant_translate.cpp.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "platform/mssx/mssx_select.h"
#include "platform/mssx/mssx_translator.h"

// How a select item's first token translates.
struct mssx_item_place {
    bool alias_form = false; // alias = expression: the alias is no operand
    bool named = false;      // a qualified column alone keeps its own name
};

class mssx_translation {
public:
    // Translates within [from, to) of the tokens.
    mssx_translation(const std::vector<mssx_token>& t, const mssx_translate_env& e, size_t from, size_t to);

    // Tokens [a, b) as a query or an expression; `typed` gives the types of
    // its first select list to the caller.
    std::string query(size_t a, size_t b, bool typed = false);

private:
    using range = std::pair<size_t, size_t>;
    using item_place = mssx_item_place;
    static constexpr size_t k_unmatched = static_cast<size_t>(-1);
    const std::vector<mssx_token>& T;
    const mssx_translate_env& env;
    size_t from_;
    std::vector<size_t> match_; // of each '(' from from_ on: its ')', or k_unmatched

    // mssx_select_translate.cpp
    std::string query(const mssx_query& q, bool typed);
    std::string core(const mssx_query& q, const mssx_select_core& c, bool typed, std::string& limit);
    std::string top(const mssx_query& q, const mssx_select_core& c);
    std::string select_list(const mssx_query& q, const mssx_select_core& c, bool typed);
    std::string from_list(const mssx_query& q, const mssx_select_core& c);
    std::string table(size_t floor, const mssx_table_ref& r);
    std::string clause(size_t floor, const mssx_clause& c);
    void type_item(const mssx_select_item& item);
    void check_derived(const mssx_table_ref& r, const std::string& inner_sql);

    // mssx_expr_translate.cpp
    std::string expr(size_t floor, size_t a, size_t b, item_place place = {});
    std::string expr(size_t floor, const mssx_span& s) { return expr(floor, s.from, s.to); }
    std::string name(size_t floor, size_t& k, size_t b, item_place place);
    std::string op(size_t floor, size_t& k, size_t b);
    std::string hierarchy_call(std::vector<std::string> parts, size_t e, size_t& k, size_t b);
    std::string variable(const mssx_token& t);
    bool is_text_operand(size_t i);
    bool is_concat(size_t k, size_t a, size_t b);
    std::vector<range> args(size_t open, size_t close);
    std::string arg(const range& r) { return query(r.first, r.second); }
    std::string cast_to(size_t a, size_t b, const std::string& expr, std::optional<mssx_type> from,
                        const std::string& style);
    std::string function(const std::string& U, const mssx_token& name, size_t open, size_t close);
    std::string date_function(const std::string& U, const std::vector<range>& a);
    std::string exact_aggregate(const std::string& U, const std::vector<range>& a);
    void need_args(const mssx_token& name, const std::vector<range>& a, size_t lo, size_t hi) const;
    std::string date_part(const range& r);
    mssx_type date_result(const range& r);

    // mssx_expr_types.cpp
    size_t match(size_t open, size_t limit) const;
    bool literal_comparison(size_t k, size_t a, size_t b) const;
    bool compared(size_t k, size_t e, size_t a, size_t b) const;
    bool starts_expression(size_t k, size_t a) const;
    size_t operand_end(size_t k, size_t b) const;
    size_t chain_end(size_t k, size_t b) const;
    bool has_arithmetic(size_t a, size_t b) const;
    std::string exact_expression(size_t k, size_t b, size_t& next);
    std::string exact_between(size_t k, size_t m, size_t b, const mssx_type& left, int ls, size_t& next);
    bool plain_equality(size_t k, size_t m, size_t r, int ls, int rs) const;
    std::string exact_sql(size_t a, size_t b);
    size_t term_end(size_t i, size_t b);
    std::optional<mssx_type> column_type(const std::string& name);
    std::optional<mssx_type> infer(size_t a, size_t b);
    std::optional<mssx_type> infer_call(size_t a, size_t b);
    std::optional<mssx_type> expr_type(size_t a, size_t b);
    std::optional<mssx_type> concat_type(size_t a, size_t b);
    std::optional<mssx_type> text_call_type(size_t a, size_t b);
    std::optional<mssx_type> case_type(size_t a, size_t b);
    mssx_type cast_type(size_t a, size_t b);

    // mssx_variant_translate.cpp
    std::string variant_comparison(size_t k, size_t b, size_t& next);
    std::string variant_operand(size_t a, size_t e);
    std::string variant_subquery(size_t a, size_t e);
    std::string variant_case(size_t k, size_t b, size_t& next);
    std::optional<mssx_type> operand_type(size_t a, size_t e);
};

// Shared by the translation's files.
bool mssx_is_comparison(const mssx_token& t);
bool mssx_is_arithmetic(const mssx_token& t);
bool mssx_operator_before(const mssx_token& t);
int mssx_significant_digits(const std::string& number);

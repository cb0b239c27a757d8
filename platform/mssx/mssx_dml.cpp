// INSERT, UPDATE, DELETE and TRUNCATE of the embedded server.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_rowversion.h"
#include "platform/mssx/mssx_variant.h"

namespace {

// Doubles below this magnitude hold every integer exactly.
constexpr double k_identity_limit = 9007199254740992.0; // 2^53

std::string value_list(const mssx_table_def& t, const std::vector<std::string>& cols,
                       const std::vector<mssx_value>& row)
{
    std::string s;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i) s += ", ";
        int ci = t.column_index(cols[i]);
        s += mssx_is_null(row[static_cast<size_t>(ci)])
                 ? std::string("<NULL>")
                 : mssx_text(t.columns[static_cast<size_t>(ci)].type, row[static_cast<size_t>(ci)]);
    }
    return "(" + s + ")";
}

// Translation of an expression over one table's columns (CHECK constraints, computed columns).
mssx_translate_env table_env(mssx_connection& c, const mssx_table_def& t)
{
    mssx_translate_env env;
    env.version = c.server().version();
    env.resolve_table = [](const std::vector<std::string>& parts) -> std::string {
        mssx_raise(mssx_msg::dml_subquery_not_allowed, {parts.back()});
    };
    env.is_char_column = [t](const std::string& col) {
        int ci = t.column_index(col);
        return ci >= 0 && t.columns[static_cast<size_t>(ci)].type.is_string();
    };
    env.column_type = [t](const std::string& col) -> std::optional<mssx_type> {
        int ci = t.column_index(col);
        if (ci < 0) return std::nullopt;
        return t.columns[static_cast<size_t>(ci)].type;
    };
    env.dateformat = c.state().dateformat;
    return env;
}

// The number an identity column holds: its values are integers of an integer
// type or of decimal(p,0), stored as integer, float or text.
int64_t identity_number(const mssx_column_def& col, const mssx_value& v)
{
    if (auto i = std::get_if<int64_t>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) {
        if (std::fabs(*d) < k_identity_limit && *d == std::trunc(*d)) return static_cast<int64_t>(*d);
    } else if (auto s = std::get_if<std::string>(&v)) {
        std::string digits = s->substr(0, s->find('.'));
        int64_t n = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec == std::errc() && end == digits.data() + digits.size()) return n;
    }
    mssx_raise(mssx_msg::dml_identity_overflow, {col.type.name});
}

// A float as an SQLite literal, with the digits that bring it back exactly.
std::string float_literal(double d)
{
    const int length = std::snprintf(nullptr, 0, "%.17g", d);
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.17g", d);
    return text;
}

// Whether a new identity value fits the column's type.
bool identity_fits(const mssx_type& t, int64_t v)
{
    if (t.name == "tinyint") return v >= 0 && v <= UINT8_MAX;
    if (t.name == "smallint") return v >= INT16_MIN && v <= INT16_MAX;
    if (t.name == "int") return v >= INT32_MIN && v <= INT32_MAX;
    if (t.name == "decimal" || t.name == "numeric") {
        // |v| < 10^p
        uint64_t limit = 1;
        for (int i = 0; i < t.precision && limit <= UINT64_MAX / 10; ++i) limit *= 10;
        uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        return t.precision >= 19 || mag < limit;
    }
    return true;
}

} // namespace

mssx_type mssx_batch_runner::computed_type(const mssx_table_def& t, const std::string& expression)
{
    std::vector<mssx_token> toks = mssx_lex("SELECT " + expression, s.quoted_identifier);
    std::vector<std::optional<mssx_type>> types;
    mssx_translate_env env = table_env(c, t);
    env.item_types = &types;
    env.type_every_item = true;
    (void)mssx_translate(toks, 0, toks.size() - 1, env);
    if (!types.empty() && types[0]) return *types[0];
    // a plain column keeps its type; anything else reads as text
    if (toks.size() == 3 && toks[1].is_name() && t.column_index(toks[1].text) >= 0)
        return t.columns[static_cast<size_t>(t.column_index(toks[1].text))].type;
    return mssx_make_type("nvarchar", {"4000"});
}

mssx_value mssx_batch_runner::eval_variant(size_t a, size_t b)
{
    mssx_value v = eval(a, b);
    if (mssx_is_null(v) || mssx_variant_tagged(v)) return v;
    return mssx_variant_store(expression_type(a, b).value_or(mssx_variant_implied_type(v)), v, s.dateformat);
}

std::optional<mssx_type> mssx_batch_runner::expression_type(size_t a, size_t b)
{
    // typed as the one item of a SELECT
    std::vector<mssx_token> toks = mssx_lex("SELECT", s.quoted_identifier);
    toks.insert(toks.begin() + 1, T.begin() + static_cast<std::ptrdiff_t>(a),
                T.begin() + static_cast<std::ptrdiff_t>(b));
    std::vector<std::optional<mssx_type>> types;
    mssx_translate_env e = env();
    e.item_types = &types;
    e.type_every_item = true;
    (void)mssx_translate(toks, 0, toks.size() - 1, e);
    if (types.empty()) return std::nullopt;
    return types[0];
}

void mssx_refresh_computed(mssx_connection& c, const mssx_table_def& t, const std::string& where)
{
    std::string sets;
    for (const auto& col : t.columns) {
        if (col.computed.empty()) continue;
        std::vector<mssx_token> toks = mssx_lex(col.computed, true);
        std::string expr = mssx_translate(toks, 0, toks.size() - 1, table_env(c, t));
        sets += (sets.empty() ? "" : ", ") + mssx_sq_ident(col.name) + " = mssx_cast((" + expr + "), " +
                mssx_sq_literal(col.type.sql_text()) + ", NULL, '', " + mssx_sq_literal(c.state().dateformat) + ")";
    }
    if (sets.empty()) return;
    c.state().db.exec("UPDATE " + mssx_sq_ident(t.storage()) + " SET " + sets +
                      (where.empty() ? "" : " WHERE " + where));
}

std::string mssx_default_text(const std::vector<mssx_token>& T, size_t a, size_t b)
{
    // strip enclosing parentheses
    while (b > a + 1 && T[a].is_op("(") && mssx_match_paren(T, a, b) == b - 1) {
        ++a;
        --b;
    }
    bool number = (b == a + 1 && T[a].kind == mssx_tok::number) ||
                  (b == a + 2 && (T[a].is_op("-") || T[a].is_op("+")) && T[a + 1].kind == mssx_tok::number);
    std::string inner;
    if (number) {
        inner = (b == a + 2 && T[a].is_op("-") ? "-" : "") + T[b - 1].text;
        return "((" + inner + "))";
    }
    for (size_t i = a; i < b; ++i) {
        const mssx_token& t = T[i];
        std::string piece;
        switch (t.kind) {
        case mssx_tok::string:
            piece = mssx_sq_literal(t.text);
            break;
        case mssx_tok::nstring:
            piece = "N" + mssx_sq_literal(t.text);
            break;
        case mssx_tok::qident:
            piece = "[" + t.text + "]";
            break;
        case mssx_tok::binary: {
            static const char* h = "0123456789ABCDEF";
            piece = "0x";
            for (unsigned char ch : t.text) {
                piece += h[ch >> 4];
                piece += h[ch & 15];
            }
            break;
        }
        case mssx_tok::ident: {
            std::string low;
            for (char ch : t.text) low += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            piece = (i + 1 < b && T[i + 1].is_op("(")) || t.is_word("CURRENT_TIMESTAMP") ? low : t.text;
            if (t.is_word("CURRENT_TIMESTAMP")) piece = "getdate()";
            break;
        }
        default:
            piece = t.text;
        }
        // words keep the blank written between them (cast(x as date)); none inside parentheses, around
        // commas or before a call's parenthesis
        if (i > a && t.begin > T[i - 1].end) {
            const mssx_token& prev = T[i - 1];
            bool tight = t.is_op(")") || t.is_op(",") || prev.is_op("(") || prev.is_op(",") ||
                         (t.is_op("(") && prev.kind == mssx_tok::ident);
            if (!tight) inner += ' ';
        }
        inner += piece;
    }
    return "(" + inner + ")";
}

mssx_value mssx_eval_default(const std::string& stored, mssx_connection& c)
{
    mssx_outcome out;
    mssx_batch_runner r(c, "SELECT " + stored, out);
    return r.eval(1, r.T.size() - 1);
}

namespace {

// A row on its way in: each column's value, and whether the statement gave it.
struct new_row {
    std::vector<mssx_value> values;
    std::vector<bool> given;
};

[[noreturn]] void null_not_allowed(mssx_connection& c, const mssx_table_def& t, const std::string& column)
{
    mssx_raise(mssx_msg::dml_null_insert, {column, c.database(), t.storage()});
}

// The values the statement gives, converted to their columns' types; what it may not give is refused.
new_row given_values(mssx_connection& c, const mssx_table_def& t, const std::vector<int>& columns,
                     const std::vector<std::optional<mssx_value>>& values, bool explicit_identity_allowed)
{
    new_row row{std::vector<mssx_value>(t.columns.size()), std::vector<bool>(t.columns.size(), false)};
    for (size_t i = 0; i < columns.size(); ++i) {
        size_t ci = static_cast<size_t>(columns[i]);
        const mssx_column_def& col = t.columns[ci];
        if (!col.computed.empty()) mssx_raise(mssx_msg::dml_computed_column_modified, {col.name});
        if (col.identity && !explicit_identity_allowed) mssx_raise(mssx_msg::dml_identity_insert_off, {t.name});
        if (mssx_is_rowversion(col.type)) {
            // the server gives the value: DEFAULT or NULL ask for it
            if (values[i] && !mssx_is_null(*values[i])) mssx_raise(mssx_msg::dml_timestamp_explicit_value);
            continue;
        }
        if (!values[i]) { // DEFAULT
            if (col.identity) mssx_raise(mssx_msg::dml_identity_insert_off, {t.name});
            continue;
        }
        row.values[ci] = mssx_convert(col.type, *values[i], c.state().dateformat);
        row.given[ci] = true;
    }
    return row;
}

// The identity column ci of the row: the value given, or the next one; gives the value
// that becomes the table's last identity value, if any.
std::optional<int64_t> identity_value(mssx_connection& c, const mssx_table_def& t, size_t ci, new_row& row,
                                      bool explicit_identity_allowed)
{
    const mssx_column_def& col = t.columns[ci];
    if (row.given[ci]) {
        if (mssx_is_null(row.values[ci])) null_not_allowed(c, t, col.name);
        int64_t v = identity_number(col, row.values[ci]);
        int64_t last = t.ident_last.value_or(col.seed - col.increment);
        if (!t.ident_last || (col.increment > 0 ? v > last : v < last)) return v;
        return std::nullopt;
    }
    if (explicit_identity_allowed && mssx_iequal(c.state().identity_insert, t.storage()))
        mssx_raise(mssx_msg::dml_identity_value_required, {t.name});
    int64_t v = col.seed;
    if ((t.ident_last && __builtin_add_overflow(*t.ident_last, col.increment, &v)) || !identity_fits(col.type, v))
        mssx_raise(mssx_msg::dml_identity_overflow, {col.type.name});
    row.values[ci] = mssx_convert(col.type, v, c.state().dateformat);
    return v;
}

// What the server fills in: identity, rowversion and defaults; a NULL where none may be is refused.
// Gives the value that becomes the table's last identity value, if any.
std::optional<int64_t> fill_server_values(mssx_connection& c, const mssx_table_def& t, new_row& row,
                                          bool explicit_identity_allowed)
{
    auto& s = c.state();
    std::optional<int64_t> new_ident;
    for (size_t ci = 0; ci < t.columns.size(); ++ci) {
        const mssx_column_def& col = t.columns[ci];
        if (col.identity) {
            if (auto v = identity_value(c, t, ci, row, explicit_identity_allowed)) new_ident = v;
            continue;
        }
        if (mssx_is_rowversion(col.type)) {
            row.values[ci] = mssx_next_rowversion(s.db);
            continue;
        }
        if (!row.given[ci] && !col.default_text.empty())
            row.values[ci] = mssx_convert(col.type, mssx_eval_default(col.default_text, c), s.dateformat);
        // a computed column's value comes once the row is there
        if (mssx_is_null(row.values[ci]) && !col.nullable && col.computed.empty()) null_not_allowed(c, t, col.name);
    }
    return new_ident;
}

// CHECK constraints that are enabled: a row fails only when the condition is false.
void check_constraints(mssx_connection& c, const mssx_table_def& t, const std::vector<mssx_value>& row)
{
    for (const auto& ck : t.checks) {
        if (ck.disabled) continue;
        std::vector<mssx_token> toks = mssx_lex(ck.text, true);
        std::string cond = mssx_translate(toks, 0, toks.size() - 1, table_env(c, t));
        std::string cols;
        for (size_t i = 0; i < t.columns.size(); ++i)
            cols += (i ? ", ?" : "?") + std::to_string(i + 1) +
                    mssx_collate_clause(t.columns[i].type, t.columns[i].collation) + " AS " +
                    mssx_sq_ident(t.columns[i].name);
        auto st = c.state().db.prepare("SELECT CASE WHEN " + cond + " THEN 0 WHEN NOT " + cond +
                                       " THEN 1 ELSE 0 END FROM (SELECT " + cols + ")");
        for (size_t i = 0; i < row.size(); ++i) st.bind(static_cast<int>(i + 1), row[i]);
        if (!st.step() || st.integer(0) != 1) continue;
        std::string column;
        for (auto& tk : toks)
            if (tk.is_name() && t.column_index(tk.text) >= 0) {
                column = t.columns[static_cast<size_t>(t.column_index(tk.text))].name;
                break;
            }
        if (column.empty()) mssx_raise(mssx_msg::dml_check_conflict, {ck.name, c.database(), t.storage()});
        mssx_raise(mssx_msg::dml_check_conflict_column, {ck.name, c.database(), t.storage(), column});
    }
}

// Foreign keys that are checked: a key without NULL in it must be in the table it refers to.
void check_foreign_keys(mssx_connection& c, const mssx_table_def& t, const std::vector<mssx_value>& row)
{
    for (const auto& fk : t.fks) {
        if (fk.disabled) continue;
        bool any_null = false;
        std::string where;
        std::vector<mssx_value> keys;
        for (size_t i = 0; i < fk.columns.size(); ++i) {
            int ci = t.column_index(fk.columns[i]);
            if (ci < 0 || mssx_is_null(row[static_cast<size_t>(ci)])) {
                any_null = true;
                break;
            }
            where += (i ? " AND " : "") + mssx_sq_ident(fk.ref_columns[i]) + "=?" + std::to_string(i + 1);
            keys.push_back(row[static_cast<size_t>(ci)]);
        }
        if (any_null) continue;
        auto st = c.state().db.prepare("SELECT 1 FROM " + mssx_sq_ident(fk.ref_schema + "." + fk.ref_table) +
                                       " WHERE " + where);
        for (size_t i = 0; i < keys.size(); ++i) st.bind(static_cast<int>(i + 1), keys[i]);
        if (!st.step())
            mssx_raise(mssx_msg::dml_foreign_key_conflict,
                       {fk.name, c.database(), fk.ref_schema + "." + fk.ref_table, fk.ref_columns[0]});
    }
}

// The error of a row that a unique index refused: the index that holds its key already.
[[noreturn]] void duplicate_key(mssx_connection& c, const mssx_table_def& t, const std::vector<mssx_value>& row)
{
    for (const auto& ix : t.indexes) {
        if (!ix.unique) continue;
        std::string w;
        for (size_t i = 0; i < ix.columns.size(); ++i)
            w += (i ? " AND " : "") + mssx_sq_ident(ix.columns[i]) + "=?" + std::to_string(i + 1);
        auto probe = c.state().db.prepare("SELECT 1 FROM " + mssx_sq_ident(t.storage()) + " WHERE " + w);
        for (size_t i = 0; i < ix.columns.size(); ++i)
            probe.bind(static_cast<int>(i + 1), row[static_cast<size_t>(t.column_index(ix.columns[i]))]);
        if (!probe.step()) continue;
        std::string dup = value_list(t, ix.columns, row);
        if (ix.primary) mssx_raise(mssx_msg::dml_primary_key_violation, {ix.name, t.storage(), dup});
        if (ix.constraint) mssx_raise(mssx_msg::dml_unique_key_violation, {ix.name, t.storage(), dup});
        mssx_raise(mssx_msg::dml_duplicate_key_row, {t.storage(), ix.name, dup});
    }
    mssx_raise(mssx_msg::dml_primary_key_violation_unnamed, {t.storage()});
}

void store_row(mssx_connection& c, const mssx_table_def& t, const std::vector<mssx_value>& row)
{
    std::string sql = "INSERT INTO " + mssx_sq_ident(t.storage()) + " VALUES(";
    for (size_t i = 0; i < row.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    auto st = c.state().db.prepare(sql);
    for (size_t i = 0; i < row.size(); ++i) st.bind(static_cast<int>(i + 1), row[i]);
    try {
        st.step();
    } catch (const mssx_error& e) {
        if (e.number != -2627) throw;
        duplicate_key(c, t, row);
    }
}

// The computed columns of the row just stored; one that is NULL where none may be takes the row out again.
void compute_stored_row(mssx_connection& c, const mssx_table_def& t)
{
    auto& s = c.state();
    std::string rowid = std::to_string(sqlite3_last_insert_rowid(s.db.get()));
    mssx_refresh_computed(c, t, "rowid = " + rowid);
    for (const auto& col : t.columns) {
        if (col.computed.empty() || col.nullable) continue;
        auto probe = s.db.prepare("SELECT " + mssx_sq_ident(col.name) + " IS NULL FROM " + mssx_sq_ident(t.storage()) +
                                  " WHERE rowid = " + rowid);
        if (probe.step() && probe.integer(0) == 1) {
            s.db.exec("DELETE FROM " + mssx_sq_ident(t.storage()) + " WHERE rowid = " + rowid);
            null_not_allowed(c, t, col.name);
        }
    }
}

} // namespace

void mssx_insert_row(mssx_connection& c, const mssx_table_def& t, const std::vector<int>& columns,
                     const std::vector<std::optional<mssx_value>>& values, bool explicit_identity_allowed)
{
    new_row row = given_values(c, t, columns, values, explicit_identity_allowed);
    std::optional<int64_t> new_ident = fill_server_values(c, t, row, explicit_identity_allowed);
    check_constraints(c, t, row.values);
    check_foreign_keys(c, t, row.values);
    store_row(c, t, row.values);
    if (std::any_of(t.columns.begin(), t.columns.end(), [](auto& col) { return !col.computed.empty(); }))
        compute_stored_row(c, t);
    if (new_ident) c.catalog().set_ident_last(t, *new_ident);
}

namespace {

// The column list of INSERT whose parenthesis is at k; gives the token after it.
size_t listed_columns(mssx_batch_runner& r, const mssx_table_def& t, size_t k, size_t e, std::vector<int>& cols)
{
    const std::vector<mssx_token>& T = r.T;
    size_t m = mssx_match_paren(T, k, e);
    for (size_t i = k + 1; i < m; ++i) {
        if (T[i].is_op(",")) continue;
        int ci = t.column_index(r.ident_text(i));
        if (ci < 0) mssx_raise(mssx_msg::invalid_column_name, {T[i].text}, T[i].line);
        cols.push_back(ci);
    }
    return m + 1;
}

// The columns INSERT without a column list gives values to: all but identity and computed ones.
std::vector<int> implied_columns(const mssx_table_def& t)
{
    std::vector<int> cols;
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (!t.columns[i].identity && t.columns[i].computed.empty()) cols.push_back(static_cast<int>(i));
    return cols;
}

// The values of one row of VALUES between the parentheses at open and close; DEFAULT is none.
std::vector<std::optional<mssx_value>> values_row(mssx_batch_runner& r, const mssx_table_def& t,
                                                  const std::vector<int>& cols, size_t open, size_t close)
{
    const std::vector<mssx_token>& T = r.T;
    std::vector<std::optional<mssx_value>> vals;
    size_t start = open + 1;
    int depth = 0;
    for (size_t i = open + 1; i <= close; ++i) {
        if (i < close && T[i].is_op("("))
            ++depth;
        else if (i < close && T[i].is_op(")"))
            --depth;
        else if (i == close || (depth == 0 && T[i].is_op(","))) {
            if (i == start) mssx_syntax_error(T[i]);
            if (i == start + 1 && T[start].is_word("DEFAULT"))
                vals.push_back(std::nullopt);
            else if (vals.size() < cols.size() &&
                     t.columns[static_cast<size_t>(cols[vals.size()])].type.name == "sql_variant")
                vals.push_back(r.eval_variant(start, i));
            else
                vals.push_back(r.eval(start, i));
            start = i + 1;
        }
    }
    return vals;
}

} // namespace

void mssx_batch_runner::insert(size_t p, size_t e)
{
    size_t k = p + 1;
    if (T[k].is_word("INTO")) ++k;
    std::vector<std::string> parts = name_parts(k, e);
    std::string sch, name;
    mssx_split_object(parts, sch, name);
    auto t = c.catalog().load_table(sch, name);
    if (!t) {
        std::string shown;
        for (auto& x : parts) shown += (shown.empty() ? "" : ".") + x;
        auto obj = c.catalog().find_object(sch, name);
        if (obj) mssx_raise(mssx_msg::dml_view_not_updatable, {shown});
        mssx_raise(mssx_msg::invalid_object_name, {shown});
    }
    bool identity_on = mssx_iequal(s.identity_insert, t->storage());
    std::vector<int> cols;
    bool listed = k < e && T[k].is_op("(") && !(k + 1 < e && T[k + 1].is_word("SELECT"));
    if (listed)
        k = listed_columns(*this, *t, k, e, cols);
    else
        cols = implied_columns(*t);
    if (identity_on && !listed) mssx_raise(mssx_msg::dml_identity_needs_column_list, {t->storage()});
    int64_t count = 0;
    if (k < e && T[k].is_word("DEFAULT")) {
        expect_word(k + 1, "VALUES");
        mssx_insert_row(c, *t, {}, {}, identity_on);
        count = 1;
    } else if (k < e && T[k].is_word("VALUES")) {
        ++k;
        while (k < e) {
            if (!T[k].is_op("(")) mssx_syntax_error(T[k]);
            size_t m = mssx_match_paren(T, k, e);
            std::vector<std::optional<mssx_value>> vals = values_row(*this, *t, cols, k, m);
            if (vals.size() != cols.size()) {
                if (!listed) mssx_raise(mssx_msg::dml_values_mismatch);
                mssx_raise(vals.size() > cols.size() ? mssx_msg::dml_fewer_columns_than_values
                                                     : mssx_msg::dml_more_columns_than_values);
            }
            mssx_insert_row(c, *t, cols, vals, identity_on);
            ++count;
            t = c.catalog().load_table(sch, name); // identity moved on
            k = m + 1;
            if (k < e && T[k].is_op(","))
                ++k;
            else if (k < e)
                mssx_syntax_error(T[k]);
        }
    } else if (k < e && (T[k].is_word("SELECT") || T[k].is_op("("))) {
        mssx_result r = mssx_run_query(c, mssx_translate(T, k, e, env()));
        if (!r.rows.empty() && r.columns.size() != cols.size()) mssx_raise(mssx_msg::dml_select_list_too_short);
        for (auto& row : r.rows) {
            std::vector<std::optional<mssx_value>> vals(row.begin(), row.end());
            mssx_insert_row(c, *t, cols, vals, identity_on);
            t = c.catalog().load_table(sch, name);
            ++count;
        }
    } else
        mssx_syntax_error(T[k]);
    out.rows_affected = (out.rows_affected < 0 ? 0 : out.rows_affected) + count;
    if (!s.nocount)
        out.messages.push_back("(" + std::to_string(count) + " row" + (count == 1 ? "" : "s") + " affected)");
}

namespace {

// A stored value as an SQLite literal of its representation.
std::string stored_literal(const mssx_value& v)
{
    if (mssx_is_null(v)) return "NULL";
    if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return float_literal(*d);
    if (auto str = std::get_if<std::string>(&v)) return mssx_sq_literal(*str);
    static const char* h = "0123456789ABCDEF";
    std::string out = "X'";
    for (unsigned char ch : std::get<mssx_blob>(v).bytes) {
        out += h[ch >> 4];
        out += h[ch & 15];
    }
    return out + "'";
}

// TRUNCATE TABLE name: every row goes, and the identity starts again.
void truncate_table(mssx_batch_runner& r, size_t k, size_t e)
{
    r.expect_word(k++, "TABLE");
    std::vector<std::string> parts = r.name_parts(k, e);
    std::string sch, name;
    mssx_split_object(parts, sch, name);
    auto t = r.c.catalog().load_table(sch, name);
    if (!t) mssx_raise(mssx_msg::dml_truncate_no_object, {name});
    r.s.db.exec("DELETE FROM " + mssx_sq_ident(t->storage()));
    r.c.catalog().clear_ident_last(*t);
}

// The column a SET item at q names; one that UPDATE may not change is refused.
size_t set_column(mssx_batch_runner& r, const mssx_table_def& t, size_t q)
{
    std::string col = r.ident_text(q);
    int ci = t.column_index(col);
    if (ci < 0) mssx_raise(mssx_msg::invalid_column_name, {col}, r.T[q].line);
    const mssx_column_def& target = t.columns[static_cast<size_t>(ci)];
    if (target.identity) mssx_raise(mssx_msg::dml_update_identity, {col});
    if (mssx_is_rowversion(target.type)) mssx_raise(mssx_msg::dml_update_timestamp);
    if (!target.computed.empty()) mssx_raise(mssx_msg::dml_computed_column_modified, {col});
    return static_cast<size_t>(ci);
}

// The end of the value of a SET item that starts at a: a comma, WHERE or FROM outside parentheses.
size_t set_value_end(const std::vector<mssx_token>& T, size_t a, size_t e)
{
    size_t b = a;
    int depth = 0;
    while (b < e) {
        if (T[b].is_op("("))
            ++depth;
        else if (T[b].is_op(")"))
            --depth;
        else if (depth == 0 && (T[b].is_op(",") || T[b].is_word("WHERE") || T[b].is_word("FROM")))
            break;
        ++b;
    }
    return b;
}

// What column ci (written `col`) is set to by T[a, b): a literal converted now to the column's
// type, or an expression whose value is stored as the column's type keeps it.
std::string set_value(mssx_batch_runner& r, const mssx_table_def& t, size_t ci, const std::string& col, size_t a,
                      size_t b)
{
    const std::vector<mssx_token>& T = r.T;
    const mssx_column_def& target = t.columns[ci];
    const std::string& dateformat = r.s.dateformat;
    bool literal = b == a + 1 && T[a].kind != mssx_tok::ident && T[a].kind != mssx_tok::qident;
    literal = literal || (b == a + 1 && T[a].is_word("NULL")) ||
              (b == a + 2 && T[a].is_op("-") && T[a + 1].kind == mssx_tok::number);
    if (literal) {
        mssx_value v = mssx_convert(
            target.type, target.type.name == "sql_variant" ? r.eval_variant(a, b) : r.eval(a, b), dateformat);
        if (mssx_is_null(v) && !target.nullable)
            mssx_raise(mssx_msg::dml_null_update, {col, r.c.database(), t.storage()});
        return stored_literal(v);
    }
    std::string expr = mssx_translate(T, a, b, r.env());
    if (target.type.name == "sql_variant") {
        // a sql_variant takes the expression's own type
        auto from = r.expression_type(a, b);
        expr = "mssx_cast((" + expr + "), 'sql_variant', NULL, " +
               mssx_sq_literal(from ? from->sql_text() : std::string()) + ", " + mssx_sq_literal(dateformat) + ")";
    }
    return "mssx_assign((" + expr + "), " + mssx_sq_literal(target.type.sql_text()) + ", " +
           mssx_sq_literal(dateformat) + ", " +
           (target.nullable
                ? std::string("NULL")
                : mssx_sq_literal(mssx_message_text(mssx_msg::dml_null_update, {col, r.c.database(), t.storage()}))) +
           ", " + std::to_string(target.type.code_page) + ")";
}

// The SET clause from k (at SET) up to WHERE, FROM or e; gives its SQL and moves k past it.
std::string set_clause(mssx_batch_runner& r, const mssx_table_def& t, size_t& k, size_t e)
{
    const std::vector<mssx_token>& T = r.T;
    r.expect_word(k, "SET");
    size_t q = k + 1;
    std::string sets;
    while (q < e && !T[q].is_word("WHERE") && !T[q].is_word("FROM")) {
        std::string col = r.ident_text(q);
        size_t ci = set_column(r, t, q);
        if (!T[q + 1].is_op("=")) mssx_syntax_error(T[q + 1]);
        size_t a = q + 2, b = set_value_end(T, a, e);
        sets += (sets.empty() ? " SET " : ", ") + mssx_sq_ident(t.columns[ci].name) + " = " +
                set_value(r, t, ci, col, a, b);
        q = b;
        if (q < e && T[q].is_op(",")) ++q;
    }
    // every row the statement changes takes a new rowversion
    for (const auto& c : t.columns)
        if (mssx_is_rowversion(c.type)) sets += ", " + mssx_sq_ident(c.name) + " = mssx_next_rowversion()";
    k = q;
    return sets;
}

} // namespace

void mssx_batch_runner::update_delete(size_t p, size_t e)
{
    size_t k = p + 1;
    if (T[p].is_word("UPDATE") && T[k].is_word("STATISTICS")) return; // the embedded server keeps no statistics
    if (T[p].is_word("TRUNCATE")) return truncate_table(*this, k, e);
    bool is_delete = T[p].is_word("DELETE");
    if (is_delete && T[k].is_word("FROM")) ++k;
    std::vector<std::string> parts = name_parts(k, e);
    std::string sch, name;
    mssx_split_object(parts, sch, name);
    auto t = c.catalog().load_table(sch, name);
    if (!t) {
        std::string shown;
        for (auto& x : parts) shown += (shown.empty() ? "" : ".") + x;
        mssx_raise(mssx_msg::invalid_object_name, {shown});
    }
    std::string sql = std::string(is_delete ? "DELETE FROM " : "UPDATE ") + mssx_sq_ident(t->storage()) + " AS " +
                      mssx_sq_ident(name);
    if (!is_delete) sql += set_clause(*this, *t, k, e);
    if (k < e) {
        if (!T[k].is_word("WHERE")) mssx_syntax_error(T[k]);
        sql += " WHERE " + mssx_translate(T, k + 1, e, env());
    }
    try {
        s.db.exec(sql);
    } catch (const mssx_error& err) {
        mssx_rethrow_sqlite(err, sql);
    }
    int64_t n = s.db.changes();
    if (!is_delete) mssx_refresh_computed(c, *t, std::string());
    out.rows_affected = (out.rows_affected < 0 ? 0 : out.rows_affected) + n;
    if (!s.nocount) out.messages.push_back("(" + std::to_string(n) + " row" + (n == 1 ? "" : "s") + " affected)");
}

#include "platform/mssx/mssx_table_builder.h"
#include <algorithm>
#include <cstdint>
#include <random>
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_rowversion.h"

namespace {

// How much of the table's and the column's names a generated name keeps.
constexpr size_t k_name_part = 8;
// The random part: 16 hexadecimal digits.
constexpr int k_hex_digits = 16;
constexpr int k_bits_per_hex_digit = 4;
constexpr uint64_t k_hex_digit_mask = 0xF;
constexpr char k_hex[] = "0123456789ABCDEF";

// A table holds one rowversion column at most.
void check_one_rowversion(const mssx_table_def& t, const mssx_column_def& col)
{
    if (!mssx_is_rowversion(col.type)) return;
    for (auto& other : t.columns)
        if (mssx_is_rowversion(other.type)) mssx_raise(mssx_msg::timestamp_column_exists, {t.name, col.name});
}

} // namespace

std::string mssx_auto_name(const std::string& prefix, const std::string& table, const std::string& column)
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    uint64_t v = rng();
    std::string hex(k_hex_digits, '0');
    for (int i = k_hex_digits - 1; i >= 0; --i, v >>= k_bits_per_hex_digit)
        hex[static_cast<size_t>(i)] = k_hex[v & k_hex_digit_mask];
    std::string n = prefix + "__" + table.substr(0, k_name_part) + "__";
    if (!column.empty()) n += column.substr(0, k_name_part) + "__";
    return n + hex;
}

void mssx_table_builder::add_column(const mssx_column_spec& spec)
{
    mssx_column_def col;
    col.name = spec.name;
    if (t.column_index(col.name) >= 0) mssx_raise(mssx_msg::column_names_not_unique, {col.name, t.name});
    if (!spec.computed.empty()) {
        col.computed = spec.computed;
        col.type = r.computed_type(t, col.computed);
        col.nullable = spec.nullable.value_or(true);
    } else {
        bool alias_not_null = false;
        col.type = r.resolve_type(spec.type.name, spec.type.args, &alias_not_null);
        // a rowversion column is NOT NULL unless it says NULL
        col.nullable = spec.nullable.value_or(!alias_not_null && !mssx_is_rowversion(col.type));
        check_one_rowversion(t, col);
        col.identity = spec.identity;
        if (col.identity && std::any_of(t.columns.begin(), t.columns.end(), [](auto& x) { return x.identity; }))
            mssx_raise(mssx_msg::multiple_identity_columns, {t.name});
        col.seed = spec.seed;
        col.increment = spec.increment;
        if (!spec.collation.empty()) col.collation = spec.collation;
        if (!spec.xml_schema.empty()) {
            mssx_split_object(spec.xml_schema, col.xml_collection_schema, col.xml_collection);
            if (!r.c.catalog().xml_schema_collection_exists(col.xml_collection_schema, col.xml_collection))
                mssx_raise(mssx_msg::xml_collection_missing, {spec.xml_schema.back()});
            col.xml_document = spec.xml_document;
        }
        bool whole_decimal = (col.type.name == "decimal" || col.type.name == "numeric") && col.type.scale == 0;
        if (col.identity && ((!col.type.is_integer() && !whole_decimal) || col.type.name == "bit"))
            mssx_raise(mssx_msg::identity_column_type, {col.name});
    }
    t.columns.push_back(col);
    for (auto& c : spec.constraints) add_constraint(c, col.name);
}

// A table constraint (no column) or one declared on `column`.
void mssx_table_builder::add_constraint(const mssx_constraint_spec& c, const std::string& column)
{
    switch (c.kind) {
    case mssx_constraint_kind::key:
        return add_key(c, column);
    case mssx_constraint_kind::foreign_key:
        return add_foreign_key(c, column);
    case mssx_constraint_kind::check:
        t.checks.push_back({c.name.empty() ? mssx_auto_name("CK", t.name, column) : c.name, c.expression, false});
        return;
    case mssx_constraint_kind::default_value: {
        auto& col = t.columns.back();
        col.default_text = c.expression;
        col.default_name = c.name.empty() ? mssx_auto_name("DF", t.name, column) : c.name;
        return;
    }
    }
}

void mssx_table_builder::add_key(const mssx_constraint_spec& c, const std::string& column)
{
    mssx_index_def ix;
    ix.primary = c.primary;
    ix.unique = true;
    ix.constraint = !c.primary;
    ix.clustered = c.clustered.value_or(c.primary);
    ix.columns = c.columns.empty() ? std::vector<std::string>{column} : c.columns;
    ix.descending = c.descending;
    if (c.primary && t.primary_key()) mssx_raise(mssx_msg::multiple_primary_keys, {t.name});
    ix.name = c.name.empty() ? mssx_auto_name(c.primary ? "PK" : "UQ", t.name) : c.name;
    t.indexes.push_back(ix);
}

void mssx_table_builder::add_foreign_key(const mssx_constraint_spec& c, const std::string& column)
{
    mssx_fk_def fk;
    fk.columns = c.columns.empty() ? std::vector<std::string>{column} : c.columns;
    mssx_split_object(c.ref_table, fk.ref_schema, fk.ref_table);
    fk.ref_columns = c.ref_columns;
    if (!c.on_delete.empty()) fk.on_delete = c.on_delete;
    if (!c.on_update.empty()) fk.on_update = c.on_update;
    fk.name = c.name.empty() ? mssx_auto_name("FK", t.name, fk.columns[0]) : c.name;
    bool self = mssx_iequal(fk.ref_schema, t.schema) && mssx_iequal(fk.ref_table, t.name);
    if (!self) {
        auto ref = r.c.catalog().load_table(fk.ref_schema, fk.ref_table);
        if (!ref) mssx_raise(mssx_msg::foreign_key_invalid_table, {fk.name, fk.ref_schema + "." + fk.ref_table});
        if (fk.ref_columns.empty() && ref->primary_key()) fk.ref_columns = ref->primary_key()->columns;
    } else if (fk.ref_columns.empty() && t.primary_key())
        fk.ref_columns = t.primary_key()->columns;
    if (fk.ref_columns.size() != fk.columns.size()) mssx_raise(mssx_msg::foreign_key_column_count, {t.storage()});
    t.fks.push_back(fk);
}

// Keys and foreign keys name columns of the table; PRIMARY KEY columns become NOT NULL.
void mssx_table_builder::check_columns()
{
    if (auto pk = t.primary_key())
        for (auto& col : pk->columns) {
            int ci = t.column_index(col);
            if (ci < 0) mssx_raise(mssx_msg::column_not_in_target, {col});
            t.columns[static_cast<size_t>(ci)].nullable = false;
        }
    for (auto& ix : t.indexes)
        for (auto& col : ix.columns)
            if (t.column_index(col) < 0) mssx_raise(mssx_msg::column_not_in_target, {col});
    for (auto& fk : t.fks)
        for (auto& col : fk.columns)
            if (t.column_index(col) < 0) mssx_raise(mssx_msg::foreign_key_invalid_column, {fk.name, col, t.name});
}

#include "platform/mssx/mssx_message.h"

#include <array>
#include <cstddef>

namespace {

struct message_def {
    mssx_msg id;
    int number;
    int severity;
    const char* text;
};

// Sections in the order of the enumeration's.
constexpr message_def k_messages[] = {
    // syntax and nesting
    {mssx_msg::syntax_near, 102, 15, "Incorrect syntax near '%s'."},
    {mssx_msg::syntax_near_keyword, 156, 15, "Incorrect syntax near the keyword '%s'."},
    {mssx_msg::syntax_end_of_batch, 102, 15, "Incorrect syntax near the end of the batch."},
    {mssx_msg::nested_too_deeply, 191, 15,
     "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries."},

    // batches, control flow, sessions and SET

    // queries, expressions and the translation

    // values, conversions and functions

    // DDL: databases, schemas, tables, types, indexes, constraints

    // DML: INSERT, UPDATE, DELETE, TRUNCATE, identity
    {mssx_msg::dml_subquery_not_allowed, 1046, 16,
     "Subqueries are not allowed in this context. Only scalar expressions are allowed. ('%s')"},
    {mssx_msg::dml_identity_overflow, 8115, 16, "Arithmetic overflow error converting IDENTITY to data type %s."},
    {mssx_msg::dml_computed_column_modified, 271, 16,
     "The column \"%s\" cannot be modified because it is either a computed column or is the result of a UNION "
     "operator."},
    {mssx_msg::dml_identity_insert_off, 544, 16,
     "Cannot insert explicit value for identity column in table '%s' when IDENTITY_INSERT is set to OFF."},
    {mssx_msg::dml_timestamp_explicit_value, 273, 16,
     "Cannot insert an explicit value into a timestamp column. Use INSERT with a column list to exclude the timestamp "
     "column, or insert a DEFAULT into the timestamp column."},
    {mssx_msg::dml_null_insert, 515, 16,
     "Cannot insert the value NULL into column '%s', table '%s.%s'; column does not allow nulls. INSERT fails."},
    {mssx_msg::dml_null_update, 515, 16,
     "Cannot insert the value NULL into column '%s', table '%s.%s'; column does not allow nulls. UPDATE fails."},
    {mssx_msg::dml_identity_value_required, 545, 16,
     "Explicit value must be specified for identity column in table '%s' either when IDENTITY_INSERT is set to ON or "
     "when a replication user is inserting into a NOT FOR REPLICATION identity column."},
    {mssx_msg::dml_check_conflict, 547, 16,
     "The INSERT statement conflicted with the CHECK constraint \"%s\". The conflict occurred in database \"%s\", "
     "table \"%s\"."},
    {mssx_msg::dml_check_conflict_column, 547, 16,
     "The INSERT statement conflicted with the CHECK constraint \"%s\". The conflict occurred in database \"%s\", "
     "table \"%s\", column '%s'."},
    {mssx_msg::dml_foreign_key_conflict, 547, 16,
     "The INSERT statement conflicted with the FOREIGN KEY constraint \"%s\". The conflict occurred in database "
     "\"%s\", table \"%s\", column '%s'."},
    {mssx_msg::dml_primary_key_violation, 2627, 14,
     "Violation of PRIMARY KEY constraint '%s'. Cannot insert duplicate key in object '%s'. The duplicate key value is "
     "%s."},
    {mssx_msg::dml_unique_key_violation, 2627, 14,
     "Violation of UNIQUE KEY constraint '%s'. Cannot insert duplicate key in object '%s'. The duplicate key value is "
     "%s."},
    {mssx_msg::dml_duplicate_key_row, 2601, 14,
     "Cannot insert duplicate key row in object '%s' with unique index '%s'. The duplicate key value is %s."},
    {mssx_msg::dml_primary_key_violation_unnamed, 2627, 14,
     "Violation of PRIMARY KEY constraint. Cannot insert duplicate key in object '%s'."},
    {mssx_msg::dml_view_not_updatable, 4405, 16,
     "View or function '%s' is not updatable because the modification affects multiple base tables."},
    {mssx_msg::dml_invalid_object_name, 208, 16, "Invalid object name '%s'."},
    {mssx_msg::dml_invalid_column_name, 207, 16, "Invalid column name '%s'."},
    {mssx_msg::dml_identity_needs_column_list, 8101, 16,
     "An explicit value for the identity column in table '%s' can only be specified when a column list is used and "
     "IDENTITY_INSERT is ON."},
    {mssx_msg::dml_values_mismatch, 213, 16,
     "Column name or number of supplied values does not match table definition."},
    {mssx_msg::dml_fewer_columns_than_values, 110, 16,
     "There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number of values "
     "in the VALUES clause must match the number of columns specified in the INSERT statement."},
    {mssx_msg::dml_more_columns_than_values, 109, 16,
     "There are more columns in the INSERT statement than values specified in the VALUES clause. The number of values "
     "in the VALUES clause must match the number of columns specified in the INSERT statement."},
    {mssx_msg::dml_select_list_too_short, 120, 16,
     "The select list for the INSERT statement contains fewer items than the insert list. The number of SELECT values "
     "must match the number of INSERT columns."},
    {mssx_msg::dml_truncate_no_object, 4701, 16,
     "Cannot find the object \"%s\" because it does not exist or you do not have permissions."},
    {mssx_msg::dml_update_identity, 8102, 16, "Cannot update identity column '%s'."},
    {mssx_msg::dml_update_timestamp, 272, 16, "Cannot update a timestamp column."},

    // BULK INSERT and data files
    {mssx_msg::bulk_datafiletype_not_supported, 50000, 16,
     "DATAFILETYPE = '%s' is not supported by the embedded server."},
    {mssx_msg::bulk_codepage_oem_not_supported, 50000, 16, "CODEPAGE = 'OEM' is not supported by the embedded server."},
    {mssx_msg::bulk_format_not_supported, 50000, 16, "FORMAT = '%s' is not supported by the embedded server."},
    {mssx_msg::bulk_option_not_supported, 50000, 16,
     "BULK INSERT ... WITH (%s) is not supported by the embedded server."},
    {mssx_msg::bulk_invalid_object_name, 208, 16, "Invalid object name '%s'."},
    {mssx_msg::bulk_no_data_file, 4860, 16,
     "Cannot bulk load. The file \"%s\" does not exist or you don't have file access rights."},
    {mssx_msg::bulk_no_format_file, 4861, 16, "Cannot bulk load because the file \"%s\" could not be opened."},
    {mssx_msg::bulk_bad_format_column, 4822, 16, "Cannot bulk load. Invalid column number in the format file \"%s\"."},
    {mssx_msg::bulk_conversion_error, 4864, 16,
     "Bulk load data conversion error (type mismatch or invalid character for the specified codepage) for row %s, "
     "column %s (%s)."},
    {mssx_msg::bulk_too_many_errors, 4865, 16,
     "Cannot bulk load because the maximum number of errors (%s) was exceeded."},
    {mssx_msg::bulk_format_file_open_quote, 4823, 16,
     "Cannot bulk load. Invalid format file: a terminator is not closed."},
    {mssx_msg::bulk_format_file_bad_number, 4823, 16, "Cannot bulk load. Invalid format file: '%s'."},
    {mssx_msg::bulk_format_file_no_header, 4823, 16, "Cannot bulk load. Invalid format file: no version and count."},
    {mssx_msg::bulk_format_file_bad_count, 4823, 16,
     "Cannot bulk load. Invalid format file: the count is not that of the fields."},
    {mssx_msg::bulk_format_file_bad_field, 4823, 16, "Cannot bulk load. Invalid format file: field %s."},
    {mssx_msg::bulk_unexpected_end_of_file, 4832, 16,
     "Bulk load: An unexpected end of file was encountered in the data file."},
    {mssx_msg::bulk_bad_csv_value, 4879, 16,
     "Bulk load failed due to invalid column value in CSV data file at row %s, column %s."},
    {mssx_msg::bulk_xml_format_file, 50000, 16, "XML format files are not supported by the embedded server."},
    {mssx_msg::bulk_field_type_not_supported, 50000, 16,
     "Format file fields of type %s are not supported by the embedded server."},
    {mssx_msg::bulk_mixed_field_types, 50000, 16,
     "Format files mixing SQLCHAR and SQLNCHAR are not supported by the embedded server."},
    {mssx_msg::bulk_prefix_length_not_supported, 50000, 16, "Prefix lengths are not supported by the embedded server."},
    {mssx_msg::bulk_no_terminator_not_supported, 50000, 16,
     "Fields without a terminator are not supported by the embedded server."},

    // storage, files and logins

    // TDS endpoint and tvxsql
};

constexpr size_t k_count = static_cast<size_t>(mssx_msg::count_);

// The table indexed by message; a message missing from the table has no text.
const std::array<const message_def*, k_count>& by_id()
{
    static const std::array<const message_def*, k_count> index = [] {
        std::array<const message_def*, k_count> a{};
        for (const message_def& m : k_messages) a[static_cast<size_t>(m.id)] = &m;
        return a;
    }();
    return index;
}

const message_def& def_of(mssx_msg id)
{
    static const message_def missing{mssx_msg::count_, 50000, 16, "%s"};
    size_t i = static_cast<size_t>(id);
    const message_def* d = i < k_count ? by_id()[i] : nullptr;
    return d ? *d : missing;
}

} // namespace

std::string mssx_message_text(mssx_msg id, std::initializer_list<std::string_view> args)
{
    std::string_view text = def_of(id).text;
    std::string out;
    out.reserve(text.size() + 32);
    auto next = args.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            if (next != args.end()) out += *next++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

int mssx_message_number(mssx_msg id) { return def_of(id).number; }

int mssx_message_severity(mssx_msg id) { return def_of(id).severity; }

mssx_error mssx_make_error(mssx_msg id, std::initializer_list<std::string_view> args, int line)
{
    const message_def& d = def_of(id);
    return mssx_error(d.number, mssx_message_text(id, args), d.severity, line);
}

void mssx_raise(mssx_msg id, std::initializer_list<std::string_view> args, int line)
{
    throw mssx_make_error(id, args, line);
}

bool mssx_message_table_complete()
{
    std::array<int, k_count> seen{};
    for (const message_def& m : k_messages) {
        size_t i = static_cast<size_t>(m.id);
        if (i >= k_count) return false;
        ++seen[i];
    }
    for (int n : seen)
        if (n != 1) return false;
    return true;
}

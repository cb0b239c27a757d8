// The embedded server's messages: each one's number, severity and text, as
// SQL Server has them, kept in one table (mssx_message.cpp). A text's "%s"
// marks are filled in order from the arguments.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include "platform/mssx/mssx_error.h"

// Each area keeps its messages in a section of its own, here and in the table.
enum class mssx_msg {
    // syntax and nesting
    syntax_near,
    syntax_near_keyword,
    syntax_end_of_batch,
    nested_too_deeply,

    // batches, control flow, sessions and SET

    // queries, expressions and the translation

    // values, conversions and functions

    // DDL: databases, schemas, tables, types, indexes, constraints

    // DML: INSERT, UPDATE, DELETE, TRUNCATE, identity
    dml_subquery_not_allowed,
    dml_identity_overflow,
    dml_computed_column_modified,
    dml_identity_insert_off,
    dml_timestamp_explicit_value,
    dml_null_insert,
    dml_null_update,
    dml_identity_value_required,
    dml_check_conflict,
    dml_check_conflict_column,
    dml_foreign_key_conflict,
    dml_primary_key_violation,
    dml_unique_key_violation,
    dml_duplicate_key_row,
    dml_primary_key_violation_unnamed,
    dml_view_not_updatable,
    dml_invalid_object_name,
    dml_invalid_column_name,
    dml_identity_needs_column_list,
    dml_values_mismatch,
    dml_fewer_columns_than_values,
    dml_more_columns_than_values,
    dml_select_list_too_short,
    dml_truncate_no_object,
    dml_update_identity,
    dml_update_timestamp,

    // BULK INSERT and data files
    bulk_datafiletype_not_supported,
    bulk_codepage_oem_not_supported,
    bulk_format_not_supported,
    bulk_option_not_supported,
    bulk_invalid_object_name,
    bulk_no_data_file,
    bulk_no_format_file,
    bulk_bad_format_column,
    bulk_conversion_error,
    bulk_too_many_errors,
    bulk_format_file_open_quote,
    bulk_format_file_bad_number,
    bulk_format_file_no_header,
    bulk_format_file_bad_count,
    bulk_format_file_bad_field,
    bulk_unexpected_end_of_file,
    bulk_bad_csv_value,
    bulk_xml_format_file,
    bulk_field_type_not_supported,
    bulk_mixed_field_types,
    bulk_prefix_length_not_supported,
    bulk_no_terminator_not_supported,

    // storage, files and logins

    // TDS endpoint and tvxsql

    count_ // not a message: the number of them
};

// The text of `id` with its arguments in place.
std::string mssx_message_text(mssx_msg id, std::initializer_list<std::string_view> args = {});
// SQL Server's number and severity of `id`.
int mssx_message_number(mssx_msg id);
int mssx_message_severity(mssx_msg id);

// The error `id` with its arguments, at `line` of the batch (0 when unknown).
mssx_error mssx_make_error(mssx_msg id, std::initializer_list<std::string_view> args = {}, int line = 0);
[[noreturn]] void mssx_raise(mssx_msg id, std::initializer_list<std::string_view> args = {}, int line = 0);

// Whether the table holds every message exactly once.
bool mssx_message_table_complete();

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
    login_database_unavailable,
    session_ended,
    database_missing,
    database_not_accessible,
    database_changed,
    batch_loop_limit,
    while_loop_limit,
    label_redeclared,
    label_undeclared,
    variable_redeclared,
    break_outside_loop,
    continue_outside_loop,
    return_value_in_batch,
    statement_not_supported,
    goto_into_block,
    must_declare_variable,
    invalid_object_name,
    identity_insert_no_identity,
    identity_insert_already_on,
    dateformat_invalid,
    set_option_unknown,
    select_into_not_supported,
    parameter_not_supplied,
    procedure_not_runnable,
    procedure_not_found,
    alias_type_exists,
    create_type_not_alias,
    type_exists,
    rethrow_outside_catch,
    throw_number_invalid,
    severity_needs_log,
    cursor_exists,
    cursor_missing,
    cursor_already_open,
    cursor_not_open,
    cursor_for_update,
    fetch_variables_mismatch,

    // queries, expressions and the translation
    top_percent,
    undeclared_variable,
    function_argument_count,
    unknown_date_part,
    order_by_in_derived,
    derived_column_unnamed,
    derived_column_repeated,

    // values, conversions and functions
    convert_failed,
    convert_overflow,
    convert_integer_overflow,
    convert_data_type,
    convert_money_syntax,
    convert_truncated,
    convert_implicit,
    convert_type_clash,
    convert_date_failed,
    convert_date_out_of_range,
    convert_guid_failed,
    type_not_found,
    type_size_too_big,
    type_precision_too_big,
    type_scale_too_big,
    type_scale_invalid,
    like_bad_escape,
    column_null_refused,
    value_too_long,
    hierarchyid_parse_failed,
    hierarchyid_invalid_binary,
    divide_by_zero,
    date_add_overflow,
    datepart_unknown,
    datepart_not_for_dateadd,
    datepart_not_for_datediff,
    datediff_overflow,
    query_invalid_object,
    query_invalid_column,
    query_unknown_function,
    query_ambiguous_column,
    query_duplicate_key,
    query_sqlite_syntax,
    query_not_grouped,
    query_database_reference,
    query_across_databases,
    catalog_procedure_parameter_missing,
    stored_value_unreadable,
    stored_value_read_failed,
    rowversion_no_counter,

    // DDL: databases, schemas, tables, types, indexes, constraints
    object_exists,
    schema_not_found,
    column_names_not_unique,
    column_not_in_target,
    timestamp_column_exists,
    multiple_identity_columns,
    identity_column_type,
    multiple_primary_keys,
    primary_key_exists,
    primary_key_nullable_column,
    foreign_key_invalid_table,
    foreign_key_invalid_column,
    foreign_key_column_count,
    no_candidate_keys,
    default_invalid_column,
    default_exists,
    not_a_constraint,
    alter_object_not_found,
    alter_column_missing,
    alter_column_null_update_fails,
    add_column_needs_empty_table,
    drop_column_not_supported,
    alter_database_not_supported,
    index_object_not_found,
    index_exists,
    clustered_index_exists,
    unique_index_duplicate_key,
    drop_target_missing,
    drop_database_in_use,
    drop_index_of_constraint,
    drop_table_referenced,
    old_build_duplicate_keys,

    // DML: INSERT, UPDATE, DELETE, TRUNCATE, identity

    // BULK INSERT and data files

    // storage, files and logins
    server_exists,
    server_not_found,
    database_not_found,
    database_exists,
    drop_system_database,
    login_exists,
    login_failed,
    login_failed_untrusted_domain,
    storage_read_failed,
    storage_inconsistent_page,
    storage_cannot_open,
    storage_cannot_prepare,
    storage_statement_failed,
    write_transaction_refused,
    comment_unclosed,
    quotation_unclosed,
    script_go_count_invalid,
    script_variable_syntax,
    script_variable_undefined,
    script_setvar_syntax,
    script_on_error_syntax,
    script_command_unsupported,

    // TDS endpoint and tvxsql
    changed_database,
    changed_language,
    login_untrusted_domain,
    procedure_parameter_missing,
    foreign_key_table_missing,
    prepared_statement_not_found,
    stored_procedure_not_found,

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

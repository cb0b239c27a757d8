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

    // values, conversions and functions

    // DDL: databases, schemas, tables, types, indexes, constraints

    // DML: INSERT, UPDATE, DELETE, TRUNCATE, identity

    // BULK INSERT and data files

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

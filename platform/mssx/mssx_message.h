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
    top_percent,
    undeclared_variable,
    function_argument_count,
    unknown_date_part,
    order_by_in_derived,
    derived_column_unnamed,
    derived_column_repeated,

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

// What the server's SQL functions inside SQLite share: reading their
// arguments, giving their results and errors, and registering each family.
#pragma once
#include <sqlite3.h>
#include <string>
#include "platform/mssx/mssx_error.h"
#include "platform/mssx/mssx_value.h"

namespace mssx_sql_fn {

// SQLite hands errors of a function on as text: the server's number travels in front.
void fail(sqlite3_context* ctx, const mssx_error& e);
mssx_value arg_value(sqlite3_value* v);
void set_result(sqlite3_context* ctx, const mssx_value& v);
std::string arg_text(sqlite3_value* v);
// The text of any value as the server shows it.
std::string arg_value_text(sqlite3_value* v);
// A type given as its text ("decimal(10,2)").
mssx_type type_arg(sqlite3_value* v);

} // namespace mssx_sql_fn

// The families of functions, each registered on a database handle.
// Padded collations, LIKE (mssx_text_comparison.cpp).
void mssx_register_comparison_functions(sqlite3* db);
// CAST/CONVERT, SQL_VARIANT_PROPERTY, mssx_assign (mssx_conversion_functions.cpp).
void mssx_register_conversion_functions(sqlite3* db);
// NCHAR, CHAR, REPLICATE, LEN, DATALENGTH (mssx_text_functions.cpp).
void mssx_register_text_functions(sqlite3* db);
// The hierarchyid methods (mssx_hierarchyid_functions.cpp).
void mssx_register_hierarchyid_functions(sqlite3* db);
// Exact arithmetic, comparison and aggregates, divisors (mssx_exact_functions.cpp).
void mssx_register_exact_functions(sqlite3* db);

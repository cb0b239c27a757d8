// Internal state of an embedded SQL Server connection.
#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
// the statement runners reach the batch runner through this header
#include "platform/mssx/mssx_batch_runner.h"
#include "platform/mssx/mssx_connection.h"
#include "platform/mssx/mssx_sqlite.h"
#include "platform/mssx/mssx_translator.h"

// WHILE iterations one batch may run before it is ended.
constexpr uint64_t k_mssx_default_loop_limit = 1'000'000;

struct mssx_variable {
    mssx_type type;
    mssx_value value;
};

// A cursor of the session: its query, and the rows OPEN read.
struct mssx_cursor {
    std::string query; // the SELECT, as written
    bool open = false;
    mssx_result rows;
    size_t next = 0; // the row FETCH NEXT gives
};

struct mssx_connection::impl {
    mssx_sqlite db;
    bool quoted_identifier = true;
    bool nocount = false;
    std::string dateformat = "mdy";
    std::string identity_insert;                    // storage name of the table with IDENTITY_INSERT ON, or empty
    std::map<std::string, mssx_variable> variables; // by upper-case name
    std::set<std::string> char_columns;             // lower-case names of text columns
    std::map<std::string, mssx_type> column_types;  // lower-case column name: its type in the first table that has it
    bool char_columns_valid = false;
    std::string system_views_key; // the catalog state the system views were last built from
    // SCHEMA_NAME's answers, read once from the views built under `schema_names_key`: a catalog query calls
    // it for every row it scans
    std::map<int64_t, std::string> schema_names;
    std::string schema_names_key;
    uint64_t loop_limit = k_mssx_default_loop_limit; // WHILE iterations a batch may run
    std::string data_dir;                            // where BULK INSERT finds relative data files
    bool closed = false;                             // ended by a fatal error
    std::map<std::string, mssx_cursor> cursors;      // by upper-case name
    int fetch_status = -1;                           // @@FETCH_STATUS
};

// Names: split "[a].[b]" style parts into schema and object (default dbo).
void mssx_split_object(const std::vector<std::string>& parts, std::string& schema, std::string& name);
// The stored form of a default expression: "((0))", "(getdate())", "(N'x')".
std::string mssx_default_text(const std::vector<mssx_token>& toks, size_t a, size_t b);
// A value as an SQLite literal: NULL, a number, 'text' or X'bytes'.
std::string mssx_sqlite_literal(const mssx_value& v);
// Evaluates a stored default for an insert.
mssx_value mssx_eval_default(const std::string& stored, mssx_connection& c);
// Maps an SQLite failure text to the server's error.
[[noreturn]] void mssx_rethrow_sqlite(const mssx_error& e, const std::string& sql);
// Runs a translated query and types its columns. With `stream`, the rows stay
// on the server (mssx_result::rest) when every column's type is known
// without looking at them.
mssx_result mssx_run_query(mssx_connection& c, const std::string& sql, bool stream = false);
// Leaves the long text and binary values of a streamed SELECT * of a table
// (storage name `table`) in the table, to be read in pieces.
void mssx_leave_long_values(mssx_connection& c, mssx_result& r, const std::string& table);
// Gives the result columns the types the translation decided (exact sums,
// casts ...) and brings their values to those types.
void mssx_apply_item_types(mssx_result& r, const std::vector<std::optional<mssx_type>>& types);
// Recreates the catalog views (sys.*, INFORMATION_SCHEMA.*, sysobjects ...) of the connection.
void mssx_refresh_system_views(mssx_connection& c);
// Resolves an object name for queries.
std::string mssx_resolve_for_query(mssx_connection& c, const std::vector<std::string>& parts);
void mssx_register_functions(mssx_connection& c);
// Inserts one row into a table; columns[i] is the table column of values[i].
void mssx_insert_row(mssx_connection& c, const mssx_table_def& t, const std::vector<int>& columns,
                     const std::vector<std::optional<mssx_value>>& values, bool explicit_identity_allowed);
// Computes the computed columns of a table's rows (all, or those matching `where`).
void mssx_refresh_computed(mssx_connection& c, const mssx_table_def& t, const std::string& where);
// Runs a stored procedure call of the catalog (sp_tables, sp_columns ...).
bool mssx_system_procedure(mssx_connection& c, const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& params, mssx_outcome& out);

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
    {mssx_msg::convert_failed, 245, 16, "Conversion failed when converting the %s value '%s' to data type %s."},
    {mssx_msg::convert_overflow, 8115, 16, "Arithmetic overflow error converting %s to data type %s."},
    {mssx_msg::convert_integer_overflow, 220, 16, "Arithmetic overflow error for data type %s, value = %s."},
    {mssx_msg::convert_data_type, 8114, 16, "Error converting data type %s to %s."},
    {mssx_msg::convert_money_syntax, 235, 16,
     "Cannot convert a char value to money. The char value has incorrect syntax."},
    {mssx_msg::convert_truncated, 8152, 16, "String or binary data would be truncated."},
    {mssx_msg::convert_implicit, 257, 16,
     "Implicit conversion from data type %s to %s is not allowed. Use the CONVERT function to run this query."},
    {mssx_msg::convert_type_clash, 206, 16, "Operand type clash: %s is incompatible with %s"},
    {mssx_msg::convert_date_failed, 241, 16,
     "Conversion failed when converting date and/or time from character string."},
    {mssx_msg::convert_date_out_of_range, 242, 16,
     "The conversion of a varchar data type to a %s data type resulted in an out-of-range value."},
    {mssx_msg::convert_guid_failed, 8169, 16,
     "Conversion failed when converting from a character string to uniqueidentifier."},
    {mssx_msg::type_not_found, 2715, 16, "Column, parameter, or variable #1: Cannot find data type %s."},
    {mssx_msg::type_size_too_big, 131, 16,
     "The size (%s) given to the column exceeds the maximum allowed for any data type (%s)."},
    {mssx_msg::type_precision_too_big, 2750, 16,
     "Column or parameter #1: Specified column precision %s is greater than the maximum precision of 38."},
    {mssx_msg::type_scale_too_big, 2751, 16,
     "Column or parameter #1: Specified column scale %s is greater than the specified precision of %s."},
    {mssx_msg::type_scale_invalid, 1002, 16, "Line 1: Specified scale %s is invalid."},
    {mssx_msg::like_bad_escape, 506, 16, "The invalid escape character \"%s\" was specified in a LIKE predicate."},
    {mssx_msg::column_null_refused, 515, 16, "%s"}, // the text comes with the call, naming the column
    {mssx_msg::value_too_long, 1101, 16, "The value is too long for the server to hold."},
    {mssx_msg::hierarchyid_parse_failed, 6522, 16,
     "A .NET Framework error occurred during execution of user-defined routine or aggregate \"hierarchyid\": "
     "HierarchyIdException: 24001: SqlHierarchyId.Parse failed because the input string '%s' is not a valid string "
     "representation of a SqlHierarchyId node."},
    {mssx_msg::divide_by_zero, 8134, 16, "Divide by zero error encountered."},
    {mssx_msg::date_add_overflow, 517, 16, "Adding a value to a '%s' column caused an overflow."},
    {mssx_msg::datepart_unknown, 155, 16, "'%s' is not a recognized datepart option."},
    {mssx_msg::datepart_not_for_dateadd, 9810, 16,
     "The datepart is not supported by date function dateadd for data type %s."},
    {mssx_msg::datepart_not_for_datediff, 9810, 16,
     "The datepart tzoffset is not supported by date function datediff."},
    {mssx_msg::datediff_overflow, 535, 16,
     "The datediff function resulted in an overflow. The number of dateparts separating two date/time instances is "
     "too large. Try to use datediff with a less precise datepart."},
    {mssx_msg::query_invalid_object, 208, 16, "Invalid object name '%s'."},
    {mssx_msg::query_invalid_column, 207, 16, "Invalid column name '%s'."},
    {mssx_msg::query_unknown_function, 195, 15, "'%s' is not a recognized built-in function name."},
    {mssx_msg::query_ambiguous_column, 209, 16, "Ambiguous column name '%s'."},
    {mssx_msg::query_duplicate_key, 2627, 14, "Violation of UNIQUE KEY constraint. Cannot insert duplicate key."},
    {mssx_msg::query_sqlite_syntax, 102, 15, "Incorrect syntax: %s"},
    {mssx_msg::query_not_grouped, 8120, 16,
     "Column is invalid in the select list because it is not contained in either an aggregate function or the "
     "GROUP BY clause."},
    {mssx_msg::query_database_reference, 40515, 15,
     "Reference to database and/or server name in '%s' is not supported in this version of SQL Server."},
    {mssx_msg::query_across_databases, 50000, 16, "Queries across databases ('%s') are not supported by this server."},
    {mssx_msg::catalog_procedure_parameter_missing, 201, 16,
     "Procedure or function '%s' expects parameter '%s', which was not supplied."},
    {mssx_msg::stored_value_unreadable, 50000, 16, "The value of column '%s' could not be read: %s"},
    {mssx_msg::stored_value_read_failed, 50000, 16, "A stored value could not be read: %s"},
    {mssx_msg::rowversion_no_counter, 50000, 16, "The database holds no rowversion counter."},

    // DDL: databases, schemas, tables, types, indexes, constraints

    // DML: INSERT, UPDATE, DELETE, TRUNCATE, identity

    // BULK INSERT and data files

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

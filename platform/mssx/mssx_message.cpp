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
    {mssx_msg::login_database_unavailable, 4060, 11,
     "Cannot open database \"%s\" requested by the login. The login failed."},
    {mssx_msg::session_ended, 0, 20,
     "A severe error occurred on the current command. The results, if any, should be discarded."},
    {mssx_msg::database_missing, 911, 16,
     "Database '%s' does not exist. Make sure that the name is entered correctly."},
    {mssx_msg::database_not_accessible, 916, 14,
     "The server principal \"%s\" is not able to access the database \"%s\" under the current security context."},
    {mssx_msg::database_changed, 5701, 10, "Changed database context to '%s'."},
    {mssx_msg::batch_loop_limit, 50000, 16,
     "The batch ended after %s iterations of its loops, the embedded server's limit."},
    {mssx_msg::while_loop_limit, 50000, 16,
     "The batch ended after %s iterations of its WHILE loops, the embedded server's limit."},
    {mssx_msg::label_redeclared, 132, 15,
     "The label '%s' has already been declared. Label names must be unique within a query batch or stored "
     "procedure."},
    {mssx_msg::label_undeclared, 133, 15,
     "A GOTO statement references the label '%s' but the label has not been declared."},
    {mssx_msg::variable_redeclared, 134, 15,
     "The variable name '%s' has already been declared. Variable names must be unique within a query batch or "
     "stored procedure."},
    {mssx_msg::break_outside_loop, 135, 15, "Cannot use a BREAK statement outside the scope of a WHILE statement."},
    {mssx_msg::continue_outside_loop, 136, 15,
     "Cannot use a CONTINUE statement outside the scope of a WHILE statement."},
    {mssx_msg::return_value_in_batch, 178, 15,
     "A RETURN statement with a return value cannot be used in this context."},
    {mssx_msg::statement_not_supported, 50000, 16, "%s is not supported by the embedded server."},
    {mssx_msg::goto_into_block, 50000, 16, "GOTO to a label inside a block is not supported by the embedded server."},
    {mssx_msg::must_declare_variable, 137, 15, "Must declare the scalar variable \"%s\"."},
    {mssx_msg::invalid_object_name, 208, 16, "Invalid object name '%s'."},
    {mssx_msg::identity_insert_no_identity, 8106, 16,
     "Table '%s' does not have the identity property. Cannot perform SET operation."},
    {mssx_msg::identity_insert_already_on, 8107, 16,
     "IDENTITY_INSERT is already ON for table '%s'. Cannot perform SET operation for table '%s'."},
    {mssx_msg::dateformat_invalid, 2741, 16, "SET DATEFORMAT date order '%s' is invalid."},
    {mssx_msg::set_option_unknown, 195, 15, "'%s' is not a recognized SET option."},
    {mssx_msg::select_into_not_supported, 102, 15,
     "SELECT ... INTO is not supported by the embedded server; create the table first."},
    {mssx_msg::parameter_not_supplied, 201, 16,
     "Procedure or function '%s' expects parameter '%s', which was not supplied."},
    {mssx_msg::procedure_not_runnable, 50000, 16, "Stored procedure '%s' is kept but cannot be run by this server."},
    {mssx_msg::procedure_not_found, 2812, 16, "Could not find stored procedure '%s'."},
    {mssx_msg::alias_type_exists, 15029, 16, "The data type '%s' already exists in the current database."},
    {mssx_msg::create_type_not_alias, 50000, 16,
     "CREATE TYPE other than an alias type (CREATE TYPE ... FROM) is not supported by the embedded server."},
    {mssx_msg::type_exists, 219, 16, "The type '%s' already exists, or you do not have permission to create it."},
    {mssx_msg::rethrow_outside_catch, 10704, 15,
     "To rethrow an error, a THROW statement must be used inside a CATCH block. Insert the THROW statement inside "
     "a CATCH block, or add error parameters to the THROW statement."},
    {mssx_msg::throw_number_invalid, 35100, 16,
     "The error number specified in THROW is invalid. The number must be from 50000 through 2147483647."},
    {mssx_msg::severity_needs_log, 2754, 16,
     "Error severity levels greater than 18 can only be specified by members of the sysadmin role, using the WITH "
     "LOG option."},
    {mssx_msg::cursor_exists, 16915, 16, "A cursor with the name '%s' already exists."},
    {mssx_msg::cursor_missing, 16916, 16, "A cursor with the name '%s' does not exist."},
    {mssx_msg::cursor_already_open, 16905, 16, "The cursor is already open."},
    {mssx_msg::cursor_not_open, 16917, 16, "Cursor is not open."},
    {mssx_msg::cursor_for_update, 50000, 16, "FOR UPDATE cursors are not supported by the embedded server."},
    {mssx_msg::fetch_variables_mismatch, 16924, 16,
     "Cursorfetch: The number of variables declared in the INTO list must match that of selected columns."},

    // queries, expressions and the translation

    // values, conversions and functions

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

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
    {mssx_msg::top_percent, 102, 15, "TOP ... PERCENT is not supported by this server."},
    {mssx_msg::undeclared_variable, 137, 15, "Must declare the scalar variable \"%s\"."},
    {mssx_msg::function_argument_count, 174, 15, "The %s function requires %s argument(s)."},
    {mssx_msg::unknown_date_part, 155, 15, "'%s' is not a recognized datepart option."},
    {mssx_msg::order_by_in_derived, 1033, 15,
     "The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, and common table "
     "expressions, unless TOP, OFFSET or FOR XML is also specified."},
    {mssx_msg::derived_column_unnamed, 8155, 16, "No column name was specified for column %s of '%s'."},
    {mssx_msg::derived_column_repeated, 8156, 16, "The column '%s' was specified multiple times for '%s'."},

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

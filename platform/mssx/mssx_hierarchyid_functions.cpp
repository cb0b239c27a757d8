// The hierarchyid methods over values in SQL Server's binary form (or text
// read as hierarchyid::Parse reads it): GetLevel, ToString, GetAncestor and
// IsDescendantOf; and the move of text left by older builds to the binary form.
#include <algorithm>
#include "platform/mssx/mssx_hierarchyid.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_sql_function.h"

namespace {

using mssx_sql_fn::arg_text;
using mssx_sql_fn::fail;

// The path of an argument; false (the result set) when it is NULL or not a hierarchyid.
bool hid_arg(sqlite3_context* ctx, sqlite3_value* v, mssx_hid_path& out)
{
    try {
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            sqlite3_result_null(ctx);
            return false;
        case SQLITE_BLOB: {
            const char* p = static_cast<const char*>(sqlite3_value_blob(v));
            out = mssx_hid_read(std::string_view(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v))));
            return true;
        }
        default: {
            std::string text = arg_text(v);
            auto path = mssx_hid_parse(text);
            if (!path || !mssx_hid_encode(*path)) mssx_raise(mssx_msg::hierarchyid_parse_failed, {text});
            out = std::move(*path);
            return true;
        }
        }
    } catch (const mssx_error& e) {
        fail(ctx, e);
        return false;
    }
}

void result_path(sqlite3_context* ctx, const mssx_hid_path& path)
{
    // an ancestor is shorter than its value, so it has a binary form too
    std::string bytes = mssx_hid_encode(path).value_or(std::string());
    sqlite3_result_blob(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void fn_hid_getlevel(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    mssx_hid_path p;
    if (hid_arg(ctx, argv[0], p)) sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(p.size()));
}

void fn_hid_tostring(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    mssx_hid_path p;
    if (!hid_arg(ctx, argv[0], p)) return;
    std::string text = mssx_hid_text(p);
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void fn_hid_getancestor(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    mssx_hid_path p;
    if (!hid_arg(ctx, argv[0], p)) return;
    int64_t n = sqlite3_value_int64(argv[1]);
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || n < 0 || static_cast<size_t>(n) > p.size())
        return sqlite3_result_null(ctx);
    p.resize(p.size() - static_cast<size_t>(n));
    result_path(ctx, p);
}

void fn_hid_isdescendantof(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    mssx_hid_path p, parent;
    if (!hid_arg(ctx, argv[0], p) || !hid_arg(ctx, argv[1], parent)) return;
    bool under = parent.size() <= p.size() && std::equal(parent.begin(), parent.end(), p.begin());
    sqlite3_result_int(ctx, under ? 1 : 0);
}

// mssx_hid_from_old(value): the binary form of the text an older build kept;
// anything else (bytes, text that is no hierarchyid) as it is.
void fn_hid_from_old(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        auto path = mssx_hid_parse(arg_text(argv[0]));
        if (path) {
            if (auto bytes = mssx_hid_encode(*path)) {
                const std::string& b = *bytes;
                sqlite3_result_blob(ctx, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
                return;
            }
        }
    }
    sqlite3_result_value(ctx, argv[0]);
}

} // namespace

void mssx_register_hierarchyid_functions(sqlite3* db)
{
    int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "mssx_hid_GETLEVEL", 1, flags, nullptr, fn_hid_getlevel, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_hid_TOSTRING", 1, flags, nullptr, fn_hid_tostring, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_hid_GETANCESTOR", 2, flags, nullptr, fn_hid_getancestor, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_hid_ISDESCENDANTOF", 2, flags, nullptr, fn_hid_isdescendantof, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_hid_from_old", 1, flags, nullptr, fn_hid_from_old, nullptr, nullptr);
}

// The hierarchyid methods over values kept as their text ("/1/3/"):
// GetLevel, ToString, GetAncestor and IsDescendantOf.
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_sql_function.h"

namespace {

using mssx_sql_fn::arg_text;
using mssx_sql_fn::fail;

// hierarchyid values as their text "/1/2/": the levels are the slashes after the first.
size_t hid_level(const std::string& path)
{
    size_t n = 0;
    for (char c : path) n += c == '/';
    return n > 0 ? n - 1 : 0;
}

bool hid_text(sqlite3_context* ctx, sqlite3_value* v, std::string& out)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        sqlite3_result_null(ctx);
        return false;
    }
    out = arg_text(v);
    if (out.empty() || out.front() != '/' || out.back() != '/') {
        fail(ctx, mssx_make_error(mssx_msg::hierarchyid_parse_failed, {out}));
        return false;
    }
    return true;
}

void fn_hid_getlevel(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string p;
    if (hid_text(ctx, argv[0], p)) sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(hid_level(p)));
}

void fn_hid_tostring(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string p;
    if (hid_text(ctx, argv[0], p)) sqlite3_result_text(ctx, p.data(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
}

void fn_hid_getancestor(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string p;
    if (!hid_text(ctx, argv[0], p)) return;
    int64_t n = sqlite3_value_int64(argv[1]);
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || n < 0 || static_cast<size_t>(n) > hid_level(p))
        return sqlite3_result_null(ctx);
    for (int64_t i = 0; i < n; ++i) p.erase(p.find_last_of('/', p.size() - 2) + 1);
    sqlite3_result_text(ctx, p.data(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
}

void fn_hid_isdescendantof(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string p, parent;
    if (!hid_text(ctx, argv[0], p) || !hid_text(ctx, argv[1], parent)) return;
    sqlite3_result_int(ctx, p.starts_with(parent) ? 1 : 0);
}

} // namespace

void mssx_register_hierarchyid_functions(sqlite3* db)
{
    int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "mssx_hid_GETLEVEL", 1, flags, nullptr, fn_hid_getlevel, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_hid_TOSTRING", 1, flags, nullptr, fn_hid_tostring, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_hid_GETANCESTOR", 2, flags, nullptr, fn_hid_getancestor, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_hid_ISDESCENDANTOF", 2, flags, nullptr, fn_hid_isdescendantof, nullptr, nullptr);
}

// Arguments, results and errors of the server's SQL functions inside SQLite.
#include "platform/mssx/mssx_sql_function.h"
#include "platform/mssx/mssx_connection.h"

namespace mssx_sql_fn {

void fail(sqlite3_context* ctx, const mssx_error& e)
{
    std::string m = "mssx#" + std::to_string(e.number) + "#" + e.what();
    sqlite3_result_error(ctx, m.c_str(), static_cast<int>(m.size()));
}

mssx_value arg_value(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return static_cast<int64_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                           static_cast<size_t>(sqlite3_value_bytes(v)));
    case SQLITE_BLOB: {
        const char* p = static_cast<const char*>(sqlite3_value_blob(v));
        return mssx_blob{std::string(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v)))};
    }
    default:
        return std::monostate{};
    }
}

void set_result(sqlite3_context* ctx, const mssx_value& v)
{
    if (auto i = std::get_if<int64_t>(&v))
        sqlite3_result_int64(ctx, *i);
    else if (auto d = std::get_if<double>(&v))
        sqlite3_result_double(ctx, *d);
    else if (auto s = std::get_if<std::string>(&v))
        sqlite3_result_text(ctx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else if (auto b = std::get_if<mssx_blob>(&v))
        sqlite3_result_blob(ctx, b->bytes.data(), static_cast<int>(b->bytes.size()), SQLITE_TRANSIENT);
    else
        sqlite3_result_null(ctx);
}

std::string arg_text(sqlite3_value* v)
{
    const unsigned char* t = sqlite3_value_text(v);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string();
}

std::string arg_value_text(sqlite3_value* v) { return mssx_text(mssx_make_type("nvarchar", {"max"}), arg_value(v)); }

mssx_type type_arg(sqlite3_value* v) { return mssx_col("", arg_text(v)).type; }

} // namespace mssx_sql_fn

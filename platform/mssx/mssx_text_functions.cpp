// The text functions the translation calls: NCHAR, CHAR, REPLICATE, LEN and
// DATALENGTH as SQL Server counts them.
#include <optional>
#include "platform/mssx/mssx_code_page.h"
#include "platform/mssx/mssx_int_argument.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_sql_function.h"

namespace {

using mssx_sql_fn::arg_text;
using mssx_sql_fn::arg_value;
using mssx_sql_fn::arg_value_text;
using mssx_sql_fn::fail;
using mssx_sql_fn::type_arg;

// Code points of NCHAR(), and the largest value REPLICATE makes (SQLite's own limit on a value).
constexpr int64_t k_mssx_last_code_point = 0x10FFFF;
constexpr int64_t k_mssx_first_surrogate = 0xD800;
constexpr int64_t k_mssx_last_surrogate = 0xDFFF;
constexpr double k_mssx_largest_value = 1000000000.0;

// mssx_nchar(n): the character of a code point (two UTF-16 units beyond the BMP); NULL for none.
void fn_nchar(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    int64_t n = mssx_int_argument(argv[0]);
    if (n < 0 || n > k_mssx_last_code_point || (n >= k_mssx_first_surrogate && n <= k_mssx_last_surrogate))
        return sqlite3_result_null(ctx);
    std::string s = mssx_utf8_of_code_point(static_cast<char32_t>(n));
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// mssx_char(n): the character of a byte in the default code page; NULL beyond a byte.
void fn_char(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    int64_t n = mssx_int_argument(argv[0]);
    if (n < 0 || n > 0xFF) return sqlite3_result_null(ctx);
    std::string s = mssx_from_code_page(std::string(1, static_cast<char>(n)), k_mssx_default_code_page);
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// mssx_replicate(text, n): the text n times; NULL for a negative count.
void fn_replicate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) return sqlite3_result_null(ctx);
    std::string one = arg_value_text(argv[0]), out;
    if (static_cast<double>(one.size()) * static_cast<double>(n) > k_mssx_largest_value) {
        fail(ctx, mssx_make_error(mssx_msg::value_too_long));
        return;
    }
    out.reserve(one.size() * static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) out += one;
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// mssx_len(value): characters without the trailing blanks, in UTF-16 units.
void fn_len(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    mssx_value v = arg_value(argv[0]);
    if (mssx_is_null(v)) return sqlite3_result_null(ctx);
    std::string s = std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                           : mssx_text(mssx_make_type("nvarchar", {"max"}), v);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(mssx_utf16_length(s)));
}

// mssx_datalength(value, type, code page): the bytes SQL Server keeps for the value,
// text counted in the code page (char types) or in UTF-16 (nchar types).
void fn_datalength(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        mssx_value v = arg_value(argv[0]);
        if (mssx_is_null(v)) return sqlite3_result_null(ctx);
        std::string type = arg_text(argv[1]);
        std::optional<mssx_type> t;
        if (!type.empty()) {
            t = type_arg(argv[1]);
            t->code_page = sqlite3_value_int(argv[2]);
        }
        size_t n = 0;
        if (auto b = std::get_if<mssx_blob>(&v))
            n = b->bytes.size();
        else if (t && t->is_char())
            n = mssx_code_page_length(mssx_text(*t, v), t->code_page);
        else if (t && !t->is_string() && mssx_fixed_size(*t) > 0)
            n = static_cast<size_t>(mssx_fixed_size(*t));
        else if (std::holds_alternative<std::string>(v))
            n = 2 * mssx_utf16_length(std::get<std::string>(v));
        else
            n = mssx_text(mssx_make_type("varchar", {"max"}), v).size();
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(n));
    } catch (const mssx_error& e) {
        fail(ctx, e);
    }
}

} // namespace

void mssx_register_text_functions(sqlite3* db)
{
    int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "mssx_nchar", 1, flags, nullptr, fn_nchar, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_char", 1, flags, nullptr, fn_char, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_replicate", 2, flags, nullptr, fn_replicate, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_len", 1, flags, nullptr, fn_len, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_datalength", 3, flags, nullptr, fn_datalength, nullptr, nullptr);
}

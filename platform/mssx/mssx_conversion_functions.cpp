// CAST and CONVERT inside SQLite (mssx_cast, with SQL Server's cutting,
// rounding and date styles), SQL_VARIANT_PROPERTY, and mssx_assign, which
// brings a value to what its column stores.
#include <cstdlib>
#include "platform/mssx/mssx_decimal.h"
#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_sql_function.h"
#include "platform/mssx/mssx_value_text.h"
#include "platform/mssx/mssx_variant.h"
#include "platform/mssx/mssx_xml.h"

namespace {

using mssx_sql_fn::arg_text;
using mssx_sql_fn::arg_value;
using mssx_sql_fn::fail;
using mssx_sql_fn::set_result;
using mssx_sql_fn::type_arg;

void fn_cast(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    try {
        int style = argc >= 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? sqlite3_value_int(argv[2]) : -1;
        std::optional<mssx_type> from;
        if (argc >= 4 && sqlite3_value_type(argv[3]) == SQLITE_TEXT && sqlite3_value_bytes(argv[3]) > 0)
            from = type_arg(argv[3]);
        std::string dateformat = argc >= 5 ? arg_text(argv[4]) : std::string("mdy");
        set_result(ctx, mssx_cast_value(arg_value(argv[0]), type_arg(argv[1]), style, from, dateformat));
    } catch (const mssx_error& e) {
        fail(ctx, e);
    }
}

// SQL_VARIANT_PROPERTY(value, property)
void fn_variant_property(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        set_result(ctx, mssx_variant_property(arg_value(argv[0]), arg_text(argv[1])));
    } catch (const mssx_error& e) {
        fail(ctx, e);
    }
}

// mssx_assign(value, type, dateformat, message, code page): the value as a
// column of the type stores it (rounded, padded, or refused as the server
// refuses it); message is the 515 text when the column allows no NULL.
void fn_assign(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        mssx_value v = arg_value(argv[0]);
        if (mssx_is_null(v)) {
            if (sqlite3_value_type(argv[3]) != SQLITE_NULL)
                mssx_raise(mssx_msg::column_null_refused, {arg_text(argv[3])});
            sqlite3_result_null(ctx);
            return;
        }
        mssx_type t = type_arg(argv[1]);
        t.code_page = sqlite3_value_int(argv[4]);
        set_result(ctx, mssx_convert(t, v, arg_text(argv[2])));
    } catch (const mssx_error& e) {
        fail(ctx, e);
    }
}

// CAST to a text type: cut (never refused) to the type's length, padded for char and nchar.
mssx_value cast_to_text(const mssx_value& v, const mssx_type& to, int style, const std::optional<mssx_type>& from)
{
    std::string s;
    if (auto b = std::get_if<mssx_blob>(&v))
        // bytes read as nvarchar are UTF-16LE, as varchar the page's
        s = to.is_nchar() ? mssx_utf8_of_utf16le(b->bytes) : mssx_from_code_page(b->bytes, to.code_page);
    else if (from && from->is_datetime() && std::holds_alternative<std::string>(v) && style >= 0) {
        auto f = mssx_format_datetime(std::get<std::string>(v), style);
        s = f ? *f : std::get<std::string>(v);
    } else if (from && (from->is_exact_decimal() || from->is_datetime()))
        s = mssx_text(*from, v);
    else if (auto d = std::get_if<double>(&v))
        s = mssx_value_fmt::g_text(*d, mssx_value_fmt::k_float_digits);
    else
        s = mssx_text(mssx_make_type("nvarchar", {"max"}), v);
    if (to.is_char()) s = mssx_fit_code_page(s, to.code_page);
    if (to.length >= 0) {
        // CAST cuts what does not fit, character by character: UTF-16 units
        // of nchar types, the page's bytes of char types
        size_t units = 0, k = 0;
        while (k < s.size()) {
            size_t len = 1;
            while (k + len < s.size() && (static_cast<unsigned char>(s[k + len]) & 0xC0) == 0x80) ++len;
            std::string one = s.substr(k, len);
            size_t w = to.is_char() ? mssx_code_page_length(one, to.code_page) : mssx_utf16_length(one);
            if (units + w > static_cast<size_t>(to.length)) break;
            units += w;
            k += len;
        }
        s.erase(k);
        if ((to.name == "char" || to.name == "nchar") && units < static_cast<size_t>(to.length))
            s.append(static_cast<size_t>(to.length) - units, ' ');
    }
    return s;
}

// CAST to a binary type: cut to the length, padded with zeros for binary.
mssx_value cast_to_binary(const mssx_value& v, const mssx_type& to, const std::optional<mssx_type>& from)
{
    std::string bytes;
    if (auto b = std::get_if<mssx_blob>(&v))
        bytes = b->bytes;
    else if (std::holds_alternative<std::string>(v) && from && from->is_nchar())
        bytes = mssx_utf16le_of(std::get<std::string>(v));
    else if (std::holds_alternative<std::string>(v))
        bytes = mssx_to_code_page(std::get<std::string>(v), from ? from->code_page : k_mssx_default_code_page);
    else
        bytes = mssx_text(mssx_make_type("varchar", {"max"}), v);
    if (to.length > 0 && bytes.size() > static_cast<size_t>(to.length)) bytes.resize(static_cast<size_t>(to.length));
    if (to.name == "binary" && bytes.size() < static_cast<size_t>(to.length))
        bytes.append(static_cast<size_t>(to.length) - bytes.size(), '\0');
    return mssx_blob{bytes};
}

} // namespace

std::optional<std::string> mssx_format_datetime(const std::string& stored, int style)
{
    // stored forms: "yyyy-mm-dd", "yyyy-mm-dd hh:mi:ss[.f...]" (and an offset), "hh:mi:ss[.f...]"
    bool has_date = stored.size() >= 10 && stored[4] == '-' && stored[7] == '-';
    std::string date = has_date ? stored.substr(0, 10) : std::string();
    std::string time = has_date ? (stored.size() > 11 ? stored.substr(11) : std::string()) : stored;
    size_t blank = time.find(' ');
    if (blank != std::string::npos) time.erase(blank); // the offset of datetimeoffset
    std::string hms = time.substr(0, 8), frac = time.size() > 9 ? time.substr(9) : std::string();
    std::string y = date.substr(0, std::min<size_t>(4, date.size())), m = has_date ? date.substr(5, 2) : "",
                d = has_date ? date.substr(8, 2) : "";
    switch (style) {
    case 0:
    case 100: {
        static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        std::string out;
        if (has_date) {
            int mi = std::atoi(m.c_str());
            if (mi < 1 || mi > 12) return std::nullopt;
            int di = std::atoi(d.c_str());
            out = std::string(months[mi - 1]) + " " + (di < 10 ? " " : "") + std::to_string(di) + " " + y;
        }
        if (!time.empty()) {
            int h = std::atoi(hms.c_str());
            int h12 = h % 12 == 0 ? 12 : h % 12;
            out += std::string(out.empty() ? "" : " ") + (h12 < 10 ? " " : "") + std::to_string(h12) + ":" +
                   hms.substr(3, 2) + (h < 12 ? "AM" : "PM");
        }
        return out;
    }
    case 101:
        if (!has_date) return std::nullopt;
        return m + "/" + d + "/" + y;
    case 103:
        if (!has_date) return std::nullopt;
        return d + "/" + m + "/" + y;
    case 112:
        if (!has_date) return std::nullopt;
        return y + m + d;
    case 120:
        return has_date ? date + (time.empty() ? "" : " " + hms) : hms;
    case 121:
        return has_date ? date + (time.empty() ? "" : " " + time.substr(0, time.find(' '))) : time;
    case 126: {
        if (!has_date) return time;
        if (time.empty()) return date;
        bool zero = frac.find_first_not_of('0') == std::string::npos;
        return date + "T" + hms + (frac.empty() || zero ? "" : "." + frac);
    }
    default:
        return std::nullopt;
    }
}

mssx_value mssx_cast_value(const mssx_value& v, const mssx_type& to, int style, const std::optional<mssx_type>& from,
                           const std::string& dateformat)
{
    if (mssx_is_null(v)) return v;
    if (mssx_variant_tagged(v)) {
        // a sql_variant converts from its base type
        auto held = mssx_variant_read(v);
        if (to.name == "sql_variant") return v;
        // a damaged one (no type after its mark) is read as the text it is
        if (!mssx_variant_tagged(held->value)) return mssx_cast_value(held->value, to, style, held->base, dateformat);
    }
    if (to.name == "sql_variant")
        return mssx_variant_store(from && from->name != "sql_variant" ? *from : mssx_variant_implied_type(v), v,
                                  dateformat);
    if (to.name == "xml" && from && from->name == "xml") return v; // already xml: read as it is
    if (to.name == "xml") return mssx_xml_content(std::get<std::string>(cast_to_text(v, to, style, from)));
    if (to.is_string()) return cast_to_text(v, to, style, from);
    if (to.is_exact_decimal()) {
        if (std::holds_alternative<mssx_blob>(v)) mssx_raise(mssx_msg::convert_data_type, {"varbinary", "numeric"});
        mssx_value src = v;
        if (auto d = std::get_if<double>(&v)) src = mssx_value_fmt::g_text(*d, mssx_value_fmt::k_float_digits);
        return mssx_convert(to, src, dateformat);
    }
    if (to.is_integer()) {
        if (auto s = std::get_if<std::string>(&v);
            s && s->find_first_of(".eE") != std::string::npos && !(from && from->is_exact_decimal()))
            mssx_raise(mssx_msg::convert_failed, {"varchar", *s, to.name});
        if (auto s = std::get_if<std::string>(&v); s && from && from->is_exact_decimal()) {
            // an exact number loses its fraction
            mssx_decimal d;
            if (!mssx_decimal_from(*s, 0, d)) mssx_raise(mssx_msg::convert_overflow, {"numeric", to.name});
            std::string whole = s->substr(0, s->find('.'));
            return mssx_convert(to, whole.empty() || whole == "-" ? std::string("0") : whole, dateformat);
        }
        return mssx_convert(to, v, dateformat);
    }
    if (to.is_binary()) return cast_to_binary(v, to, from);
    if (to.is_datetime() && std::holds_alternative<std::string>(v)) {
        std::string order = dateformat;
        if (style == 101 || style == 1)
            order = "mdy";
        else if (style == 103 || style == 3)
            order = "dmy";
        return mssx_convert(to, v, order);
    }
    return mssx_convert(to, v, dateformat);
}

void mssx_register_conversion_functions(sqlite3* db)
{
    int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (int n = 2; n <= 5; ++n) sqlite3_create_function(db, "mssx_cast", n, flags, nullptr, fn_cast, nullptr, nullptr);
    sqlite3_create_function(db, "sql_variant_property", 2, flags, nullptr, fn_variant_property, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_assign", 5, flags, nullptr, fn_assign, nullptr, nullptr);
}

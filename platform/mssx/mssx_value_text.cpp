// The text forms of values (what a WSTR binding receives), the small text
// helpers the value files share, and new uniqueidentifier values.
#include "platform/mssx/mssx_value_text.h"
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <random>
#include "platform/mssx/mssx_variant.h"

namespace mssx_value_fmt {

std::string lower(std::string s)
{
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool all_digits(const std::string& s)
{
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

const char* type_label_of(const mssx_value& v)
{
    if (std::holds_alternative<int64_t>(v)) return "int";
    if (std::holds_alternative<double>(v)) return "float";
    if (std::holds_alternative<mssx_blob>(v)) return "varbinary";
    return "varchar";
}

namespace {

// Room for a general form of a double beyond its digits: sign, point, the
// "0.000" before a number just under 1e-4 or the exponent "e-308".
constexpr size_t k_general_room = 8;
// The fixed form of a double was cut to this many characters.
constexpr size_t k_fixed_text_limit = 79;

// What to_chars writes with `format` and `precision` (printf's text for it), in a string grown until it fits.
std::string chars_of(double d, std::chars_format format, int precision, size_t room)
{
    std::string s(room, '\0');
    for (;;) {
        const auto r = std::to_chars(s.data(), s.data() + s.size(), d, format, precision);
        if (r.ec == std::errc()) {
            s.resize(static_cast<size_t>(r.ptr - s.data()));
            return s;
        }
        s.resize(s.size() * 2);
    }
}

} // namespace

// printf's "%.<digits>g" of a double.
std::string g_text(double d, int digits)
{
    return chars_of(d, std::chars_format::general, digits,
                    static_cast<size_t>(std::max(digits, std::numeric_limits<double>::max_digits10)) + k_general_room);
}

// printf's "%.<places>f" of a double, cut to 79 characters as its buffer was.
std::string f_text(double d, int places)
{
    std::string s = chars_of(d, std::chars_format::fixed, places, k_fixed_text_limit + 1);
    if (s.size() > k_fixed_text_limit) s.resize(k_fixed_text_limit);
    return s;
}

std::string plain_text(const mssx_value& v)
{
    if (auto p = std::get_if<int64_t>(&v)) return std::to_string(*p);
    if (auto p = std::get_if<double>(&v)) return g_text(*p, 17);
    if (auto p = std::get_if<std::string>(&v)) return *p;
    if (auto p = std::get_if<mssx_blob>(&v)) return p->bytes;
    return {};
}

} // namespace mssx_value_fmt

using mssx_value_fmt::f_text;
using mssx_value_fmt::g_text;
using mssx_value_fmt::plain_text;

mssx_text_rule mssx_text_rule_of(const mssx_type& t)
{
    if (t.is_exact_decimal()) return mssx_text_rule::exact_decimal;
    if (t.name == "sql_variant") return mssx_text_rule::variant;
    if (t.name == "real") return mssx_text_rule::real;
    if (t.name == "uniqueidentifier") return mssx_text_rule::guid;
    if (t.name == "datetime" || t.name == "smalldatetime" || t.name == "datetime2") return mssx_text_rule::datetime;
    return mssx_text_rule::plain;
}

std::string mssx_text(const mssx_type& t, const mssx_value& v) { return mssx_text(t, mssx_text_rule_of(t), v); }

std::string mssx_text(const mssx_type& t, mssx_text_rule rule, const mssx_value& v)
{
    if (mssx_is_null(v)) return {};
    if (rule == mssx_text_rule::variant) return mssx_variant_text(v);
    if (rule == mssx_text_rule::exact_decimal) {
        if (auto d = std::get_if<double>(&v)) {
            std::string s = f_text(*d, t.scale);
            if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
            return s;
        }
        if (auto i = std::get_if<int64_t>(&v)) {
            std::string s = std::to_string(*i);
            return t.scale ? s + "." + std::string(static_cast<size_t>(t.scale), '0') : s;
        }
        return plain_text(v);
    }
    if (auto d = std::get_if<double>(&v)) return g_text(*d, rule == mssx_text_rule::real ? 9 : 17);
    if (auto b = std::get_if<mssx_blob>(&v)) {
        static const char* hex = "0123456789ABCDEF";
        std::string s;
        s.reserve(b->bytes.size() * 2);
        for (unsigned char c : b->bytes) {
            s += hex[c >> 4];
            s += hex[c & 15];
        }
        return s;
    }
    if (rule == mssx_text_rule::guid) return "{" + plain_text(v) + "}";
    if (rule == mssx_text_rule::datetime) {
        std::string s = plain_text(v);
        // a zero fraction is left out
        size_t dot = s.find('.');
        if (dot != std::string::npos && s.find_first_not_of('0', dot + 1) == std::string::npos) s.erase(dot);
        return s;
    }
    return plain_text(v);
}

std::string mssx_new_guid()
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    uint64_t a = rng(), b = rng();
    a = (a & ~0xF000ull) | 0x4000ull;                        // version 4
    b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull; // variant
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return buf;
}

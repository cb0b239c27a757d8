// Conversion of a value to what a column of a type stores, one function per
// family of target types, with SQL Server's conversion, overflow and
// truncation errors; exact decimal text normalised to a scale.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "platform/mssx/mssx_datetime_parse.h"
#include "platform/mssx/mssx_hierarchyid.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_value.h"
#include "platform/mssx/mssx_value_text.h"
#include "platform/mssx/mssx_variant.h"
#include "platform/mssx/mssx_xml.h"

namespace {

using mssx_value_fmt::g_text;
using mssx_value_fmt::lower;
using mssx_value_fmt::plain_text;
using mssx_value_fmt::trim;
using mssx_value_fmt::type_label_of;

// Significant decimal digits of a float value.
constexpr int k_float_digits = 15;

[[noreturn]] void conversion_failed(const mssx_value& v, const mssx_type& t)
{
    mssx_raise(mssx_msg::convert_failed, {type_label_of(v), plain_text(v), t.name});
}

[[noreturn]] void overflow(const mssx_type& t, const char* from = "expression")
{
    mssx_raise(mssx_msg::convert_overflow, {from, t.name});
}

bool significant_digits_ok(const std::string& dec)
{
    int n = 0;
    bool started = false;
    for (char c : dec) {
        if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        if (c != '0') started = true;
        if (started) ++n;
    }
    // trailing zeros of the fraction count too, they are harmless
    return n <= 15;
}

// int, bigint, smallint, tinyint, bit.
mssx_value to_integer(const mssx_type& t, const mssx_value& v)
{
    int64_t n = 0;
    if (auto p = std::get_if<int64_t>(&v))
        n = *p;
    else if (auto d = std::get_if<double>(&v)) {
        if (!(std::fabs(*d) < 9.3e18)) overflow(t, "float");
        n = static_cast<int64_t>(*d);
    } else if (auto s = std::get_if<std::string>(&v)) {
        std::string x = trim(*s);
        if (t.name == "bit" && (lower(x) == "true" || lower(x) == "false")) return int64_t(lower(x) == "true");
        std::string norm;
        if (x.find_first_of(".eE") != std::string::npos) {
            // numeric text into an integer column converts through numeric and truncates
            if (!mssx_normalize_decimal(x, 38, 0, norm)) conversion_failed(v, t);
            double d = std::strtod(x.c_str(), nullptr);
            if (!(std::fabs(d) < 9.3e18)) overflow(t);
            n = static_cast<int64_t>(d);
        } else {
            char* end = nullptr;
            errno = 0;
            long long r = x.empty() ? 0 : std::strtoll(x.c_str(), &end, 10);
            if (!x.empty() && (*end != '\0')) conversion_failed(v, t);
            if (errno == ERANGE) overflow(t);
            n = r;
        }
    } else
        conversion_failed(v, t);
    if (t.name == "bit") return int64_t(n != 0);
    int64_t lo = INT64_MIN, hi = INT64_MAX;
    if (t.name == "int") {
        lo = INT32_MIN;
        hi = INT32_MAX;
    } else if (t.name == "smallint") {
        lo = INT16_MIN;
        hi = INT16_MAX;
    } else if (t.name == "tinyint") {
        lo = 0;
        hi = 255;
    }
    if (n < lo || n > hi) {
        if (t.name == "tinyint" || t.name == "smallint")
            mssx_raise(mssx_msg::convert_integer_overflow, {t.name, std::to_string(n)});
        overflow(t);
    }
    return n;
}

// decimal, numeric, money, smallmoney: kept as a float while 15 digits hold them, else as text.
mssx_value to_exact_decimal(const mssx_type& t, const mssx_value& v)
{
    std::string src;
    if (auto p = std::get_if<int64_t>(&v))
        src = std::to_string(*p);
    else if (auto d = std::get_if<double>(&v)) {
        // a float holds 15 significant digits; the binary noise past them is no part of the value
        if (!std::isfinite(*d)) overflow(t, "float");
        src = g_text(*d, k_float_digits);
    } else if (auto s = std::get_if<std::string>(&v))
        src = *s;
    else
        conversion_failed(v, t);
    std::string norm;
    int prec = t.precision;
    if (t.name == "money" || t.name == "smallmoney") prec = t.name == "money" ? 19 : 10;
    if (!mssx_normalize_decimal(src, prec, t.scale, norm)) {
        // tell an overflow from text that is not a number
        std::string probe;
        if (mssx_normalize_decimal(src, 38 + 400, t.scale, probe))
            overflow(t, std::holds_alternative<std::string>(v) ? "varchar" : "numeric");
        if (t.name == "money" || t.name == "smallmoney") mssx_raise(mssx_msg::convert_money_syntax);
        mssx_raise(mssx_msg::convert_data_type, {"varchar", "numeric"});
    }
    if (t.name == "money") {
        // money's range is that of a 64-bit count of ten-thousandths
        std::string digits;
        for (char c : norm)
            if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        if (digits.size() >= 19 &&
            (digits.size() > 19 || digits > (norm[0] == '-' ? "9223372036854775808" : "9223372036854775807")))
            overflow(t);
    } else if (t.name == "smallmoney") {
        double d = std::strtod(norm.c_str(), nullptr);
        if (d > 214748.3647 || d < -214748.3648) overflow(t);
    }
    if (significant_digits_ok(norm)) return std::strtod(norm.c_str(), nullptr);
    return norm;
}

// float, real.
mssx_value to_float(const mssx_type& t, const mssx_value& v)
{
    double d = 0;
    if (auto p = std::get_if<int64_t>(&v))
        d = static_cast<double>(*p);
    else if (auto q = std::get_if<double>(&v))
        d = *q;
    else if (auto s = std::get_if<std::string>(&v)) {
        std::string x = trim(*s);
        char* end = nullptr;
        d = std::strtod(x.c_str(), &end);
        if (x.empty() || *end != '\0' || !std::isfinite(d))
            mssx_raise(mssx_msg::convert_data_type, {"varchar", "float"});
    } else
        conversion_failed(v, t);
    if (t.name == "real") d = static_cast<double>(static_cast<float>(d));
    if (!std::isfinite(d)) overflow(t);
    return d;
}

// char, varchar, text, nchar, nvarchar, ntext, xml.
mssx_value to_text(const mssx_type& t, const mssx_value& v)
{
    if (std::holds_alternative<mssx_blob>(v) && t.is_nchar()) conversion_failed(v, t);
    std::string s = plain_text(v);
    if (std::holds_alternative<double>(v)) s = g_text(std::get<double>(v), k_float_digits);
    // char types hold what their code page holds and count its bytes; nchar types count UTF-16 units
    if (t.is_char()) {
        s = std::holds_alternative<mssx_blob>(v) ? mssx_from_code_page(s, t.code_page)
                                                 : mssx_fit_code_page(s, t.code_page);
    }
    if (t.length > 0) {
        size_t n = t.is_char() ? mssx_code_page_length(s, t.code_page) : mssx_utf16_length(s);
        if (n > static_cast<size_t>(t.length)) {
            // trailing blanks are cut silently, anything else is an error
            while (n > static_cast<size_t>(t.length) && !s.empty() && s.back() == ' ') {
                s.pop_back();
                --n;
            }
            if (n > static_cast<size_t>(t.length)) mssx_raise(mssx_msg::convert_truncated);
        }
        if ((t.name == "char" || t.name == "nchar") && n < static_cast<size_t>(t.length))
            s.append(static_cast<size_t>(t.length) - n, ' ');
    }
    return s;
}

// binary, varbinary, image, rowversion.
mssx_value to_binary(const mssx_type& t, const mssx_value& v)
{
    const mssx_blob* b = std::get_if<mssx_blob>(&v);
    if (!b) {
        const char* from = std::holds_alternative<std::string>(v) ? "varchar" : type_label_of(v);
        mssx_raise(mssx_msg::convert_implicit, {from, t.name});
    }
    mssx_blob out = *b;
    if (t.length > 0 && out.bytes.size() > static_cast<size_t>(t.length)) mssx_raise(mssx_msg::convert_truncated);
    if (t.name == "binary" && out.bytes.size() < static_cast<size_t>(t.length))
        out.bytes.append(static_cast<size_t>(t.length) - out.bytes.size(), '\0');
    return out;
}

// The date and time types, from their text.
mssx_value to_datetime(const mssx_type& t, const mssx_value& v, const std::string& dateformat)
{
    const std::string* s = std::get_if<std::string>(&v);
    if (!s) mssx_raise(mssx_msg::convert_type_clash, {type_label_of(v), t.name});
    std::string out;
    if (!mssx_parse_datetime(*s, t, dateformat, out)) {
        if ((t.name == "datetime" || t.name == "smalldatetime") && mssx_datetime_readable(*s, dateformat))
            mssx_raise(mssx_msg::convert_date_out_of_range, {t.name});
        mssx_raise(mssx_msg::convert_date_failed);
    }
    return out;
}

// uniqueidentifier, from its text (with or without braces).
mssx_value to_guid(const mssx_value& v)
{
    const std::string* s = std::get_if<std::string>(&v);
    std::string x = s ? trim(*s) : std::string();
    if (x.size() == 38 && x.front() == '{' && x.back() == '}') x = x.substr(1, 36);
    bool ok = s && x.size() == 36;
    for (size_t i = 0; ok && i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            ok = x[i] == '-';
        else
            ok = std::isxdigit(static_cast<unsigned char>(x[i])) != 0;
    }
    if (!ok) mssx_raise(mssx_msg::convert_guid_failed);
    for (auto& c : x) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return x;
}

// hierarchyid: its binary form, from text as hierarchyid::Parse reads it or from bytes that are one.
mssx_value to_hierarchyid(const mssx_value& v)
{
    if (auto s = std::get_if<std::string>(&v)) return mssx_blob{mssx_hid_from_text(*s)};
    const mssx_blob* b = std::get_if<mssx_blob>(&v);
    if (!b) mssx_raise(mssx_msg::convert_type_clash, {type_label_of(v), "hierarchyid"});
    mssx_hid_read(b->bytes);
    return v;
}

} // namespace

mssx_value mssx_convert(const mssx_type& t, const mssx_value& v, const std::string& dateformat)
{
    if (mssx_is_null(v)) return v;
    if (t.is_integer()) return to_integer(t, v);
    if (t.is_exact_decimal()) return to_exact_decimal(t, v);
    if (t.is_float()) return to_float(t, v);
    if (t.name == "xml") return mssx_xml_content(std::get<std::string>(to_text(t, v)));
    if (t.is_string()) return to_text(t, v);
    if (t.is_binary()) return to_binary(t, v);
    if (t.is_datetime()) return to_datetime(t, v, dateformat);
    if (t.name == "uniqueidentifier") return to_guid(v);
    if (t.name == "hierarchyid") return to_hierarchyid(v);
    // a value given without its type takes the one it implies
    if (t.name == "sql_variant") return mssx_variant_store(mssx_variant_implied_type(v), v, dateformat);
    return v; // the spatial types keep what they were given
}

bool mssx_normalize_decimal(const std::string& in, int precision, int scale, std::string& out)
{
    std::string s = trim(in);
    bool neg = false;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    if (i < s.size() && s[i] == '$') ++i;
    std::string ip, fp;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ip += s[i++];
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) fp += s[i++];
    }
    int exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        std::string e;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) e += s[i++];
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) e += s[i++];
        if (e.empty() || e == "+" || e == "-") return false;
        exp = std::atoi(e.c_str());
        if (exp > 400 || exp < -400) return false;
    }
    if (i != s.size() || (ip.empty() && fp.empty())) return false;
    // shift by the exponent
    std::string digits = ip + fp;
    int point = static_cast<int>(ip.size()) + exp;
    if (point < 0) {
        digits.insert(0, static_cast<size_t>(-point), '0');
        point = 0;
    }
    if (point > static_cast<int>(digits.size())) digits.append(static_cast<size_t>(point) - digits.size(), '0');
    ip = digits.substr(0, static_cast<size_t>(point));
    fp = digits.substr(static_cast<size_t>(point));
    // round half away from zero to the scale
    bool round_up = static_cast<int>(fp.size()) > scale && fp[static_cast<size_t>(scale)] >= '5';
    fp.resize(static_cast<size_t>(scale), '0');
    std::string all = ip + fp;
    if (all.empty()) all = "0";
    if (round_up) {
        int k = static_cast<int>(all.size()) - 1;
        while (k >= 0) {
            if (all[static_cast<size_t>(k)] == '9') {
                all[static_cast<size_t>(k)] = '0';
                --k;
            } else {
                ++all[static_cast<size_t>(k)];
                break;
            }
        }
        if (k < 0) all.insert(0, "1");
    }
    size_t nz = all.find_first_not_of('0');
    std::string intpart = all.substr(0, all.size() - static_cast<size_t>(scale));
    std::string frac = all.substr(all.size() - static_cast<size_t>(scale));
    size_t inz = intpart.find_first_not_of('0');
    intpart = inz == std::string::npos ? "0" : intpart.substr(inz);
    int int_digits = intpart == "0" ? 0 : static_cast<int>(intpart.size());
    if (int_digits > precision - scale) return false;
    if (nz == std::string::npos) neg = false;
    out = (neg ? "-" : "") + intpart + (scale ? "." + frac : "");
    return true;
}

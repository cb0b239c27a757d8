// sql_variant comparison as SQL Server has it: values of different base type
// families by the family's place in the hierarchy, values of one family as
// values of the higher of their two types.
#include <charconv>
#include <cstring>

#include "platform/mssx/mssx_error.h"
#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_variant.h"

namespace {

// Room for any double in fixed notation (308 digits before the point, 324 after at most).
constexpr size_t k_fixed_double_chars = 800;

// Base type families, lowest first: a value of a higher family is greater.
enum class family : int { other, guid, binary, character, exact, approximate, date_time };

family family_of(const mssx_type& t)
{
    if (t.is_datetime()) return family::date_time;
    if (t.is_float()) return family::approximate;
    if (t.is_integer() || t.is_exact_decimal()) return family::exact;
    if (t.is_string()) return family::character;
    if (t.is_binary()) return family::binary;
    if (t.name == "uniqueidentifier") return family::guid;
    return family::other;
}

int sign_of(int c) { return (c > 0) - (c < 0); }

// An exact number as sign, integer digits and fraction digits, without the
// zeros that do not count: compared digit by digit, whatever its scale.
struct exact_digits {
    bool negative = false;
    std::string whole;
    std::string fraction;
};

exact_digits digits_of(const mssx_value& v)
{
    std::string text;
    if (auto i = std::get_if<int64_t>(&v))
        text = std::to_string(*i);
    else if (auto d = std::get_if<double>(&v)) {
        std::string buf(k_fixed_double_chars, '\0');
        auto r = std::to_chars(buf.data(), buf.data() + buf.size(), *d, std::chars_format::fixed);
        text.assign(buf.data(), r.ptr);
    } else if (auto s = std::get_if<std::string>(&v))
        text = *s;
    exact_digits out;
    size_t i = text.find_first_not_of(' ');
    if (i != std::string::npos && (text[i] == '-' || text[i] == '+')) out.negative = text[i++] == '-';
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.')
            point = true;
        else if (c >= '0' && c <= '9')
            (point ? out.fraction : out.whole) += c;
    }
    out.whole.erase(0, std::min(out.whole.find_first_not_of('0'), out.whole.size()));
    out.fraction.erase(out.fraction.find_last_not_of('0') + 1);
    if (out.whole.empty() && out.fraction.empty()) out.negative = false; // -0 is 0
    return out;
}

int compare_magnitude(const exact_digits& a, const exact_digits& b)
{
    if (a.whole.size() != b.whole.size()) return a.whole.size() < b.whole.size() ? -1 : 1;
    if (int c = a.whole.compare(b.whole)) return sign_of(c);
    return sign_of(a.fraction.compare(b.fraction));
}

int compare_exact(const mssx_value& x, const mssx_value& y)
{
    exact_digits a = digits_of(x), b = digits_of(y);
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    int c = compare_magnitude(a, b);
    return a.negative ? -c : c;
}

double as_double(const mssx_value& v)
{
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    return 0;
}

// Days of a proleptic Gregorian date from a fixed day (only differences count).
int64_t day_number(int64_t y, int64_t m, int64_t d)
{
    // counted from March, so that the leap day ends a year: 400 years repeat the calendar
    constexpr int64_t k_years_per_era = 400, k_days_per_era = 146097, k_days_per_year = 365;
    constexpr int64_t k_days_per_five_months = 153, k_months_before_march = 2;
    y -= m <= k_months_before_march;
    const int64_t era = y / k_years_per_era, yoe = y - era * k_years_per_era;
    const int64_t month_from_march = m > k_months_before_march ? m - 3 : m + 9;
    const int64_t doy = (k_days_per_five_months * month_from_march + 2) / 5 + d - 1;
    return era * k_days_per_era + yoe * k_days_per_year + yoe / 4 - yoe / 100 + doy;
}

int64_t number_at(const std::string& s, size_t from, size_t n)
{
    int64_t v = 0;
    if (from + n <= s.size()) std::from_chars(s.data() + from, s.data() + from + n, v);
    return v;
}

// A date or time value as the datetime2 it converts to, in ten-millionths of
// a second from 0001-01-01; the time zone's offset taken away when `utc`.
__int128 instant_of(const std::string& s, bool utc)
{
    constexpr int64_t k_ticks_per_second = 10000000;
    constexpr int k_fraction_digits = 7;
    constexpr int64_t k_seconds_per_hour = 3600, k_seconds_per_minute = 60, k_seconds_per_day = 86400;
    constexpr int64_t k_time_alone_year = 1900; // a time alone converts to a datetime2 of 1900-01-01
    size_t at = 0;
    int64_t day = day_number(k_time_alone_year, 1, 1);
    if (s.size() >= 10 && s[4] == '-') {
        day = day_number(number_at(s, 0, 4), number_at(s, 5, 2), number_at(s, 8, 2));
        at = s.size() > 10 ? 11 : s.size();
    }
    int64_t seconds = 0, ticks = 0;
    if (at + 8 <= s.size() && s[at + 2] == ':') {
        seconds = number_at(s, at, 2) * k_seconds_per_hour + number_at(s, at + 3, 2) * k_seconds_per_minute +
                  number_at(s, at + 6, 2);
        at += 8;
        if (at < s.size() && s[at] == '.') {
            int n = 0;
            for (++at; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at, ++n)
                if (n < k_fraction_digits) ticks = ticks * 10 + (s[at] - '0');
            for (; n < k_fraction_digits; ++n) ticks *= 10;
        }
    }
    size_t zone = s.find_first_of("+-", at);
    if (utc && zone != std::string::npos && zone + 6 <= s.size()) {
        int64_t offset =
            number_at(s, zone + 1, 2) * k_seconds_per_hour + number_at(s, zone + 4, 2) * k_seconds_per_minute;
        seconds -= s[zone] == '-' ? -offset : offset;
    }
    return (static_cast<__int128>(day) * k_seconds_per_day + seconds) * k_ticks_per_second + ticks;
}

int compare_date_time(const mssx_variant& a, const mssx_variant& b)
{
    // datetimeoffset is compared in UTC, unless it converts to datetime2 (local time)
    bool utc = a.base.name != "datetime2" && b.base.name != "datetime2";
    __int128 x = instant_of(std::get<std::string>(a.value), utc && a.base.name == "datetimeoffset");
    __int128 y = instant_of(std::get<std::string>(b.value), utc && b.base.name == "datetimeoffset");
    return x < y ? -1 : x > y ? 1 : 0;
}

int compare_bytes(const std::string& a, const std::string& b)
{
    int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c) return sign_of(c);
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// uniqueidentifier order: its last six bytes count most, then the groups
// before them from right to left, each of the first three read as stored
// (least significant byte first).
int compare_guid(const std::string& a, const std::string& b)
{
    constexpr size_t k_guid_text_length = 36;
    // where each byte's two hex digits stand in the text, in the order they count
    static const size_t order[] = {24, 26, 28, 30, 32, 34, 19, 21, 16, 14, 11, 9, 6, 4, 2, 0};
    if (a.size() < k_guid_text_length || b.size() < k_guid_text_length) return compare_bytes(a, b);
    for (size_t at : order) {
        const int c = mssx_padded_compare(a.substr(at, 2), b.substr(at, 2), true);
        if (c) return c;
    }
    return 0;
}

const std::string& text_of(const mssx_value& v)
{
    static const std::string none;
    const std::string* s = std::get_if<std::string>(&v);
    return s ? *s : none;
}

} // namespace

int mssx_variant_compare(const mssx_value& x, const mssx_value& y)
{
    auto a = mssx_variant_read(x), b = mssx_variant_read(y);
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    const family fa = family_of(a->base), fb = family_of(b->base);
    if (fa != fb) return fa < fb ? -1 : 1;
    switch (fa) {
    case family::date_time:
        return compare_date_time(*a, *b);
    case family::approximate: {
        const double p = as_double(a->value), q = as_double(b->value);
        return p < q ? -1 : p > q ? 1 : 0;
    }
    case family::exact:
        return compare_exact(a->value, b->value);
    case family::character:
        return mssx_padded_compare(text_of(a->value), text_of(b->value), true);
    case family::binary: {
        const auto* p = std::get_if<mssx_blob>(&a->value);
        const auto* q = std::get_if<mssx_blob>(&b->value);
        return compare_bytes(p ? p->bytes : std::string(), q ? q->bytes : std::string());
    }
    case family::guid:
        return compare_guid(text_of(a->value), text_of(b->value));
    case family::other:
        break;
    }
    return compare_bytes(mssx_variant_text(x), mssx_variant_text(y));
}

int mssx_variant_collate(void*, int na, const void* pa, int nb, const void* pb)
{
    const std::string a(static_cast<const char*>(pa), static_cast<size_t>(na));
    const std::string b(static_cast<const char*>(pb), static_cast<size_t>(nb));
    try {
        return mssx_variant_compare(a, b);
    } catch (const mssx_error&) {
        // a damaged value must not throw through SQLite: it sorts by its bytes
        return compare_bytes(a, b);
    }
}

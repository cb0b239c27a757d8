// Dates and times read from their text in any of the forms SQL Server takes,
// and written in the stored form of each date and time type.
#include "platform/mssx/mssx_datetime_parse.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "platform/embedded/embedded_civil_date.h"
#include "platform/mssx/mssx_value_text.h"

namespace {

using embedded::civil_from_days;
using embedded::days_from_civil;
using mssx_value_fmt::all_digits;
using mssx_value_fmt::lower;
using mssx_value_fmt::trim;

// Days from 1970-01-01 for a civil date (proleptic Gregorian).
bool valid_date(int y, int m, int d)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int max = dim[m - 1];
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
    return d <= max;
}

struct dt_parts {
    int y = 1900, m = 1, d = 1, hh = 0, mi = 0, ss = 0;
    int64_t ns = 0; // fraction of the second in nanoseconds
    bool has_date = false, has_time = false, has_tz = false;
    int tz_minutes = 0;
};

bool parse_time_part(const std::string& s, dt_parts& p)
{
    // hh:mm[:ss[.fffffff]] [AM|PM]
    std::string t = trim(s);
    bool pm = false, am = false;
    std::string up = lower(t);
    if (up.size() >= 2 && (up.ends_with("am") || up.ends_with("pm"))) {
        pm = up.ends_with("pm");
        am = !pm;
        t = trim(t.substr(0, t.size() - 2));
    }
    int fields[3] = {0, 0, 0};
    size_t pos = 0;
    int nf = 0;
    while (nf < 3) {
        size_t b = pos;
        while (pos < t.size() && std::isdigit(static_cast<unsigned char>(t[pos]))) ++pos;
        if (pos == b || pos - b > 2) return false;
        fields[nf++] = std::atoi(t.substr(b, pos - b).c_str());
        if (pos < t.size() && t[pos] == ':') {
            ++pos;
            continue;
        }
        break;
    }
    if (nf < 2) return false;
    int64_t ns = 0;
    if (pos < t.size() && (t[pos] == '.' || t[pos] == ':')) {
        ++pos;
        size_t b = pos;
        while (pos < t.size() && std::isdigit(static_cast<unsigned char>(t[pos]))) ++pos;
        std::string frac = t.substr(b, pos - b);
        if (frac.empty() || frac.size() > 9) return false;
        frac.resize(9, '0');
        ns = std::atoll(frac.c_str());
    }
    if (pos != t.size()) return false;
    int h = fields[0];
    if (am || pm) {
        if (h < 1 || h > 12) return false;
        if (pm && h < 12) h += 12;
        if (am && h == 12) h = 0;
    }
    if (h > 23 || fields[1] > 59 || fields[2] > 59) return false;
    p.hh = h;
    p.mi = fields[1];
    p.ss = fields[2];
    p.ns = ns;
    p.has_time = true;
    return true;
}

bool parse_date_part(const std::string& s, const std::string& dateformat, dt_parts& p)
{
    if (all_digits(s)) {
        if (s.size() != 8) return false;
        p.y = std::atoi(s.substr(0, 4).c_str());
        p.m = std::atoi(s.substr(4, 2).c_str());
        p.d = std::atoi(s.substr(6, 2).c_str());
    } else {
        char sep = 0;
        for (char c : s)
            if (c == '-' || c == '/' || c == '.') {
                sep = c;
                break;
            }
        if (!sep) return false;
        std::vector<std::string> f;
        size_t b = 0;
        for (size_t i = 0; i <= s.size(); ++i)
            if (i == s.size() || s[i] == sep) {
                f.push_back(s.substr(b, i - b));
                b = i + 1;
            }
        if (f.size() != 3) return false;
        for (auto& x : f)
            if (!all_digits(x)) return false;
        int a = std::atoi(f[0].c_str()), bb = std::atoi(f[1].c_str()), c = std::atoi(f[2].c_str());
        if (f[0].size() == 4) { // year first: ymd
            p.y = a;
            p.m = bb;
            p.d = c;
        } else {
            std::string fmt = dateformat.empty() ? "mdy" : dateformat;
            int year = c;
            if (f[2].size() <= 2) year += year < 50 ? 2000 : 1900;
            if (fmt == "dmy") {
                p.d = a;
                p.m = bb;
                p.y = year;
            } else {
                p.m = a;
                p.d = bb;
                p.y = year;
            }
        }
    }
    if (!valid_date(p.y, p.m, p.d)) return false;
    p.has_date = true;
    return true;
}

bool parse_dt(const std::string& in, const std::string& dateformat, dt_parts& p)
{
    std::string s = trim(in);
    if (s.empty()) {
        p.has_date = true;
        return true;
    } // '' is 1900-01-01 00:00:00
    // Offset at the end: +hh:mm / -hh:mm / Z
    if (s.size() > 6) {
        std::string tail = s.substr(s.size() - 6);
        if ((tail[0] == '+' || tail[0] == '-') && std::isdigit(static_cast<unsigned char>(tail[1])) && tail[3] == ':') {
            int h = std::atoi(tail.substr(1, 2).c_str()), mnt = std::atoi(tail.substr(4, 2).c_str());
            if (h > 14 || mnt > 59) return false;
            p.tz_minutes = (tail[0] == '-' ? -1 : 1) * (h * 60 + mnt);
            p.has_tz = true;
            s = trim(s.substr(0, s.size() - 6));
        }
    }
    if (!s.empty() && (s.back() == 'Z' || s.back() == 'z') && s.find('T') != std::string::npos) {
        p.has_tz = true;
        s.pop_back();
    }
    size_t split = s.find_first_of(" T");
    std::string a = split == std::string::npos ? s : s.substr(0, split);
    std::string b = split == std::string::npos ? std::string() : trim(s.substr(split + 1));
    if (a.find(':') != std::string::npos && b.empty()) return parse_time_part(a, p);
    if (!parse_date_part(a, dateformat, p)) return false;
    if (!b.empty() && !parse_time_part(b, p)) return false;
    return true;
}

std::string two(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string format_date(int y, int m, int d)
{
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
    return b;
}

void add_seconds(dt_parts& p, int n)
{
    int64_t days = days_from_civil(p.y, p.m, p.d);
    int64_t secs = p.hh * 3600 + p.mi * 60 + p.ss + n;
    days += secs / 86400;
    secs %= 86400;
    civil_from_days(days, p.y, p.m, p.d);
    p.hh = static_cast<int>(secs / 3600);
    p.mi = static_cast<int>(secs / 60 % 60);
    p.ss = static_cast<int>(secs % 60);
}

// Rounds the fraction to `digits` decimal digits and carries into the date.
void round_fraction(dt_parts& p, int digits, int64_t& frac_units)
{
    int64_t unit = 1;
    for (int i = digits; i < 9; ++i) unit *= 10;
    int64_t q = (p.ns + unit / 2) / unit;
    int64_t limit = 1;
    for (int i = 0; i < digits; ++i) limit *= 10;
    if (q >= limit) {
        q -= limit;
        add_seconds(p, 1);
    }
    frac_units = q;
}

std::string fraction_text(int64_t units, int digits)
{
    if (digits == 0) return {};
    std::string s = std::to_string(units);
    if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
    return "." + s;
}

std::string time_text(const dt_parts& p) { return two(p.hh) + ":" + two(p.mi) + ":" + two(p.ss); }

} // namespace

bool mssx_datetime_readable(const std::string& s, const std::string& dateformat)
{
    dt_parts p;
    return parse_dt(s, dateformat, p);
}

bool mssx_parse_datetime(const std::string& s, const mssx_type& t, const std::string& dateformat, std::string& out)
{
    dt_parts p;
    if (!parse_dt(s, dateformat, p)) return false;
    if (t.name == "time") {
        if (p.has_date && !p.has_time && !trim(s).empty()) return false;
        int64_t u = 0;
        round_fraction(p, t.scale, u);
        out = time_text(p) + fraction_text(u, t.scale);
        return true;
    }
    if (t.name == "date") {
        out = format_date(p.y, p.m, p.d);
        return true;
    }
    if (t.name == "datetime") {
        if (p.y < 1753) return false;
        // 1/300 s ticks, shown as milliseconds ending in 0, 3 or 7
        int64_t ticks = (p.ns * 300 + 500000000) / 1000000000;
        if (ticks >= 300) {
            add_seconds(p, 1);
            ticks = 0;
        }
        char ms[8];
        std::snprintf(ms, sizeof ms, ".%03d", static_cast<int>((ticks * 10 + 1) / 3));
        out = format_date(p.y, p.m, p.d) + " " + time_text(p) + ms;
        return true;
    }
    if (t.name == "smalldatetime") {
        if (p.y < 1900 || p.y > 2079) return false;
        bool up = p.ss * 1000000000LL + p.ns >= 29999000000LL;
        p.ss = 0;
        p.ns = 0;
        if (up) add_seconds(p, 60);
        out = format_date(p.y, p.m, p.d) + " " + time_text(p);
        return true;
    }
    int64_t u = 0;
    round_fraction(p, t.scale, u);
    out = format_date(p.y, p.m, p.d) + " " + time_text(p) + fraction_text(u, t.scale);
    if (t.name == "datetimeoffset") {
        int tz = p.tz_minutes;
        out += std::string(" ") + (tz < 0 ? "-" : "+") + two(std::abs(tz) / 60) + ":" + two(std::abs(tz) % 60);
    }
    return true;
}

#include "platform/eora/eora_datetime.h"

#include "platform/embedded/embedded_clock.h"
#include "platform/eora/eora_error.h"
#include "platform/eora/eora_lexer.h"

#include <cctype>
#include <optional>

namespace eora {

namespace {

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int days_in(int y, int m)
{
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : d[m - 1];
}

const char* month_names[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                             "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

bool punct(char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '\0'; }

} // namespace

std::string datetime::text(int frac_digits) const
{
    std::string out;
    out.reserve(30);
    auto put = [&](int64_t v, int width) {
        if (v < 0) {
            out += '-';
            v = -v;
        }
        char buf[24];
        int n = 0;
        do {
            buf[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        for (int i = n; i < width; ++i) out += '0';
        while (n) out += buf[--n];
    };
    put(year, 4);
    out += '-';
    put(month, 2);
    out += '-';
    put(day, 2);
    out += ' ';
    put(hour, 2);
    out += ':';
    put(minute, 2);
    out += ':';
    put(second, 2);
    if (frac_digits > 0) {
        std::string f;
        int64_t v = nanos;
        for (int i = 0; i < 9; ++i) {
            f.insert(f.begin(), static_cast<char>('0' + v % 10));
            v /= 10;
        }
        out += '.';
        out += f.substr(0, static_cast<size_t>(frac_digits > 9 ? 9 : frac_digits));
    }
    if (has_zone) {
        const int z = zone_minutes < 0 ? -zone_minutes : zone_minutes;
        out += zone_minutes < 0 ? " -" : " +";
        put(z / 60, 2);
        out += ':';
        put(z % 60, 2);
    }
    return out;
}

void datetime::round_fraction(int frac_digits)
{
    if (frac_digits >= 9) return;
    int64_t unit = 1;
    for (int i = frac_digits; i < 9; ++i) unit *= 10;
    int64_t r = (nanos + unit / 2) / unit * unit;
    if (r < 1000000000) {
        nanos = r;
        return;
    }
    nanos = 0;
    // Carry one second through the calendar.
    if (++second < 60) return;
    second = 0;
    if (++minute < 60) return;
    minute = 0;
    if (++hour < 24) return;
    hour = 0;
    if (++day <= days_in(year, month)) return;
    day = 1;
    if (++month <= 12) return;
    month = 1;
    ++year;
}

date_picture::date_picture(std::string_view fmt_in)
{
    const std::string fmt = upper(fmt_in);
    size_t f = 0;
    auto starts = [&](const char* k) {
        return fmt[f] == k[0] && fmt.compare(f, std::char_traits<char>::length(k), k) == 0;
    };
    auto add = [&](elem k, size_t width, int digits = 0) {
        parts.push_back({k, digits, {}});
        f += width;
    };
    while (f < fmt.size()) {
        if (starts("SYYYY"))
            add(elem::year, 5);
        else if (starts("YYYY") || starts("RRRR"))
            add(elem::year, 4);
        else if (starts("RR"))
            add(elem::round_year, 2);
        else if (starts("YY"))
            add(elem::short_year, 2);
        else if (starts("MONTH"))
            add(elem::month_name, 5);
        else if (starts("MON"))
            add(elem::month_name, 3);
        else if (starts("MM"))
            add(elem::month, 2);
        else if (starts("MI"))
            add(elem::minute, 2);
        else if (starts("DD"))
            add(elem::day, 2);
        else if (starts("HH24"))
            add(elem::hour24, 4);
        else if (starts("HH12"))
            add(elem::hour12, 4);
        else if (starts("HH"))
            add(elem::hour12, 2);
        else if (starts("SS"))
            add(elem::second, 2);
        else if (starts("FF")) {
            int maxd = 9;
            if (f + 2 < fmt.size() && fmt[f + 2] >= '1' && fmt[f + 2] <= '9') {
                maxd = fmt[f + 2] - '0';
                ++f;
            }
            add(elem::fraction, 2, maxd);
        } else if (starts("TZH"))
            add(elem::zone_hour, 3);
        else if (starts("TZM"))
            add(elem::zone_minute, 3);
        else if (starts("A.M.") || starts("P.M."))
            add(elem::meridian, 4);
        else if (starts("AM") || starts("PM"))
            add(elem::meridian, 2);
        else if (fmt[f] == 'X')
            add(elem::radix, 1);
        else if (fmt[f] == '"') {
            size_t e = fmt.find('"', f + 1);
            if (e == std::string::npos) break;
            parts.push_back({elem::quoted, 0, std::string(fmt_in.substr(f + 1, e - f - 1))});
            f = e + 1;
        } else if (punct(fmt[f]) || fmt[f] == ' ')
            add(elem::punct, 1);
        else
            break;
    }
    // What the picture could not read fails a value that reaches it, and only such a value.
    if (f < fmt.size()) parts.push_back({elem::bad, 0, {}});
}

datetime parse_datetime(std::string_view s, std::string_view fmt) { return parse_datetime(s, date_picture(fmt)); }

namespace {

// One value read by a picture, step by step.
class datetime_reader {
public:
    explicit datetime_reader(std::string_view s) : s_(s) { d_.day = 1; }

    datetime read(const date_picture& pic)
    {
        for (const auto& part : pic.parts) {
            if (i_ >= s_.size()) break; // the rest of the picture takes its defaults
            read_step(part);
        }
        if (i_ < s_.size()) {
            skip_spaces();
            if (i_ < s_.size()) raise(1830);
        }
        return finish();
    }

private:
    using elem = date_picture::elem;

    // The year and month a picture lacks are today's: the clock is read only then.
    const embedded::clock_reading& today()
    {
        if (!now_) now_ = embedded::local_now();
        return *now_;
    }

    void skip_spaces()
    {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    }

    // Up to max_digits digits (a sign before a year's four); ORA-01858 when there are none.
    int64_t read_number(int max_digits, int* digits = nullptr)
    {
        skip_spaces();
        bool neg = false;
        if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+') && max_digits == 4) neg = s_[i_++] == '-';
        size_t b = i_;
        int64_t v = 0;
        while (i_ < s_.size() && i_ - b < static_cast<size_t>(max_digits) &&
               std::isdigit(static_cast<unsigned char>(s_[i_])))
            v = v * 10 + (s_[i_++] - '0');
        if (i_ == b) raise(1858);
        if (digits) *digits = static_cast<int>(i_ - b);
        return neg ? -v : v;
    }

    // A number of up to max_digits digits between low and high; ORA-`error` outside them.
    int read_field(int max_digits, int64_t low, int64_t high, int error)
    {
        int64_t v = read_number(max_digits);
        if (v < low || v > high) raise(error);
        return static_cast<int>(v);
    }

    // RR and YY: two digits take the century of the year known (RR the nearer one), more are the year.
    void read_short_year(elem kind)
    {
        int nd = 0;
        int64_t v = read_number(4, &nd);
        if (nd <= 2) {
            int cur = has_year_ ? d_.year : today().year;
            if (kind == elem::round_year) {
                int c = cur / 100 * 100;
                v += c;
                if (cur % 100 < 50 && v % 100 >= 50)
                    v -= 100;
                else if (cur % 100 >= 50 && v % 100 < 50)
                    v += 100;
            } else {
                v += cur / 100 * 100;
            }
        }
        d_.year = static_cast<int>(v);
        has_year_ = true;
    }

    void read_month_name()
    {
        skip_spaces();
        size_t b = i_;
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_]))) ++i_;
        // Digits where a month name belongs: the text is not in this picture at all.
        if (i_ == b) raise(1861);
        std::string w = upper(s_.substr(b, i_ - b));
        int m = 0;
        for (int k = 0; k < 12 && w.size() >= 3; ++k) {
            std::string_view full = month_names[k];
            if (w == full || w == full.substr(0, 3)) m = k + 1;
        }
        if (!m) raise(1843);
        d_.month = m;
        has_month_ = true;
    }

    void read_fraction(int max_digits)
    {
        int nd = 0;
        int64_t v = read_number(max_digits, &nd);
        for (int k = nd; k < 9; ++k) v *= 10;
        d_.nanos = v;
    }

    void read_zone_hour()
    {
        skip_spaces();
        if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) zone_sign_ = s_[i_++] == '-' ? -1 : 1;
        zone_hours_ = read_field(2, 0, 15, 1874);
        zone_ = true;
    }

    void read_meridian()
    {
        skip_spaces();
        std::string w = upper(s_.substr(i_, 2));
        if (w != "AM" && w != "PM") raise(1861);
        pm_ = w == "PM";
        has_ampm_ = true;
        i_ += 2;
        if (i_ < s_.size() && s_[i_] == '.') i_ += 2;
    }

    // The text a picture's step matches; ORA-01861 when it is not there.
    void read_literal(const date_picture::step& part)
    {
        if (part.kind == elem::radix) {
            // The radix character before the fraction.
            if (i_ >= s_.size() || s_[i_] != '.') raise(1861);
            ++i_;
        } else if (part.kind == elem::quoted) {
            if (s_.substr(i_, part.text.size()) != part.text) raise(1861);
            i_ += part.text.size();
        } else if (i_ < s_.size() && (punct(s_[i_]) || s_[i_] == ' ')) {
            // Punctuation matches any punctuation loosely, or none at all.
            ++i_;
        }
    }

    void read_year()
    {
        int64_t v = read_number(4);
        if (v == 0 || v < -4713 || v > 9999) raise(1841);
        d_.year = static_cast<int>(v);
        has_year_ = true;
    }

    void read_step(const date_picture::step& part)
    {
        switch (part.kind) {
        case elem::year:
            return read_year();
        case elem::round_year:
        case elem::short_year:
            return read_short_year(part.kind);
        case elem::month_name:
            return read_month_name();
        case elem::month:
            d_.month = read_field(2, 1, 12, 1843);
            has_month_ = true;
            return;
        case elem::minute:
            d_.minute = read_field(2, 0, 59, 1851);
            return;
        case elem::day:
            d_.day = read_field(2, 1, 31, 1847);
            return;
        case elem::hour24:
            d_.hour = read_field(2, 0, 23, 1850);
            return;
        case elem::hour12:
            hour12_ = read_field(2, 1, 12, 1850);
            return;
        case elem::second:
            d_.second = read_field(2, 0, 59, 1852);
            return;
        case elem::fraction:
            return read_fraction(part.digits);
        case elem::zone_hour:
            return read_zone_hour();
        case elem::zone_minute:
            zone_mins_ = read_field(2, 0, 59, 1875);
            zone_ = true;
            return;
        case elem::meridian:
            return read_meridian();
        case elem::radix:
        case elem::quoted:
        case elem::punct:
            return read_literal(part);
        case elem::bad:
            raise(1821);
        }
    }

    // The value with what the text did not give, checked as a whole.
    datetime finish()
    {
        if (!has_year_) d_.year = today().year;
        if (!has_month_) d_.month = today().month;
        if (hour12_ >= 0) d_.hour = (hour12_ % 12) + (has_ampm_ && pm_ ? 12 : 0);
        if (zone_) {
            d_.has_zone = true;
            d_.zone_minutes = zone_sign_ * (zone_hours_ * 60 + zone_mins_);
        }
        if (d_.day > days_in(d_.year, d_.month)) raise(1847);
        return d_;
    }

    std::string_view s_;
    size_t i_ = 0;
    datetime d_;
    std::optional<embedded::clock_reading> now_;
    bool has_year_ = false, has_month_ = false;
    bool pm_ = false, has_ampm_ = false;
    int hour12_ = -1;
    bool zone_ = false;
    int zone_sign_ = 1, zone_hours_ = 0, zone_mins_ = 0;
};

} // namespace

datetime parse_datetime(std::string_view s, const date_picture& pic) { return datetime_reader(s).read(pic); }

std::optional<datetime> parse_stored_datetime(std::string_view s)
{
    datetime d;
    size_t i = 0;
    auto num = [&](int& out, char sep) {
        bool neg = i < s.size() && s[i] == '-';
        if (neg) ++i;
        size_t b = i;
        int v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - b < 9) v = v * 10 + (s[i++] - '0');
        if (i == b) return false;
        out = neg ? -v : v;
        if (sep) {
            if (i >= s.size() || s[i] != sep) return false;
            ++i;
        }
        return true;
    };
    if (!num(d.year, '-') || !num(d.month, '-') || !num(d.day, ' ') || !num(d.hour, ':') || !num(d.minute, ':') ||
        !num(d.second, 0))
        return std::nullopt;
    if (i < s.size() && s[i] == '.') {
        int64_t v = 0;
        int nd = 0;
        for (++i; i < s.size() && nd < 9 && s[i] >= '0' && s[i] <= '9'; ++i, ++nd) v = v * 10 + (s[i] - '0');
        for (; nd < 9; ++nd) v *= 10;
        d.nanos = v;
    }
    if (i + 6 <= s.size() && s[i] == ' ' && (s[i + 1] == '+' || s[i + 1] == '-')) {
        const bool neg = s[i + 1] == '-';
        i += 2;
        int hours = 0, minutes = 0;
        if (!num(hours, ':') || !num(minutes, 0)) return std::nullopt;
        d.has_zone = true;
        d.zone_minutes = (neg ? -1 : 1) * (hours * 60 + minutes);
    }
    return d;
}

} // namespace eora

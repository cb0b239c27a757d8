// The ODBC backend's result sets: the rows of a statement, each value read
// as its type asks and given in the embedded server's stored form.
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include "platform/embedded/embedded_utf8.h"
#include "platform/mssx/mssx_variant.h"
#include "platform/oledb/odbp_odbc_internal.h"

namespace odbp_odbc {

namespace {

constexpr size_t k_guid_text_length = 36; // 8-4-4-4-12 hex digits

std::string utf8_of(const SQLWCHAR* w, size_t n)
{
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = w[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        }
        embedded::append_utf8(out, c);
    }
    return out;
}

// Text a float's value may be written as (the driver writes one with 17 digits).
bool float_like(const std::string& text)
{
    if (text.find_first_of(".eE") == std::string::npos) return false;
    return text.find_first_not_of("0123456789+-.eE") == std::string::npos;
}

// Whether text has the form of a uniqueidentifier.
bool guid_like(const std::string& text)
{
    if (text.size() != k_guid_text_length) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// The layouts of time and datetimeoffset values as the SQL Server Native
// Client ODBC reference defines them. Read as SQL_C_BINARY, the form ODBC 3.5
// drivers give them in (FreeTDS refuses SQL Server's own C types for them).

struct ss_time2 {
    SQLUSMALLINT hour;
    SQLUSMALLINT minute;
    SQLUSMALLINT second;
    SQLUINTEGER fraction; // nanoseconds
};

struct ss_timestamp_offset {
    SQLSMALLINT year;
    SQLUSMALLINT month;
    SQLUSMALLINT day;
    SQLUSMALLINT hour;
    SQLUSMALLINT minute;
    SQLUSMALLINT second;
    SQLUINTEGER fraction; // nanoseconds
    SQLSMALLINT timezone_hour;
    SQLSMALLINT timezone_minute; // of the same sign as the hour
};

// "hh:mm:ss.fffffffff" of the parts; the stored form keeps the column's places.
std::string clock_text(unsigned hour, unsigned minute, unsigned second, unsigned long fraction)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%09lu", hour, minute, second, fraction);
    return buf;
}

// A number written with at least `width` digits, zeros in front.
std::string padded(long long value, size_t width)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::string date_text(int year, unsigned month, unsigned day)
{
    return padded(year, 4) + "-" + padded(month, 2) + "-" + padded(day, 2);
}

// " +hh:mm" of an offset whose hour and minute carry its sign.
std::string offset_text(int hours, int minutes)
{
    const bool negative = hours < 0 || minutes < 0;
    return std::string(negative ? " -" : " +") + padded(std::abs(hours), 2) + ":" + padded(std::abs(minutes), 2);
}

// The rows of the current result set of a statement, read as asked. Holds its
// connection until the last row was read, then hands it back.
class odbc_cursor final : public odbp_cursor {
public:
    odbc_cursor(std::shared_ptr<odbp_odbc_link> link, std::function<void(std::shared_ptr<odbp_odbc_link>)> done)
        : link_(std::move(link)), done_(std::move(done))
    {
        auto st = static_cast<SQLHSTMT>(link_->statement());
        SQLSMALLINT n = 0;
        SQLNumResultCols(st, &n);
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(n); ++i) {
            SQLCHAR name[512] = {};
            SQLSMALLINT name_len = 0, sql_type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(st, i, name, sizeof name, &name_len, &sql_type, &size, &digits, &nullable);
            mssx_result_column c;
            c.name = reinterpret_cast<char*>(name);
            c.type = type_of_column(st, i, sql_type, size, digits);
            c.nullable = nullable != SQL_NO_NULLS;
            how_.push_back(how_to_fetch(c.type));
            columns_.push_back(std::move(c));
        }
    }
    ~odbc_cursor() override { finish(); }
    const std::vector<mssx_result_column>& columns() const override { return columns_; }

    bool next(std::vector<mssx_value>& row) override
    {
        if (!link_) return false;
        auto st = static_cast<SQLHSTMT>(link_->statement());
        SQLRETURN rc = SQLFetch(st);
        if (rc == SQL_NO_DATA) {
            finish();
            return false;
        }
        if (!SQL_SUCCEEDED(rc)) {
            mssx_error e = diagnostics(SQL_HANDLE_STMT, st, false).front();
            finish();
            throw e;
        }
        row.clear();
        row.reserve(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i) row.push_back(value(st, static_cast<SQLUSMALLINT>(i + 1), i));
        return true;
    }

private:
    mssx_value value(SQLHSTMT st, SQLUSMALLINT col, size_t i)
    {
        SQLLEN ind = 0;
        switch (how_[i]) {
        case fetch_as::integer: {
            SQLBIGINT v = 0;
            check(st, SQLGetData(st, col, SQL_C_SBIGINT, &v, sizeof v, &ind));
            if (ind == SQL_NULL_DATA) return std::monostate{};
            return static_cast<int64_t>(v);
        }
        case fetch_as::real: {
            double v = 0;
            check(st, SQLGetData(st, col, SQL_C_DOUBLE, &v, sizeof v, &ind));
            if (ind == SQL_NULL_DATA) return std::monostate{};
            return v;
        }
        case fetch_as::bytes: {
            std::string bytes;
            if (!pieces(st, col, SQL_C_BINARY, bytes, 0)) return std::monostate{};
            return mssx_blob{std::move(bytes)};
        }
        case fetch_as::timestamp: {
            SQL_TIMESTAMP_STRUCT ts{};
            check(st, SQLGetData(st, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind));
            if (ind == SQL_NULL_DATA) return std::monostate{};
            std::string text = date_text(ts.year, ts.month, ts.day);
            if (columns_[i].type.name != "date")
                text += " " + clock_text(ts.hour, ts.minute, ts.second, static_cast<unsigned long>(ts.fraction));
            return stored_form(columns_[i].type, text);
        }
        case fetch_as::time_of_day: {
            ss_time2 t{};
            if (!structure(st, col, &t, sizeof t)) return std::monostate{};
            return stored_form(columns_[i].type,
                               clock_text(t.hour, t.minute, t.second, static_cast<unsigned long>(t.fraction)));
        }
        case fetch_as::offset_timestamp: {
            ss_timestamp_offset o{};
            if (!structure(st, col, &o, sizeof o)) return std::monostate{};
            return stored_form(columns_[i].type,
                               date_text(o.year, o.month, o.day) + " " +
                                   clock_text(o.hour, o.minute, o.second, static_cast<unsigned long>(o.fraction)) +
                                   offset_text(o.timezone_hour, o.timezone_minute));
        }
        case fetch_as::variant:
            return variant_value(st, col);
        case fetch_as::text:
            break;
        }
        std::string raw;
        if (!pieces(st, col, SQL_C_WCHAR, raw, sizeof(SQLWCHAR))) return std::monostate{};
        std::string text = utf8_of(reinterpret_cast<const SQLWCHAR*>(raw.data()), raw.size() / sizeof(SQLWCHAR));
        // the stored form of the embedded server, so both backends read alike
        const mssx_type& t = columns_[i].type;
        if (t.is_string()) return text;
        try {
            return mssx_convert(t, text, "ymd");
        } catch (const mssx_error&) {
            return text;
        }
    }

    // A sql_variant value. The driver gives its base value's text but not its
    // base type; a float or real is told by its bytes, which the driver gives
    // after the text, and keeps its value as the fewest digits that read back.
    mssx_value variant_value(SQLHSTMT st, SQLUSMALLINT col)
    {
        std::string raw;
        if (!pieces(st, col, SQL_C_WCHAR, raw, sizeof(SQLWCHAR))) return std::monostate{};
        std::string text = utf8_of(reinterpret_cast<const SQLWCHAR*>(raw.data()), raw.size() / sizeof(SQLWCHAR));
        if (guid_like(text)) return mssx_variant_store(mssx_make_type("uniqueidentifier", {}), text, "ymd");
        if (!float_like(text)) return text;
        std::array<unsigned char, sizeof(double)> bytes{};
        SQLLEN ind = 0;
        SQLRETURN rc = SQLGetData(st, col, SQL_C_BINARY, bytes.data(), static_cast<SQLLEN>(bytes.size()), &ind);
        if (!SQL_SUCCEEDED(rc)) return text;
        const double d = std::strtod(text.c_str(), nullptr);
        const float f = std::strtof(text.c_str(), nullptr);
        if (ind == static_cast<SQLLEN>(sizeof d) && std::memcmp(bytes.data(), &d, sizeof d) == 0)
            return mssx_variant_store(mssx_make_type("float", {}), d, "ymd");
        if (ind == static_cast<SQLLEN>(sizeof f) && std::memcmp(bytes.data(), &f, sizeof f) == 0)
            return mssx_variant_store(mssx_make_type("real", {}), static_cast<double>(f), "ymd");
        return text;
    }

    // A value given as its structure's bytes; false for NULL. Bytes of
    // another length are no such structure: an error, not a value guessed at.
    static bool structure(SQLHSTMT st, SQLUSMALLINT col, void* out, size_t size)
    {
        SQLLEN ind = 0;
        check(st, SQLGetData(st, col, SQL_C_BINARY, out, static_cast<SQLLEN>(size), &ind));
        if (ind == SQL_NULL_DATA) return false;
        if (ind != static_cast<SQLLEN>(size))
            throw mssx_error(k_driver_failure, "The ODBC driver gave a date or time value in an unknown form.",
                             k_error_severity);
        return true;
    }

    // The embedded server's stored form of a date-time text made of its parts,
    // so that both backends read alike.
    static mssx_value stored_form(const mssx_type& t, const std::string& text)
    {
        try {
            return mssx_convert(t, text, "ymd");
        } catch (const mssx_error&) {
            return text;
        }
    }

    // Reads a value whole, in pieces (long values of any size); false for NULL.
    bool pieces(SQLHSTMT st, SQLUSMALLINT col, SQLSMALLINT c_type, std::string& out, size_t terminator)
    {
        std::vector<char>& buf = piece_; // made once per cursor, not once per value
        buf.resize(k_piece);
        while (true) {
            SQLLEN ind = 0;
            SQLRETURN rc = SQLGetData(st, col, c_type, buf.data(), static_cast<SQLLEN>(buf.size()), &ind);
            if (rc == SQL_NO_DATA) return true;
            check(st, rc);
            if (ind == SQL_NULL_DATA) return false;
            size_t room = buf.size() - terminator;
            if (rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room)) {
                out.append(buf.data(), room);
                continue;
            }
            out.append(buf.data(), static_cast<size_t>(ind));
            return true;
        }
    }

    static void check(SQLHSTMT st, SQLRETURN rc)
    {
        if (!SQL_SUCCEEDED(rc)) throw_diag(SQL_HANDLE_STMT, st, false);
    }

    void finish()
    {
        if (!link_) return;
        link_->close_statement();
        if (done_) done_(std::move(link_));
        link_.reset();
    }

    std::shared_ptr<odbp_odbc_link> link_;
    std::function<void(std::shared_ptr<odbp_odbc_link>)> done_;
    std::vector<mssx_result_column> columns_;
    std::vector<fetch_as> how_;
    static constexpr size_t k_piece = 65536; // bytes asked of the driver at a time
    std::vector<char> piece_;
};

} // namespace

std::unique_ptr<odbp_cursor> make_cursor(std::shared_ptr<odbp_odbc_link> link,
                                         std::function<void(std::shared_ptr<odbp_odbc_link>)> done)
{
    return std::make_unique<odbc_cursor>(std::move(link), std::move(done));
}

} // namespace odbp_odbc

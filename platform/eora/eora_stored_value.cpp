// Values between Oracle and SQLite: binding, coercion to a column's type, reading back.
#include "platform/eora/eora_session_impl.h"

#include "platform/eora/eora_text.h"

namespace eora {

namespace {

std::string hex_decode(const std::string& h)
{
    std::string s = h;
    if (s.size() % 2) s.insert(s.begin(), '0');
    std::string out;
    out.reserve(s.size() / 2);
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        raise(1465);
    };
    for (size_t i = 0; i < s.size(); i += 2) out += static_cast<char>(nib(s[i]) * 16 + nib(s[i + 1]));
    return out;
}

std::string hex_encode(const std::string& b)
{
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : b) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

} // namespace

void bind_text(sqlite3_stmt* st, int idx, const std::string& s)
{
    sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void bind_stored(sqlite3_stmt* st, int idx, const stored& v)
{
    switch (v.type) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(st, idx, v.i);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(st, idx, std::strtod(v.s.c_str(), nullptr));
        break;
    case SQLITE_TEXT:
        bind_text(st, idx, v.s);
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob(st, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_null(st, idx);
        break;
    }
}

void bind_value(sqlite3_stmt* st, int idx, const value& v)
{
    if (v.is_null() || (v.kind == value::vk::text && v.s.empty())) {
        sqlite3_bind_null(st, idx);
    } else if (v.kind == value::vk::bytes) {
        sqlite3_bind_blob(st, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
    } else if (v.kind == value::vk::number) {
        auto d = parse_decimal(v.s);
        if (d)
            bind_stored(st, idx, stored_number(*d));
        else
            bind_text(st, idx, v.s);
    } else {
        bind_text(st, idx, v.s);
    }
}

stored stored_number(const decimal& d)
{
    stored out;
    if (auto i = d.to_int64()) {
        out.type = SQLITE_INTEGER;
        out.i = *i;
    } else if (d.digits.size() <= 15 && d.int_digits() < 300 && d.int_digits() > -300) {
        // Up to 15 digits a double gives the decimal back exactly, and
        // numbers then sort and compare as numbers in SQLite.
        out.type = SQLITE_FLOAT;
        out.s = d.text();
    } else {
        out.type = SQLITE_TEXT;
        out.s = d.text();
    }
    return out;
}

stored coerce(const value& v, const column_meta& c, const table_meta& t, bool for_update, const std::string& charset,
              const literal_form* form)
{
    stored out;
    const col_type& ty = c.type;
    auto null_check = [&] {
        if (!c.nullable) raise(for_update ? 1407 : 1400, t.qualified(c.name));
        return out;
    };
    if (v.is_null()) return null_check();
    if (v.long_bind && ty.k != kind::long_ && ty.k != kind::long_raw && !ty.is_lob()) raise(1461);
    switch (ty.k) {
    case kind::varchar2:
    case kind::nvarchar2:
    case kind::char_:
    case kind::nchar:
    case kind::long_:
    case kind::clob:
    case kind::nclob:
    case kind::rowid:
    case kind::urowid:
    case kind::interval_ym:
    case kind::interval_ds:
    case kind::xmltype: {
        std::string s = v.kind == value::vk::bytes ? hex_encode(v.s) : v.s;
        if (s.empty() && !ty.is_lob()) return null_check();
        if (ty.k == kind::varchar2 || ty.k == kind::char_ || ty.k == kind::urowid) {
            const size_t bytes = charset_bytes(s, charset);
            if (bytes > static_cast<size_t>(ty.length))
                raise(12899, t.qualified(c.name), std::to_string(bytes), std::to_string(ty.length));
            if (ty.k == kind::char_) s.append(static_cast<size_t>(ty.length) - bytes, ' ');
        } else if (ty.k == kind::nvarchar2 || ty.k == kind::nchar) {
            size_t n = utf16_length(s);
            if (n > static_cast<size_t>(ty.length))
                raise(12899, t.qualified(c.name), std::to_string(n), std::to_string(ty.length));
            if (ty.k == kind::nchar) s.append(static_cast<size_t>(ty.length) - n, ' ');
        }
        out.type = SQLITE_TEXT;
        out.s = std::move(s);
        return out;
    }
    case kind::number:
    case kind::float_:
    case kind::binary_float:
    case kind::binary_double: {
        if (v.kind == value::vk::datetime) raise(932, "NUMBER", "DATE");
        if (v.kind == value::vk::bytes) raise(932, "NUMBER", "BINARY");
        std::optional<decimal> d = form && form->number ? form->number : parse_decimal(v.s);
        if (!d) raise(1722);
        if (ty.k == kind::binary_float)
            *d = decimal_from_double(static_cast<float>(d->to_double()));
        else if (ty.k == kind::binary_double)
            *d = decimal_from_double(d->to_double());
        else
            fit_number(*d, ty.has_precision || ty.k == kind::float_ ? ty.precision : 0, ty.scale, ty.k == kind::float_);
        return stored_number(*d);
    }
    case kind::date:
    case kind::timestamp:
    case kind::timestamp_tz:
    case kind::timestamp_ltz: {
        datetime d;
        if (v.kind == value::vk::datetime && form && form->when) {
            d = *form->when;
        } else if (v.kind == value::vk::datetime) {
            auto p = parse_stored_datetime(v.s);
            if (!p) raise(1861);
            d = *p;
        } else if (v.kind == value::vk::text) {
            if (v.s.empty()) return null_check();
            static const date_picture date_nls(nls_date_format), timestamp_nls(nls_timestamp_format),
                timestamp_tz_nls(nls_timestamp_tz_format);
            d = parse_datetime(v.s, ty.k == kind::date           ? date_nls
                                    : ty.k == kind::timestamp_tz ? timestamp_tz_nls
                                                                 : timestamp_nls);
        } else {
            raise(932, ty.k == kind::date ? "DATE" : "TIMESTAMP", v.kind == value::vk::number ? "NUMBER" : "BINARY");
        }
        out.type = SQLITE_TEXT;
        // Only TIMESTAMP WITH TIME ZONE keeps the offset; the others hold the local time alone.
        d.has_zone = ty.k == kind::timestamp_tz;
        if (ty.k == kind::date) {
            d.nanos = 0;
            out.s = d.text(0);
        } else {
            // Kept with all nine places, whatever the column's scale: equal
            // values of any two TIMESTAMPs are equal texts and order as
            // their texts do. A value read shows the places of its column.
            d.round_fraction(ty.scale);
            out.s = d.text(k_stored_fraction_digits);
        }
        return out;
    }
    case kind::raw:
    case kind::long_raw:
    case kind::blob:
    case kind::bfile: {
        std::string b;
        if (v.kind == value::vk::bytes)
            b = v.s;
        else if (v.kind == value::vk::text)
            b = hex_decode(v.s);
        else
            raise(932, "BINARY", v.kind == value::vk::number ? "NUMBER" : "DATE");
        if (b.empty() && !ty.is_lob()) return null_check();
        if (ty.k == kind::raw && b.size() > static_cast<size_t>(ty.length))
            raise(12899, t.qualified(c.name), std::to_string(b.size()), std::to_string(ty.length));
        out.type = SQLITE_BLOB;
        out.s = std::move(b);
        return out;
    }
    }
    return out;
}

value read_value(sqlite3_stmt* st, int col, const col_type& t)
{
    int ty = sqlite3_column_type(st, col);
    if (ty == SQLITE_NULL) return value::null();
    if (ty == SQLITE_BLOB) {
        const void* p = sqlite3_column_blob(st, col);
        int n = sqlite3_column_bytes(st, col);
        std::string b(static_cast<const char*>(p ? p : ""), static_cast<size_t>(n));
        if (t.is_text()) return value::text(std::move(b));
        return value::bytes(std::move(b));
    }
    if (t.is_numeric()) {
        if (ty == SQLITE_INTEGER) return value::number(std::to_string(sqlite3_column_int64(st, col)));
        if (ty == SQLITE_FLOAT) return value::number(decimal_from_double(sqlite3_column_double(st, col)).text());
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        auto d = parse_decimal(p ? p : "");
        return d ? value::number(d->text()) : value::text(p ? p : "");
    }
    if (ty == SQLITE_INTEGER || ty == SQLITE_FLOAT) {
        std::string txt = ty == SQLITE_INTEGER ? std::to_string(sqlite3_column_int64(st, col))
                                               : decimal_from_double(sqlite3_column_double(st, col)).text();
        return t.is_text() ? value::text(txt) : value::number(txt);
    }
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    std::string s(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
    if (t.k == kind::timestamp || t.k == kind::timestamp_tz || t.k == kind::timestamp_ltz) {
        if (auto d = parse_stored_datetime(s)) return value::date(d->text(t.scale));
    }
    if (t.is_datetime()) return value::date(std::move(s));
    if (t.is_binary()) return value::bytes(std::move(s));
    return value::text(std::move(s));
}

} // namespace eora

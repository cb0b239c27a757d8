#include "platform/mssx/tds/tds_param_reader.h"
#include <cstring>
#include "platform/mssx/tds/tds_constants.h"
#include "platform/mssx/tds/tds_datetime.h"
#include "platform/mssx/tds/tds_text.h"

namespace {

mssx_type make(const char* name, int64_t length = 0, int precision = 0, int scale = 0)
{
    mssx_type t;
    t.name = name;
    t.length = length;
    t.precision = precision;
    t.scale = scale;
    return t;
}

std::string decimal_text(unsigned __int128 mag, bool negative, int scale)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mag % 10)));
        mag /= 10;
    } while (mag != 0);
    if (scale > 0) {
        if (digits.size() <= static_cast<size_t>(scale))
            digits.insert(0, static_cast<size_t>(scale) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<size_t>(scale), ".");
    }
    bool zero = digits.find_first_not_of("0.") == std::string::npos;
    return (negative && !zero ? "-" : "") + digits;
}

std::string money_text(int64_t units)
{
    bool neg = units < 0;
    unsigned __int128 mag =
        neg ? static_cast<unsigned __int128>(-(units + 1)) + 1 : static_cast<unsigned __int128>(units);
    return decimal_text(mag, neg, 4);
}

std::string guid_text(std::string_view b)
{
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static constexpr char k_hex[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        const auto byte = static_cast<unsigned char>(b[static_cast<size_t>(order[i])]);
        s += k_hex[byte >> 4];
        s += k_hex[byte & 0x0F];
    }
    return s;
}

uint64_t read_le(tds_reader& r, size_t n)
{
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(r.u8()) << (8 * i);
    return v;
}

int64_t sign_extend(uint64_t v, size_t bytes)
{
    if (bytes >= 8) return static_cast<int64_t>(v);
    uint64_t sign = 1ull << (bytes * 8 - 1);
    return static_cast<int64_t>((v ^ sign) - sign);
}

bool read_plp(tds_reader& r, std::string& out)
{
    uint64_t total = r.u64();
    if (total == tds::k_plp_null) return false;
    for (;;) {
        uint32_t chunk = r.u32();
        if (chunk == 0) break;
        out.append(r.bytes(chunk));
    }
    return true;
}

// A fixed-size number of n bytes into the type's value.
mssx_value number_value(tds_reader& r, uint8_t kind, size_t n)
{
    switch (kind) {
    case tds::k_flt_n_type:
    case tds::k_flt4_type:
    case tds::k_flt8_type: {
        if (n == 4) {
            uint32_t bits = r.u32();
            float f;
            std::memcpy(&f, &bits, 4);
            return static_cast<double>(f);
        }
        if (n != 8) throw tds_protocol_error("float length");
        uint64_t bits = r.u64();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    case tds::k_money_n_type:
    case tds::k_money_type:
    case tds::k_money4_type: {
        if (n == 4) return money_text(static_cast<int32_t>(r.u32()));
        if (n != 8) throw tds_protocol_error("money length");
        uint64_t hi = r.u32(), lo = r.u32();
        return money_text(static_cast<int64_t>((hi << 32) | lo));
    }
    case tds::k_datetim_n_type:
    case tds::k_datetime_type:
    case tds::k_datetim4_type:
        if (n == 4) return tds_read_smalldatetime(r);
        if (n != 8) throw tds_protocol_error("datetime length");
        return tds_read_datetime(r);
    default:
        if (n != 1 && n != 2 && n != 4 && n != 8) throw tds_protocol_error("integer length");
        if (n == 1) return static_cast<int64_t>(r.u8()); // tinyint is unsigned
        return sign_extend(read_le(r, n), n);
    }
}

mssx_type number_type(uint8_t kind, size_t n)
{
    switch (kind) {
    case tds::k_bit_type:
    case tds::k_bit_n_type:
        return make("bit");
    case tds::k_flt_n_type:
    case tds::k_flt4_type:
    case tds::k_flt8_type:
        return n == 4 ? make("real", 0, 24) : make("float", 0, 53);
    case tds::k_money_n_type:
    case tds::k_money_type:
    case tds::k_money4_type:
        return n == 4 ? make("smallmoney", 0, 10, 4) : make("money", 0, 19, 4);
    case tds::k_datetim_n_type:
    case tds::k_datetime_type:
    case tds::k_datetim4_type:
        return n == 4 ? make("smalldatetime") : make("datetime", 0, 0, 3);
    default:
        return make(n == 1 ? "tinyint" : n == 2 ? "smallint" : n == 4 ? "int" : "bigint");
    }
}

constexpr int k_max_decimal_precision = 38;
constexpr size_t k_max_decimal_bytes = 17; // sign byte and 16 of magnitude
constexpr int k_max_time_scale = 7;
constexpr size_t k_collation_bytes = 5;
constexpr size_t k_guid_bytes = 16;
constexpr size_t k_date_bytes = 3;
constexpr uint32_t k_text_null = 0xFFFFFFFFu;
constexpr size_t k_offset_bytes = 2;

// Bytes the time of day takes at a scale (0 to 7).
size_t time_bytes(int scale)
{
    constexpr int k_three_byte_scale = 2, k_four_byte_scale = 4;
    return scale <= k_three_byte_scale ? 3 : scale <= k_four_byte_scale ? 4 : 5;
}

// Bytes of a fixed-length number type.
size_t fixed_length(uint8_t kind)
{
    if (kind == tds::k_int1_type || kind == tds::k_bit_type) return 1;
    if (kind == tds::k_int2_type) return 2;
    if (kind == tds::k_int4_type || kind == tds::k_flt4_type || kind == tds::k_money4_type ||
        kind == tds::k_datetim4_type)
        return 4;
    return 8;
}

// int, bit, float, money and datetime of fixed length.
void read_fixed_number(tds_reader& r, uint8_t kind, mssx_type& type, mssx_value& value)
{
    size_t n = fixed_length(kind);
    type = number_type(kind, n);
    value = number_value(r, kind, n);
    if (kind == tds::k_bit_type) value = int64_t(std::get<int64_t>(value) != 0);
}

// The nullable forms of the numbers: their largest length, then the value's.
void read_nullable_number(tds_reader& r, uint8_t kind, mssx_type& type, mssx_value& value)
{
    size_t max = r.u8();
    type = number_type(kind, max);
    size_t n = r.u8();
    if (n == 0) return;
    value = number_value(r, kind, n);
    if (kind == tds::k_bit_n_type) value = int64_t(std::get<int64_t>(value) != 0);
}

void read_guid(tds_reader& r, mssx_type& type, mssx_value& value)
{
    r.u8();
    type = make("uniqueidentifier");
    size_t n = r.u8();
    if (n == 0) return;
    if (n != k_guid_bytes) throw tds_protocol_error("uniqueidentifier length");
    value = guid_text(r.bytes(k_guid_bytes));
}

void read_decimal(tds_reader& r, uint8_t kind, mssx_type& type, mssx_value& value)
{
    r.u8();
    int precision = r.u8(), scale = r.u8();
    if (precision < 1 || precision > k_max_decimal_precision || scale > precision)
        throw tds_protocol_error("decimal precision");
    type =
        make(kind == tds::k_numeric_n_type || kind == tds::k_numeric_type ? "numeric" : "decimal", 0, precision, scale);
    size_t n = r.u8();
    if (n == 0) return;
    if (n > k_max_decimal_bytes) throw tds_protocol_error("decimal length");
    bool positive = r.u8() != 0;
    unsigned __int128 mag = 0;
    for (size_t i = 0; i + 1 < n; ++i) mag |= static_cast<unsigned __int128>(r.u8()) << (8 * i);
    value = decimal_text(mag, !positive, scale);
}

void read_date(tds_reader& r, mssx_type& type, mssx_value& value)
{
    type = make("date");
    size_t n = r.u8();
    if (n == 0) return;
    if (n != k_date_bytes) throw tds_protocol_error("date length");
    value = tds_read_date(r);
}

// time, datetime2 and datetimeoffset: a scale, then the value's length.
void read_scaled_time(tds_reader& r, uint8_t kind, mssx_type& type, mssx_value& value)
{
    int scale = r.u8();
    if (scale > k_max_time_scale) throw tds_protocol_error("time scale");
    type = make(kind == tds::k_time_n_type        ? "time"
                : kind == tds::k_datetime2_n_type ? "datetime2"
                                                  : "datetimeoffset",
                0, 0, scale);
    size_t n = r.u8();
    if (n == 0) return;
    // The time part is no longer than its scale takes: more bytes would overflow the units.
    const size_t date_part = kind == tds::k_time_n_type        ? 0
                             : kind == tds::k_datetime2_n_type ? k_date_bytes
                                                               : k_date_bytes + k_offset_bytes;
    if (n > date_part + time_bytes(scale)) throw tds_protocol_error("time length");
    if (kind == tds::k_time_n_type)
        value = tds_read_time(r, scale, n);
    else if (kind == tds::k_datetime2_n_type)
        value = tds_read_datetime2(r, scale, n);
    else
        value = tds_read_datetimeoffset(r, scale, n);
}

// The old char, varchar, binary and varbinary of byte lengths.
void read_short_bytes(tds_reader& r, uint8_t kind, mssx_type& type, mssx_value& value)
{
    size_t max = r.u8();
    bool bin = kind == tds::k_binary_type || kind == tds::k_varbinary_type;
    type = make(bin ? "varbinary" : "varchar", max ? static_cast<int64_t>(max) : 1);
    size_t n = r.u8();
    std::string_view data = r.bytes(n);
    if (bin)
        value = mssx_blob{std::string(data)};
    else
        value = tds_utf8_from_cp1252(data);
}

// The type of the big char, nchar and binary kinds of length `max` (0xFFFF for (max)).
mssx_type big_bytes_type(uint8_t kind, uint16_t max)
{
    bool wide = kind == tds::k_n_varchar_type || kind == tds::k_n_char_type;
    bool bin = kind == tds::k_big_var_bin_type || kind == tds::k_big_binary_type;
    int64_t length = max == tds::k_max_length_plp ? -1 : wide ? max / 2 : max;
    if (length == 0) length = 1;
    bool fixed = kind == tds::k_big_char_type || kind == tds::k_n_char_type || kind == tds::k_big_binary_type;
    return make(bin    ? (fixed ? "binary" : "varbinary")
                : wide ? (fixed ? "nchar" : "nvarchar")
                       : (fixed ? "char" : "varchar"),
                length);
}

// varchar, char, nvarchar, nchar, varbinary and binary of two-byte lengths or in PLP chunks.
void read_big_bytes(tds_reader& r, uint8_t kind, mssx_type& type, mssx_value& value)
{
    uint16_t max = r.u16();
    bool wide = kind == tds::k_n_varchar_type || kind == tds::k_n_char_type;
    bool bin = kind == tds::k_big_var_bin_type || kind == tds::k_big_binary_type;
    if (!bin) r.skip(k_collation_bytes);
    type = big_bytes_type(kind, max);
    std::string data;
    if (max == tds::k_max_length_plp) {
        if (!read_plp(r, data)) return;
    } else {
        uint16_t n = r.u16();
        if (n == tds::k_char_null) return;
        data = r.bytes(n);
    }
    if (bin)
        value = mssx_blob{std::move(data)};
    else if (wide)
        value = tds_utf8_from_utf16le(data);
    else
        value = tds_utf8_from_cp1252(data);
}

// text, ntext and image.
void read_long_bytes(tds_reader& r, uint8_t kind, mssx_type& type, mssx_value& value)
{
    r.u32();
    if (kind != tds::k_image_type) r.skip(k_collation_bytes);
    type = make(kind == tds::k_text_type ? "varchar" : kind == tds::k_n_text_type ? "nvarchar" : "varbinary", -1);
    uint32_t n = r.u32();
    if (n == k_text_null) return;
    std::string_view data = r.bytes(n);
    if (kind == tds::k_image_type)
        value = mssx_blob{std::string(data)};
    else if (kind == tds::k_n_text_type)
        value = tds_utf8_from_utf16le(data);
    else
        value = tds_utf8_from_cp1252(data);
}

void read_xml(tds_reader& r, mssx_type& type, mssx_value& value)
{
    if (r.u8() != 0) { // schema collection named: its three names
        r.b_varchar();
        r.b_varchar();
        r.us_varchar();
    }
    type = make("xml", -1);
    std::string data;
    if (read_plp(r, data)) value = tds_utf8_from_utf16le(data);
}

} // namespace

void tds_read_param_value(tds_reader& r, mssx_type& type, mssx_value& value)
{
    uint8_t kind = r.u8();
    value = std::monostate{};
    switch (kind) {
    case tds::k_null_type:
        type = make("int");
        return;
    case tds::k_int1_type:
    case tds::k_bit_type:
    case tds::k_int2_type:
    case tds::k_int4_type:
    case tds::k_int8_type:
    case tds::k_flt4_type:
    case tds::k_flt8_type:
    case tds::k_money_type:
    case tds::k_money4_type:
    case tds::k_datetime_type:
    case tds::k_datetim4_type:
        return read_fixed_number(r, kind, type, value);
    case tds::k_int_n_type:
    case tds::k_bit_n_type:
    case tds::k_flt_n_type:
    case tds::k_money_n_type:
    case tds::k_datetim_n_type:
        return read_nullable_number(r, kind, type, value);
    case tds::k_guid_type:
        return read_guid(r, type, value);
    case tds::k_decimal_n_type:
    case tds::k_numeric_n_type:
    case tds::k_decimal_type:
    case tds::k_numeric_type:
        return read_decimal(r, kind, type, value);
    case tds::k_date_n_type:
        return read_date(r, type, value);
    case tds::k_time_n_type:
    case tds::k_datetime2_n_type:
    case tds::k_datetime_offset_n_type:
        return read_scaled_time(r, kind, type, value);
    case tds::k_char_type:
    case tds::k_varchar_type:
    case tds::k_binary_type:
    case tds::k_varbinary_type:
        return read_short_bytes(r, kind, type, value);
    case tds::k_big_var_chr_type:
    case tds::k_big_char_type:
    case tds::k_n_varchar_type:
    case tds::k_n_char_type:
    case tds::k_big_var_bin_type:
    case tds::k_big_binary_type:
        return read_big_bytes(r, kind, type, value);
    case tds::k_text_type:
    case tds::k_n_text_type:
    case tds::k_image_type:
        return read_long_bytes(r, kind, type, value);
    case tds::k_xml_type:
        return read_xml(r, type, value);
    default:
        throw tds_protocol_error("unsupported parameter type " + std::to_string(kind));
    }
}

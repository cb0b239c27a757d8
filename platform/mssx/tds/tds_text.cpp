#include "platform/mssx/tds/tds_text.h"
#include <cstdint>
#include "platform/embedded/embedded_utf8.h"

namespace {

constexpr char32_t k_replacement = embedded::k_replacement_char;

// Code points of 0x80..0x9F in code page 1252; 0 where the code page has none.
constexpr char16_t k_cp1252_high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Next code point of UTF-8 text; malformed bytes give U+FFFD one byte at a time,
// an overlong form, a surrogate or a code point past U+10FFFF one for all its bytes.
char32_t next_code_point(std::string_view s, size_t& i)
{
    const embedded::utf8_char c = embedded::read_utf8(s, i, embedded::utf8_check::scalar);
    i += c.length;
    return c.code_point;
}

void put_unit(std::string& out, uint32_t u)
{
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
}

} // namespace

std::string tds_utf16le(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() * 2);
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) { // the common case, without the decoder
            put_unit(out, c);
            ++i;
            continue;
        }
        char32_t cp = next_code_point(utf8, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put_unit(out, 0xD800 + (cp >> 10));
            put_unit(out, 0xDC00 + (cp & 0x3FF));
        } else
            put_unit(out, cp);
    }
    return out;
}

std::string tds_utf8_from_utf16le(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() / 2);
    size_t n = bytes.size() / 2;
    auto unit = [&](size_t k) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * k])) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * k + 1])) << 8);
    };
    for (size_t k = 0; k < n; ++k) {
        uint32_t u = unit(k);
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n) {
            uint32_t v = unit(k + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                embedded::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++k;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = k_replacement;
        embedded::append_utf8(out, u);
    }
    return out;
}

std::string tds_cp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = next_code_point(utf8, i);
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (k_cp1252_high[k] != 0 && k_cp1252_high[k] == cp) mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

std::string tds_utf8_from_cp1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            embedded::append_utf8(out, k_cp1252_high[c - 0x80] ? k_cp1252_high[c - 0x80] : k_replacement);
        else
            embedded::append_utf8(out, c);
    }
    return out;
}

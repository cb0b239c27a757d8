#include "platform/embedded/embedded_utf8.h"

namespace embedded {

namespace {

constexpr char32_t k_one_byte_end = 0x80, k_two_byte_end = 0x800, k_three_byte_end = 0x10000;
constexpr char32_t k_first_surrogate = 0xD800, k_last_surrogate = 0xDFFF;
constexpr unsigned char k_continuation = 0x80, k_continuation_mask = 0xC0, k_payload = 0x3F;
constexpr unsigned char k_two_byte_lead = 0xC0, k_three_byte_lead = 0xE0, k_four_byte_lead = 0xF0;
constexpr int k_payload_bits = 6;

// Bytes of the sequence a lead byte opens; 0 when it opens none.
size_t sequence_length(unsigned char lead)
{
    if (lead < k_one_byte_end) return 1;
    if ((lead & 0xE0) == k_two_byte_lead) return 2;
    if ((lead & 0xF0) == k_three_byte_lead) return 3;
    if ((lead & 0xF8) == k_four_byte_lead) return 4;
    return 0;
}

// The bits a lead byte of a sequence of `length` bytes carries.
char32_t lead_bits(unsigned char lead, size_t length)
{
    constexpr unsigned char k_lead_payload[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    return lead & k_lead_payload[length];
}

bool is_scalar(char32_t c, size_t length)
{
    constexpr char32_t k_shortest_from[] = {0, 0, k_one_byte_end, k_two_byte_end, k_three_byte_end};
    return c >= k_shortest_from[length] && c <= k_last_code_point && (c < k_first_surrogate || c > k_last_surrogate);
}

utf8_char fault(utf8_fault why, size_t length = 1) { return {k_replacement_char, length, why}; }

} // namespace

void append_utf8(std::string& out, char32_t c)
{
    if (c > k_last_code_point) c = k_replacement_char;
    if (c < k_one_byte_end) {
        out += static_cast<char>(c);
    } else if (c < k_two_byte_end) {
        out += static_cast<char>(k_two_byte_lead | (c >> k_payload_bits));
        out += static_cast<char>(k_continuation | (c & k_payload));
    } else if (c < k_three_byte_end) {
        out += static_cast<char>(k_three_byte_lead | (c >> (2 * k_payload_bits)));
        out += static_cast<char>(k_continuation | ((c >> k_payload_bits) & k_payload));
        out += static_cast<char>(k_continuation | (c & k_payload));
    } else {
        out += static_cast<char>(k_four_byte_lead | (c >> (3 * k_payload_bits)));
        out += static_cast<char>(k_continuation | ((c >> (2 * k_payload_bits)) & k_payload));
        out += static_cast<char>(k_continuation | ((c >> k_payload_bits) & k_payload));
        out += static_cast<char>(k_continuation | (c & k_payload));
    }
}

utf8_char read_utf8(std::string_view s, size_t at, utf8_check check)
{
    const auto lead = static_cast<unsigned char>(s[at]);
    const size_t length = sequence_length(lead);
    if (length == 0) return fault(utf8_fault::bad_lead);
    if (length > s.size() - at) return fault(utf8_fault::truncated);
    char32_t c = lead_bits(lead, length);
    for (size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[at + k]);
        if (check != utf8_check::lead && (b & k_continuation_mask) != k_continuation)
            return fault(utf8_fault::bad_continuation);
        c = (c << k_payload_bits) | (b & k_payload);
    }
    if (check == utf8_check::scalar && !is_scalar(c, length)) return fault(utf8_fault::not_scalar, length);
    return {c, length, utf8_fault::none};
}

} // namespace embedded

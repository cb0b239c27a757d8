// UTF-8 as the embedded servers and the provider write and read it: one
// encoder, and one reader whose care over bad bytes each caller chooses.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace embedded {

// What stands for bytes that make no character.
constexpr char32_t k_replacement_char = 0xFFFD;
// The last code point Unicode has.
constexpr char32_t k_last_code_point = 0x10FFFF;

// Appends the UTF-8 bytes of a code point (a lone surrogate too, in three
// bytes); one past U+10FFFF is written as U+FFFD.
void append_utf8(std::string& out, char32_t c);

// How much of a sequence the reader checks.
enum class utf8_check {
    lead,     // the lead byte says the length; the bytes after it are taken as they come
    sequence, // the bytes after the lead must be continuation bytes
    scalar,   // and they must be the shortest form of a code point that is no surrogate
};

// Why bytes make no character.
enum class utf8_fault { none, bad_lead, truncated, bad_continuation, not_scalar };

struct utf8_char {
    char32_t code_point; // U+FFFD on a fault
    size_t length;       // bytes read: 1 on a fault, the whole sequence when not_scalar
    utf8_fault fault;
};

// The character that starts at `at` of `s` (at < s.size()).
utf8_char read_utf8(std::string_view s, size_t at, utf8_check check);

} // namespace embedded

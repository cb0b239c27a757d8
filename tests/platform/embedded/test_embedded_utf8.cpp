#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/embedded/embedded_utf8.h"

using embedded::append_utf8;
using embedded::read_utf8;
using embedded::utf8_char;
using embedded::utf8_check;
using embedded::utf8_fault;

namespace {

std::string utf8_of(char32_t c)
{
    std::string out;
    append_utf8(out, c);
    return out;
}

// Every character of the text, as the reader takes them one after another.
std::vector<utf8_char> read_all(std::string_view s, utf8_check check)
{
    std::vector<utf8_char> out;
    for (size_t i = 0; i < s.size(); i += out.back().length) out.push_back(read_utf8(s, i, check));
    return out;
}

} // namespace

// Each length's first and last code point is written in its own number of bytes and read back.
TEST(EmbeddedUtf8, CodePointsAtTheEdgesOfEachLengthRoundTrip)
{
    const std::pair<char32_t, std::string> cases[] = {
        {0x00, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [c, bytes] : cases) {
        EXPECT_EQ(utf8_of(c), bytes) << std::hex << static_cast<uint32_t>(c);
        for (utf8_check check : {utf8_check::lead, utf8_check::sequence, utf8_check::scalar}) {
            const utf8_char r = read_utf8(bytes, 0, check);
            EXPECT_EQ(r.code_point, c);
            EXPECT_EQ(r.length, bytes.size());
            EXPECT_EQ(r.fault, utf8_fault::none);
        }
    }
    // past the last code point nothing but the replacement is written
    EXPECT_EQ(utf8_of(0x110000), "\xEF\xBF\xBD");
    // a lone surrogate keeps its three bytes
    EXPECT_EQ(utf8_of(0xD800), "\xED\xA0\x80");
}

TEST(EmbeddedUtf8, MixedTextReadsCharacterByCharacter)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"; // a é € 😀 z
    std::vector<char32_t> got;
    for (const utf8_char& c : read_all(text, utf8_check::scalar)) got.push_back(c.code_point);
    EXPECT_EQ(got, (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F600, U'z'}));
}

// A byte that opens no sequence is one U+FFFD whatever the check.
TEST(EmbeddedUtf8, StrayBytesAreOneReplacementEach)
{
    for (const char* b : {"\x80", "\xBF", "\xF8", "\xFF"})
        for (utf8_check check : {utf8_check::lead, utf8_check::sequence, utf8_check::scalar}) {
            const utf8_char r = read_utf8(std::string_view(b, 1), 0, check);
            EXPECT_EQ(r.code_point, embedded::k_replacement_char);
            EXPECT_EQ(r.length, 1u);
            EXPECT_EQ(r.fault, utf8_fault::bad_lead);
        }
}

// A sequence the text ends inside is cut short: the lead byte alone is the fault.
TEST(EmbeddedUtf8, TruncatedSequencesFaultOnTheLeadByte)
{
    for (std::string_view s : {"\xC3", "\xE2\x82", "\xF0\x9F\x98"})
        for (utf8_check check : {utf8_check::lead, utf8_check::sequence, utf8_check::scalar}) {
            const utf8_char r = read_utf8(s, 0, check);
            EXPECT_EQ(r.fault, utf8_fault::truncated) << s.size();
            EXPECT_EQ(r.length, 1u);
            EXPECT_EQ(r.code_point, embedded::k_replacement_char);
        }
    // the rest of the text after a truncated lead reads as what it is
    const std::vector<utf8_char> r = read_all("\xE2\x82", utf8_check::scalar);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].fault, utf8_fault::bad_lead);
}

// What each check makes of bytes after a lead that are no continuation bytes.
TEST(EmbeddedUtf8, ContinuationBytesAreCheckedUnlessOnlyTheLeadCounts)
{
    const std::string s =
        "\xE2"
        "A"
        "B";
    const utf8_char lead = read_utf8(s, 0, utf8_check::lead);
    EXPECT_EQ(lead.fault, utf8_fault::none);
    EXPECT_EQ(lead.length, 3u);
    EXPECT_EQ(lead.code_point, (0x2u << 12) | (0x01u << 6) | 0x02u); // the low six bits of 'A' and 'B'
    for (utf8_check check : {utf8_check::sequence, utf8_check::scalar}) {
        const std::vector<utf8_char> r = read_all(s, check);
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].fault, utf8_fault::bad_continuation);
        EXPECT_EQ(r[0].code_point, embedded::k_replacement_char);
        EXPECT_EQ(r[1].code_point, U'A');
        EXPECT_EQ(r[2].code_point, U'B');
    }
}

// Overlong forms, surrogates and code points past U+10FFFF are faults only to the scalar check,
// which replaces the whole sequence at once.
TEST(EmbeddedUtf8, NonScalarsAreRefusedWholeByTheScalarCheck)
{
    const std::pair<std::string, char32_t> cases[] = {
        {"\xC0\xAF", 0x2F},             // overlong '/'
        {"\xE0\x80\xAF", 0x2F},         // overlong '/' in three bytes
        {"\xF0\x80\x80\xAF", 0x2F},     // and in four
        {"\xED\xA0\x80", 0xD800},       // a surrogate
        {"\xF4\x90\x80\x80", 0x110000}, // past the last code point
    };
    for (const auto& [bytes, spelled] : cases) {
        const utf8_char strict = read_utf8(bytes, 0, utf8_check::scalar);
        EXPECT_EQ(strict.fault, utf8_fault::not_scalar);
        EXPECT_EQ(strict.length, bytes.size());
        EXPECT_EQ(strict.code_point, embedded::k_replacement_char);
        for (utf8_check check : {utf8_check::lead, utf8_check::sequence}) {
            const utf8_char loose = read_utf8(bytes, 0, check);
            EXPECT_EQ(loose.fault, utf8_fault::none);
            EXPECT_EQ(loose.length, bytes.size());
            EXPECT_EQ(loose.code_point, spelled);
        }
    }
}

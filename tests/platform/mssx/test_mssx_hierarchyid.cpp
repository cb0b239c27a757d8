// hierarchyid's binary form: the bytes of known nodes, the order of the
// bytes against depth-first order across every range of labels, and what is
// refused as text or as bytes.
#include <gtest/gtest.h>
#include <cstdint>
#include "platform/mssx/mssx_hierarchyid.h"

namespace {

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

std::string bytes_of(const std::string& text)
{
    auto path = mssx_hid_parse(text);
    if (!path) return "no text";
    auto bytes = mssx_hid_encode(*path);
    return bytes ? hex(*bytes) : "no bytes";
}

// The ends of each range of labels the form has, low to high.
const int64_t k_range_ends[] = {-281479271682120,
                                -4294971465,
                                -4294971464,
                                -4169,
                                -4168,
                                -73,
                                -72,
                                -9,
                                -8,
                                -1,
                                0,
                                3,
                                4,
                                7,
                                8,
                                15,
                                16,
                                79,
                                80,
                                1103,
                                1104,
                                5199,
                                5200,
                                4294972495,
                                4294972496,
                                281479271683151};

} // namespace

TEST(MssxHierarchyid, KnownNodesHaveSqlServersBytes)
{
    EXPECT_EQ(bytes_of("/"), "");
    EXPECT_EQ(bytes_of("/1/"), "58");
    EXPECT_EQ(bytes_of("/1/-2.18/"), "59FB0540");
    EXPECT_EQ(bytes_of("/1/3/"), "5BC0");
    EXPECT_EQ(bytes_of("/1/1/"), "5AC0");
    EXPECT_EQ(bytes_of("/0.3.-7/"), "540730");
}

TEST(MssxHierarchyid, EveryRangeEndRoundTripsAndOrdersDepthFirst)
{
    std::string before;
    bool first = true;
    for (int64_t label : k_range_ends) {
        SCOPED_TRACE(label);
        mssx_hid_path path{{label}};
        auto bytes = mssx_hid_encode(path);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(mssx_hid_decode(*bytes), path);
        EXPECT_EQ(mssx_hid_parse(mssx_hid_text(path)), path);
        if (!first) {
            EXPECT_LT(before, *bytes);
        }
        // a child sorts after its parent and before the next sibling
        mssx_hid_path child{{label}, {k_range_ends[0]}};
        auto child_bytes = mssx_hid_encode(child);
        ASSERT_TRUE(child_bytes);
        EXPECT_LT(*bytes, *child_bytes);
        EXPECT_EQ(mssx_hid_decode(*child_bytes), child);
        before = *bytes;
        first = false;
    }
    EXPECT_FALSE(mssx_hid_encode({{k_range_ends[0] - 1}}));
    EXPECT_FALSE(mssx_hid_encode({{281479271683151 + 1}}));
    // a label before a dot is kept one higher, so the largest cannot have one
    EXPECT_FALSE(mssx_hid_encode({{281479271683151, 1}}));
    EXPECT_TRUE(mssx_hid_encode({{k_range_ends[0] - 1, 1}}));
}

TEST(MssxHierarchyid, DottedLabelsSortBetweenTheirNeighbours)
{
    std::string before;
    for (int64_t a = -100; a <= 100; ++a) {
        for (const mssx_hid_path& p : {mssx_hid_path{{a}}, mssx_hid_path{{a, -3}}, mssx_hid_path{{a, 0, 7}},
                                       mssx_hid_path{{a, 1}}, mssx_hid_path{{a, 90}}}) {
            auto bytes = mssx_hid_encode(p);
            ASSERT_TRUE(bytes) << mssx_hid_text(p);
            EXPECT_LT(before, *bytes) << mssx_hid_text(p);
            EXPECT_EQ(mssx_hid_decode(*bytes), p) << mssx_hid_text(p);
            before = *bytes;
        }
    }
}

TEST(MssxHierarchyid, TextThatIsNoNodeIsRefused)
{
    for (const char* text : {"", "1/", "/1", "//", "/1//", "/01/", "/-0/", "/1./", "/.1/", "/a/", "/1 /", " /1/",
                             "/+1/", "/--1/", "/12345678901234567/"})
        EXPECT_FALSE(mssx_hid_parse(text)) << text;
    EXPECT_EQ(mssx_hid_parse("/0.3.-7/1/"), (mssx_hid_path{{0, 3, -7}, {1}}));
}

TEST(MssxHierarchyid, BytesThatAreNoNodeAreRefused)
{
    // a whole byte of padding, no range code, a dotted label left open,
    // a fixed bit wrong (/16/ is C110), a label cut short
    for (const std::string& bytes : {std::string("\x58\x00", 2), std::string("\x00", 1), std::string("\x60"),
                                     std::string("\xC0\x10"), std::string("\xC1"), std::string("\xFF")})
        EXPECT_FALSE(mssx_hid_decode(bytes)) << hex(bytes);
    EXPECT_FALSE(mssx_hid_decode(std::string(k_mssx_hid_max_bytes + 1, '\x58')));
}

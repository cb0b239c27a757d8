// Stored sql_variant values read back with their base type: values stored
// before base types were kept, values stored with one, and damaged ones; and
// how they compare.
#include <gtest/gtest.h>
#include "platform/mssx/mssx_variant.h"

TEST(MssxVariant, StoredFormsReadBackWithTheirBaseType)
{
    struct read_case {
        const char* what;
        mssx_value stored;
        const char* base;
        const char* text;
    };
    const read_case cases[] = {
        {"plain integer", int64_t{42}, "int", "42"},
        {"plain large integer", int64_t{9000000000}, "bigint", "9000000000"},
        {"plain float", 0.1, "float", "0.1"},
        {"plain text", std::string("日本"), "nvarchar(2)", "日本"},
        {"plain bytes", mssx_blob{std::string("\x01\xFF", 2)}, "varbinary(2)", "01FF"},
        {"decimal", mssx_variant_store(mssx_make_type("decimal", {"38", "10"}), std::string("12.5"), "mdy"),
         "decimal(38,10)", "12.5000000000"},
        {"real", mssx_variant_store(mssx_make_type("real", {}), 0.1, "mdy"), "real", "0.1"},
        {"money", mssx_variant_store(mssx_make_type("money", {}), int64_t{3}, "mdy"), "money", "3.0000"},
        {"varchar", mssx_variant_store(mssx_make_type("varchar", {"5"}), std::string("ab"), "mdy"), "varchar(5)", "ab"},
        {"datetime2",
         mssx_variant_store(mssx_make_type("datetime2", {"7"}), std::string("2021-03-04 05:06:07.5"), "mdy"),
         "datetime2(7)", "2021-03-04 05:06:07.5000000"},
        {"damaged: unknown type after the mark",
         std::string("\x1Fnosuchtype\x1F"
                     "1"),
         "nvarchar(13)",
         "\x1Fnosuchtype\x1F"
         "1"},
        {"damaged: one mark only", std::string("\x1Fint"), "nvarchar(4)", "\x1Fint"},
    };
    for (const auto& c : cases) {
        auto v = mssx_variant_read(c.stored);
        ASSERT_TRUE(v) << c.what;
        EXPECT_EQ(v->base.sql_text(), c.base) << c.what;
        EXPECT_EQ(mssx_variant_text(c.stored), c.text) << c.what;
    }
    EXPECT_FALSE(mssx_variant_read(mssx_value{}));
    // every value is stored as text with its base type, even where its plain form implies the type,
    // so that the column's collation compares all of them
    const std::pair<mssx_type, mssx_value> plain_kinds[] = {
        {mssx_make_type("int", {}), int64_t{7}},
        {mssx_make_type("float", {}), 0.5},
        {mssx_make_type("nvarchar", {"3"}), std::string("abc")},
        {mssx_make_type("varbinary", {"2"}), mssx_blob{std::string("\x01\xFF", 2)}},
        {mssx_make_type("smallint", {}), int64_t{7}}};
    for (const auto& [type, value] : plain_kinds) {
        mssx_value stored = mssx_variant_store(type, value, "mdy");
        EXPECT_TRUE(std::holds_alternative<std::string>(stored)) << type.sql_text();
        EXPECT_TRUE(mssx_variant_tagged(stored)) << type.sql_text();
        auto back = mssx_variant_read(stored);
        ASSERT_TRUE(back) << type.sql_text();
        EXPECT_EQ(back->base.sql_text(), type.sql_text());
        EXPECT_EQ(back->value, value) << type.sql_text();
    }
}

// sql_variant comparison, stored values of every form: by family first, then
// by value within the family; plain values of older builds compare as tagged ones.
TEST(MssxVariant, ComparesByFamilyThenByValue)
{
    auto v = [](const char* type, std::vector<std::string> args, mssx_value value) {
        return mssx_variant_store(mssx_make_type(type, args), value, "ymd");
    };
    struct compare_case {
        const char* what;
        mssx_value a, b;
        int expected;
    };
    const compare_case cases[] = {
        {"int and decimal of one value", v("int", {}, int64_t{12}), v("decimal", {"5", "2"}, std::string("12.00")), 0},
        {"money and numeric", v("money", {}, std::string("12.5")), v("numeric", {"4", "2"}, std::string("12.50")), 0},
        {"decimal beyond a double", v("decimal", {"38", "0"}, std::string("12345678901234567890123456789012345678")),
         v("decimal", {"38", "0"}, std::string("12345678901234567890123456789012345677")), 1},
        {"negative exact numbers", v("decimal", {"5", "2"}, std::string("-1.50")), v("int", {}, int64_t{-1}), -1},
        {"bit and bigint", v("bit", {}, int64_t{1}), v("bigint", {}, int64_t{2}), -1},
        {"float above any exact number", v("float", {}, 0.5), v("bigint", {}, int64_t{9000000000}), 1},
        {"real as float", v("real", {}, 0.5), v("float", {}, 0.5), 0},
        {"exact number above text", v("int", {}, int64_t{111}), v("varchar", {"3"}, std::string("123")), 1},
        {"text without case or trailing blanks", v("varchar", {"5"}, std::string("abc  ")),
         v("nvarchar", {"3"}, std::string("ABC")), 0},
        {"text in order", v("nchar", {"3"}, std::string("abd")), v("varchar", {"3"}, std::string("ABC")), 1},
        {"text above bytes", v("varchar", {"1"}, std::string("a")), v("varbinary", {"1"}, mssx_blob{"\xFF"}), 1},
        {"bytes in order", v("varbinary", {"2"}, mssx_blob{"\x01\x02"}), v("binary", {"2"}, mssx_blob{"\x01\x03"}), -1},
        {"bytes above a uniqueidentifier", v("varbinary", {"1"}, mssx_blob{std::string(1, '\0')}),
         v("uniqueidentifier", {}, std::string("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF")), 1},
        {"uniqueidentifier: the last group counts most",
         v("uniqueidentifier", {}, std::string("FFFFFFFF-FFFF-FFFF-FFFF-000000000000")),
         v("uniqueidentifier", {}, std::string("00000000-0000-0000-0000-000000000001")), -1},
        {"uniqueidentifier: the first group reads from its last byte",
         v("uniqueidentifier", {}, std::string("01000000-0000-0000-0000-000000000000")),
         v("uniqueidentifier", {}, std::string("00000001-0000-0000-0000-000000000000")), -1},
        {"date and time above float", v("date", {}, std::string("0001-01-01")), v("float", {}, 1e300), 1},
        {"date as midnight of datetime2", v("date", {}, std::string("2021-03-04")),
         v("datetime2", {"7"}, std::string("2021-03-04 00:00:00")), 0},
        {"time of 1900-01-01", v("time", {"7"}, std::string("23:59:59")),
         v("datetime", {}, std::string("1900-01-02 00:00:00")), -1},
        {"datetimeoffset in UTC", v("datetimeoffset", {"0"}, std::string("2021-03-04 10:00:00 +02:00")),
         v("datetimeoffset", {"0"}, std::string("2021-03-04 09:00:00 +00:00")), -1},
        {"datetimeoffset as datetime2 keeps its local time",
         v("datetimeoffset", {"0"}, std::string("2021-03-04 10:00:00 +02:00")),
         v("datetime2", {"0"}, std::string("2021-03-04 09:00:00")), 1},
        {"fractions of a second", v("datetime2", {"7"}, std::string("2021-03-04 05:06:07.1234567")),
         v("datetime", {}, std::string("2021-03-04 05:06:07.123")), 1},
        {"plain integer of an older build", int64_t{12}, v("decimal", {"5", "2"}, std::string("12.00")), 0},
        {"plain text of an older build", std::string("abc"), v("varchar", {"3"}, std::string("ABC")), 0},
        {"plain float of an older build", 2.5, v("real", {}, 2.5), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mssx_variant_compare(c.a, c.b), c.expected) << c.what;
        EXPECT_EQ(mssx_variant_compare(c.b, c.a), -c.expected) << c.what << " (reversed)";
    }
}

// RPC parameter values of the time types read from their wire bytes.
#include <gtest/gtest.h>
#include <string>
#include "platform/mssx/tds/tds_bytes.h"
#include "platform/mssx/tds/tds_constants.h"
#include "platform/mssx/tds/tds_param_reader.h"

namespace {

// TYPE_INFO and value of a time, datetime2 or datetimeoffset: kind, scale, length, bytes.
std::string scaled_time(uint8_t kind, int scale, const std::string& value)
{
    return std::string(1, static_cast<char>(kind)) + static_cast<char>(scale) + static_cast<char>(value.size()) + value;
}

std::string read_text(const std::string& bytes)
{
    tds_reader r(bytes);
    mssx_type type;
    mssx_value value;
    tds_read_param_value(r, type, value);
    return std::get<std::string>(value);
}

} // namespace

// The length each scale takes, and a shorter one, read as the value they hold.
TEST(TdsParamReader, TimeValuesOfTheirScalesLength)
{
    // 1 second in units of the scale: 1 at scale 0, 10^7 at scale 7
    EXPECT_EQ(read_text(scaled_time(tds::k_time_n_type, 0, std::string("\x01\x00\x00", 3))), "00:00:01");
    EXPECT_EQ(read_text(scaled_time(tds::k_time_n_type, 7, std::string("\x80\x96\x98\x00\x00", 5))),
              "00:00:01.0000000");
    EXPECT_EQ(read_text(scaled_time(tds::k_time_n_type, 7, std::string("\x80\x96\x98", 3))), "00:00:01.0000000");
    // day 0 is 0001-01-01
    EXPECT_EQ(read_text(scaled_time(tds::k_datetime2_n_type, 0, std::string("\x01\x00\x00\x00\x00\x00", 6))),
              "0001-01-01 00:00:01");
}

// A time part longer than its scale takes is refused, not read past the units it can hold.
TEST(TdsParamReader, TimeLongerThanItsScaleIsRefused)
{
    const std::string cases[] = {
        scaled_time(tds::k_time_n_type, 0, std::string(4, '\0')),
        scaled_time(tds::k_time_n_type, 7, std::string(9, '\0')),
        scaled_time(tds::k_datetime2_n_type, 2, std::string(7, '\0')),
        scaled_time(tds::k_datetime_offset_n_type, 7, std::string(11, '\0')),
    };
    for (const std::string& bytes : cases) EXPECT_THROW(read_text(bytes), tds_protocol_error) << bytes.size();
}

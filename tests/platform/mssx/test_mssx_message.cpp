// The message table: every message once, SQL Server's numbers and severities,
// arguments put in order.
#include <gtest/gtest.h>
#include "platform/mssx/mssx_message.h"

TEST(MssxMessage, TableHoldsEveryMessageOnce) { EXPECT_TRUE(mssx_message_table_complete()); }

TEST(MssxMessage, ArgumentsFillTheMarksInOrderAndExtraMarksStayEmpty)
{
    mssx_error e = mssx_make_error(mssx_msg::syntax_near, {"FROM"}, 7);
    EXPECT_EQ(e.number, 102);
    EXPECT_EQ(e.severity, 15);
    EXPECT_EQ(e.line, 7);
    EXPECT_STREQ(e.what(), "Incorrect syntax near 'FROM'.");
    EXPECT_EQ(mssx_message_text(mssx_msg::syntax_near_keyword), "Incorrect syntax near the keyword ''.");
    // an argument holding a mark is not read again
    EXPECT_EQ(mssx_message_text(mssx_msg::syntax_near, {"%s"}), "Incorrect syntax near '%s'.");
    EXPECT_EQ(mssx_message_number(mssx_msg::nested_too_deeply), 191);
}

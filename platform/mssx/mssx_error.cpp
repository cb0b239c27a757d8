#include "platform/mssx/mssx_error.h"
#include "platform/mssx/mssx_message.h"

namespace {

// SQL Server's numbers of the errors the mapping names; those of the message table come from it.
constexpr int k_invalid_object = 208;
constexpr int k_invalid_column = 207;
constexpr int k_cannot_open_database = 4060;
constexpr int k_duplicate_key = 2627;
constexpr int k_duplicate_key_in_index = 2601;
constexpr int k_constraint_conflict = 547;
constexpr int k_null_not_allowed = 515;
constexpr int k_conversion_failed = 245;
constexpr int k_type_conversion_error = 8114;
constexpr int k_date_conversion_failed = 241;
constexpr int k_uniqueidentifier_conversion_failed = 8169;
constexpr int k_arithmetic_overflow = 8115;
constexpr int k_arithmetic_overflow_type = 220;
constexpr int k_date_out_of_range = 242;
constexpr int k_string_truncated = 8152;
constexpr int k_permission_denied = 229;
constexpr int k_permission_denied_in_database = 262;

constexpr const char* k_state_table_not_found = "42S02";
constexpr const char* k_state_column_not_found = "42S22";
constexpr const char* k_state_table_exists = "42S01";
constexpr const char* k_state_authorization = "28000";
constexpr const char* k_state_syntax_or_access = "42000";
constexpr const char* k_state_integrity = "23000";
constexpr const char* k_state_cast = "22018";
constexpr const char* k_state_out_of_range = "22003";
constexpr const char* k_state_right_truncation = "22001";

} // namespace

const char* mssx_sqlstate(int number)
{
    if (number == mssx_message_number(mssx_msg::object_exists)) return k_state_table_exists;
    if (number == mssx_message_number(mssx_msg::login_failed)) return k_state_authorization;
    switch (number) {
    case k_invalid_object:
        return k_state_table_not_found;
    case k_invalid_column:
        return k_state_column_not_found;
    case k_cannot_open_database:
        return k_state_syntax_or_access;
    case k_duplicate_key:
    case k_duplicate_key_in_index:
    case k_constraint_conflict:
    case k_null_not_allowed:
        return k_state_integrity;
    case k_conversion_failed:
    case k_type_conversion_error:
    case k_date_conversion_failed:
    case k_uniqueidentifier_conversion_failed:
        return k_state_cast;
    case k_arithmetic_overflow:
    case k_arithmetic_overflow_type:
    case k_date_out_of_range:
        return k_state_out_of_range;
    case k_string_truncated:
        return k_state_right_truncation;
    case k_permission_denied:
    case k_permission_denied_in_database:
        return k_state_syntax_or_access;
    default:
        return k_state_syntax_or_access;
    }
}

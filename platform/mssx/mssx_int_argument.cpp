#include "platform/mssx/mssx_int_argument.h"

namespace {

// A binary value converted to int keeps its last four bytes.
constexpr int k_int_bytes = 4;
constexpr int k_bits_per_byte = 8;

} // namespace

int64_t mssx_int_argument(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_BLOB) return sqlite3_value_int64(v);
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(v));
    const int size = sqlite3_value_bytes(v);
    uint32_t n = 0;
    for (int i = size > k_int_bytes ? size - k_int_bytes : 0; i < size; ++i) n = (n << k_bits_per_byte) | bytes[i];
    return static_cast<int32_t>(n);
}

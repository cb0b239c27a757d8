// An integer argument of a built-in function as SQL Server reads it: a binary
// value is its bytes as a big-endian int (the rightmost four), not its text.
#pragma once
#include <sqlite3.h>
#include <cstdint>

int64_t mssx_int_argument(sqlite3_value* v);

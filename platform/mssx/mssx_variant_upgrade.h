// Database files of older builds kept sql_variant columns without a collation
// and values of the type their plain form implies plain (an integer, a float,
// text, bytes), which SQLite cannot compare with the tagged ones. Opening such
// a file tags every value and puts sql_variant's collation on those columns.
#pragma once
#include "platform/mssx/mssx_sqlite.h"

// Moves the file of `db` to the current form when a sql_variant column of a
// table lacks the collation; does nothing otherwise. Raises a message and
// leaves the file as it was when a unique key would hold two equal values.
void mssx_variant_upgrade(mssx_sqlite& db);

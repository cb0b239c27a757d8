// A table's SQLite storage: its columns' declarations, its indexes, and the
// rebuild after a column changes type.
#pragma once
#include <string>
#include "platform/mssx/mssx_catalog.h"
#include "platform/mssx/mssx_sqlite.h"

// The column's declaration in the storage table.
std::string mssx_column_sql(const mssx_column_def& d);
// The SQLite index of `ix`, only over the rows of `filter_sql` when it is not empty; 1505 when a unique index
// meets rows already equal.
void mssx_create_storage_index(mssx_sqlite& db, const mssx_table_def& t, const mssx_index_def& ix,
                               const std::string& filter_sql);
void mssx_drop_storage_index(mssx_sqlite& db, const mssx_table_def& t, const std::string& name);
// Rebuilds the SQLite table after a column change (SQLite cannot alter types).
void mssx_rebuild_storage(mssx_sqlite& db, const mssx_table_def& t);

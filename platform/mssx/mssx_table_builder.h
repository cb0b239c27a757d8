// Builds a table's definition from a parsed CREATE TABLE, item by item; ALTER
// TABLE ... ADD adds a column or constraint the same way.
#pragma once
#include <string>
#include "platform/mssx/mssx_catalog.h"
#include "platform/mssx/mssx_create_table.h"

struct mssx_batch_runner;

// A constraint's generated name: "PK__table__3F2A...", with the column for a default, check or foreign key.
std::string mssx_auto_name(const std::string& prefix, const std::string& table,
                           const std::string& column = std::string());

struct mssx_table_builder {
    mssx_batch_runner& r;
    mssx_table_def& t;

    void add_column(const mssx_column_spec& spec);
    // A table constraint (no column) or one declared on `column`.
    void add_constraint(const mssx_constraint_spec& c, const std::string& column);
    void add_key(const mssx_constraint_spec& c, const std::string& column);
    void add_foreign_key(const mssx_constraint_spec& c, const std::string& column);
    // Keys and foreign keys name columns of the table; PRIMARY KEY columns become NOT NULL.
    void check_columns();
};

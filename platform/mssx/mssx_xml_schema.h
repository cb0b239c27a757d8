// Typed xml: values checked against the schemas of an XML schema
// collection with libxml2's XML Schema support.
#pragma once
#include <sqlite3.h>
#include <string>
#include "platform/mssx/mssx_catalog.h"

// Refuses the text of CREATE XML SCHEMA COLLECTION when it is not one or
// more XML schemas (9400-range when it is not even well-formed).
void mssx_xml_check_schema(const std::string& definition);

// The storage column's constraint that checks a typed xml column's values
// (empty for any other column): it calls mssx_xml_typed.
std::string mssx_xml_check_clause(const mssx_column_def& d);

// Registers mssx_xml_typed(value, schema, collection, document) on a handle:
// 1 when the value is valid against the collection, else the error 6901,
// 6909, 6913 or 6965. Each collection is compiled once per handle.
void mssx_register_xml_functions(sqlite3* db);

// The ODBC backend's type mapping: a result column's type from what the
// driver describes, and how its values are asked of the driver.
#include <cctype>
#include "platform/oledb/odbp_odbc_internal.h"

namespace odbp_odbc {

namespace {

// Column sizes ODBC gives the four-byte money and date-time types.
constexpr SQLULEN k_small_money_precision = 10;
constexpr SQLULEN k_small_date_time_size = 16;

} // namespace

mssx_type type_of_column(SQLHSTMT st, SQLUSMALLINT i, SQLSMALLINT sql_type, SQLULEN size, SQLSMALLINT digits)
{
    SQLCHAR name[128] = {};
    SQLSMALLINT len = 0;
    SQLColAttribute(st, i, SQL_DESC_TYPE_NAME, name, sizeof name, &len, nullptr);
    std::string t(reinterpret_cast<char*>(name));
    if (size_t sp = t.find(' '); sp != std::string::npos) t.erase(sp); // "int identity"
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto sized = [&](const std::string& base, SQLULEN limit) {
        return mssx_make_type(base, {size == 0 || size > limit ? std::string("max") : std::to_string(size)});
    };
    try {
        if (t == "varchar" || t == "varbinary") return sized(t, 8000);
        if (t == "nvarchar") return sized(t, 4000);
        if (t == "char" || t == "nchar" || t == "binary") return mssx_make_type(t, {std::to_string(size ? size : 1)});
        if (t == "decimal" || t == "numeric") return mssx_make_type(t, {std::to_string(size), std::to_string(digits)});
        if (t == "datetime2" || t == "time" || t == "datetimeoffset")
            return mssx_make_type(t, {std::to_string(digits)});
        // the driver names the four-byte money and date-time types by their wide kin
        if (t == "money" && size <= k_small_money_precision) return mssx_make_type("smallmoney", {});
        if (t == "datetime" && size <= k_small_date_time_size) return mssx_make_type("smalldatetime", {});
        if (!t.empty()) return mssx_make_type(t, {});
    } catch (const mssx_error&) {
        // a type the embedded server does not know: by its ODBC type below
    }
    switch (sql_type) {
    case SQL_BIT:
        return mssx_make_type("bit", {});
    case SQL_TINYINT:
        return mssx_make_type("tinyint", {});
    case SQL_SMALLINT:
        return mssx_make_type("smallint", {});
    case SQL_INTEGER:
        return mssx_make_type("int", {});
    case SQL_BIGINT:
        return mssx_make_type("bigint", {});
    case SQL_REAL:
        return mssx_make_type("real", {});
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return mssx_make_type("float", {});
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return mssx_make_type("decimal", {std::to_string(size), std::to_string(digits)});
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return sized("varbinary", 8000);
    case SQL_TYPE_TIMESTAMP:
        return mssx_make_type("datetime2", {std::to_string(digits)});
    case SQL_TYPE_DATE:
        return mssx_make_type("date", {});
    case SQL_GUID:
        return mssx_make_type("uniqueidentifier", {});
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
        return sized("varchar", 8000);
    default:
        return sized("nvarchar", 4000);
    }
}

fetch_as how_to_fetch(const mssx_type& t)
{
    if (t.name == "bit" || t.is_integer()) return fetch_as::integer;
    if (t.is_float()) return fetch_as::real;
    if (t.is_binary()) return fetch_as::bytes;
    // by parts, not as the driver's text (which writes years below 1000 short)
    if (t.name == "date" || t.name == "datetime" || t.name == "datetime2" || t.name == "smalldatetime")
        return fetch_as::timestamp;
    if (t.name == "time") return fetch_as::time_of_day;
    if (t.name == "datetimeoffset") return fetch_as::offset_timestamp;
    if (t.name == "sql_variant") return fetch_as::variant;
    return fetch_as::text;
}

} // namespace odbp_odbc

// Column types of the embedded SQL Server: their families, names, sizes and
// the defaults SQL Server gives a type written without its arguments.
#include <algorithm>
#include <cstdlib>
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_value.h"
#include "platform/mssx/mssx_value_text.h"

using mssx_value_fmt::all_digits;
using mssx_value_fmt::lower;

bool mssx_type::is_integer() const
{
    return name == "int" || name == "bigint" || name == "smallint" || name == "tinyint" || name == "bit" ||
           name == "ole_ui2" || name == "ole_ui4" || name == "ole_ui8";
}
bool mssx_type::is_exact_decimal() const
{
    return name == "decimal" || name == "numeric" || name == "money" || name == "smallmoney";
}
bool mssx_type::is_float() const { return name == "float" || name == "real"; }
bool mssx_type::is_char() const { return name == "char" || name == "varchar" || name == "text"; }
bool mssx_type::is_nchar() const
{
    return name == "nchar" || name == "nvarchar" || name == "ntext" || name == "xml" || name == "sysname";
}
bool mssx_type::is_binary() const
{
    return name == "binary" || name == "varbinary" || name == "image" || name == "rowversion" || name == "timestamp";
}
bool mssx_type::is_datetime() const
{
    return name == "datetime" || name == "smalldatetime" || name == "datetime2" || name == "date" || name == "time" ||
           name == "datetimeoffset";
}

std::string mssx_type::sql_text() const
{
    if (name == "decimal" || name == "numeric")
        return name + "(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    if (name == "char" || name == "varchar" || name == "nchar" || name == "nvarchar" || name == "binary" ||
        name == "varbinary")
        return name + "(" + (length < 0 ? std::string("max") : std::to_string(length)) + ")";
    if (name == "datetime2" || name == "time" || name == "datetimeoffset")
        return name + "(" + std::to_string(scale) + ")";
    if (name == "float" && precision != 53) return name + "(" + std::to_string(precision) + ")";
    return name;
}

const char* mssx_type::storage_decl() const
{
    if (is_integer()) return "INTEGER";
    if (is_float()) return "REAL";
    if (is_binary() || name == "hierarchyid") return "BLOB";
    if (is_exact_decimal() || name == "sql_variant") return ""; // no affinity: values stay as bound
    return "TEXT";
}

int mssx_fixed_size(const mssx_type& t)
{
    static const std::pair<const char*, int> sizes[] = {{"bigint", 8},
                                                        {"int", 4},
                                                        {"smallint", 2},
                                                        {"tinyint", 1},
                                                        {"bit", 1},
                                                        {"float", 8},
                                                        {"real", 4},
                                                        {"money", 8},
                                                        {"smallmoney", 4},
                                                        {"datetime", 8},
                                                        {"date", 3},
                                                        {"smalldatetime", 4},
                                                        {"uniqueidentifier", 16},
                                                        {"rowversion", 8},
                                                        {"timestamp", 8}};
    for (const auto& [name, size] : sizes)
        if (t.name == name) return size;
    if (t.name == "decimal" || t.name == "numeric")
        return t.precision <= 9 ? 5 : t.precision <= 19 ? 9 : t.precision <= 28 ? 13 : 17;
    // the time types grow with their fractional digits
    int frac = t.scale <= 2 ? 3 : t.scale <= 4 ? 4 : 5;
    if (t.name == "time") return frac;
    if (t.name == "datetime2") return frac + 3;
    if (t.name == "datetimeoffset") return frac + 5;
    if (t.name == "binary" || t.name == "char") return static_cast<int>(t.length);
    if (t.name == "nchar") return static_cast<int>(2 * t.length);
    return 0;
}

mssx_type mssx_make_type(const std::string& raw, const std::vector<std::string>& args)
{
    mssx_type t;
    t.name = lower(raw);
    if (t.name == "integer") t.name = "int";
    if (t.name == "character") t.name = "char";
    if (t.name == "dec") t.name = "decimal";
    if (t.name == "double precision") t.name = "float";
    auto arg = [&](size_t i) -> int64_t {
        if (i >= args.size()) return -2;
        if (lower(args[i]) == "max") return -1;
        if (!all_digits(args[i])) mssx_raise(mssx_msg::syntax_near, {args[i]});
        return std::atoll(args[i].c_str());
    };
    static const char* known[] = {"int", "bigint", "smallint", "tinyint", "bit", "decimal", "numeric", "money",
                                  "smallmoney", "float", "real", "char", "varchar", "text", "nchar", "nvarchar",
                                  "ntext", "xml", "binary", "varbinary", "image", "datetime", "smalldatetime",
                                  "datetime2", "date", "time", "datetimeoffset", "uniqueidentifier", "sql_variant",
                                  "rowversion", "timestamp", "sysname", "hierarchyid", "geometry", "geography",
                                  // column types of the provider's own rowsets (unsigned and OLE date columns)
                                  "ole_ui2", "ole_ui4", "ole_ui8", "ole_date"};
    if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return t.name == k; }) == std::end(known))
        mssx_raise(mssx_msg::type_not_found, {raw});
    if (t.name == "sysname") {
        t.name = "nvarchar";
        t.length = 128;
        return t;
    }
    if (t.name == "char" || t.name == "varchar" || t.name == "nchar" || t.name == "nvarchar" || t.name == "binary" ||
        t.name == "varbinary") {
        int64_t n = arg(0);
        if (n == -1 && (t.name == "char" || t.name == "nchar" || t.name == "binary"))
            mssx_raise(mssx_msg::syntax_near, {"max"});
        t.length = n == -2 ? 1 : n;
        int64_t limit = (t.name[0] == 'n') ? 4000 : 8000;
        if (t.length == 0 || t.length > limit)
            mssx_raise(mssx_msg::type_size_too_big, {std::to_string(t.length), std::to_string(limit)});
    } else if (t.name == "decimal" || t.name == "numeric") {
        int64_t p = arg(0), s = arg(1);
        t.precision = p == -2 ? 18 : static_cast<int>(p);
        t.scale = s == -2 ? 0 : static_cast<int>(s);
        if (t.precision < 1 || t.precision > 38)
            mssx_raise(mssx_msg::type_precision_too_big, {std::to_string(t.precision)});
        if (t.scale < 0 || t.scale > t.precision)
            mssx_raise(mssx_msg::type_scale_too_big, {std::to_string(t.scale), std::to_string(t.precision)});
    } else if (t.name == "money") {
        t.precision = 19;
        t.scale = 4;
    } else if (t.name == "smallmoney") {
        t.precision = 10;
        t.scale = 4;
    } else if (t.name == "float") {
        int64_t p = arg(0);
        t.precision = p == -2 ? 53 : (p <= 24 ? 24 : 53);
        if (t.precision == 24) t.name = "real";
    } else if (t.name == "real")
        t.precision = 24;
    else if (t.name == "datetime2" || t.name == "time" || t.name == "datetimeoffset") {
        int64_t k = arg(0);
        t.scale = k == -2 ? 7 : static_cast<int>(k);
        if (t.scale < 0 || t.scale > 7) mssx_raise(mssx_msg::type_scale_invalid, {std::to_string(t.scale)});
    } else if (t.name == "datetime")
        t.scale = 3;
    else if (t.name == "text" || t.name == "ntext" || t.name == "image" || t.name == "xml")
        t.length = -1;
    else if (t.name == "rowversion" || t.name == "timestamp")
        t.length = 8;
    return t;
}

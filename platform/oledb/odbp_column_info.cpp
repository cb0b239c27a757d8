// How the provider describes a result's columns: the type, size, precision,
// scale and flags of each, and the column-info array handed to the client.
#include <cstring>
#include "platform/mssx/mssx_lexer.h"
#include "platform/oledb/odbp_rowset.h"
#include "platform/oledb/odbp_text.h"

namespace {

// The longest value SQL Server stores in a hierarchyid.
constexpr DBLENGTH k_hierarchyid_bytes = 892;

} // namespace

odbp_column_meta odbp_meta_of(const mssx_result_column& c, bool generic)
{
    const mssx_type& t = c.type;
    const std::string& n = t.name;
    odbp_column_meta m{DBTYPE_WSTR, 0, 0xFF, 0xFF, c.nullable ? DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL : 0};
    auto fixed = [&](DBTYPE w, DBLENGTH s, BYTE p, BYTE sc) {
        m.wType = w;
        m.size = s;
        m.precision = p;
        m.scale = sc;
        m.flags |= DBCOLUMNFLAGS_ISFIXEDLENGTH;
    };
    const DBLENGTH k_max = 0xFFFFFFFF;
    if (n == "int")
        fixed(DBTYPE_I4, 4, 10, 0xFF);
    else if (n == "smallint")
        fixed(DBTYPE_I2, 2, 5, 0xFF);
    else if (n == "tinyint")
        fixed(DBTYPE_UI1, 1, 3, 0xFF);
    else if (n == "bigint")
        fixed(DBTYPE_I8, 8, 19, 0xFF);
    else if (n == "ole_ui2")
        fixed(DBTYPE_UI2, 2, 5, 0xFF);
    else if (n == "ole_ui4")
        fixed(DBTYPE_UI4, 4, 10, 0xFF);
    else if (n == "ole_ui8")
        fixed(DBTYPE_UI8, 8, 20, 0xFF);
    else if (n == "ole_date")
        fixed(DBTYPE_DATE, 8, 0xFF, 0xFF);
    else if (n == "bit")
        fixed(DBTYPE_BOOL, 2, 0xFF, 0xFF);
    else if (n == "real")
        fixed(DBTYPE_R4, 4, 7, 0xFF);
    else if (n == "float")
        fixed(DBTYPE_R8, 8, 15, 0xFF);
    else if (n == "money")
        fixed(DBTYPE_CY, 8, 19, 4);
    else if (n == "smallmoney")
        fixed(DBTYPE_CY, 8, 10, 4);
    else if (n == "decimal" || n == "numeric")
        fixed(DBTYPE_NUMERIC, 19, static_cast<BYTE>(t.precision), static_cast<BYTE>(t.scale));
    else if (n == "char" || n == "varchar") {
        m.wType = DBTYPE_STR;
        m.size = t.length < 0 ? k_max : static_cast<DBLENGTH>(t.length);
        if (t.length < 0) m.flags |= DBCOLUMNFLAGS_ISLONG;
        if (n == "char") m.flags |= DBCOLUMNFLAGS_ISFIXEDLENGTH;
    } else if (n == "text") {
        m.wType = DBTYPE_STR;
        m.size = 2147483647;
        m.flags |= DBCOLUMNFLAGS_ISLONG;
    } else if (n == "nchar" || n == "nvarchar") {
        m.size = t.length < 0 ? k_max : static_cast<DBLENGTH>(t.length);
        if (t.length < 0) m.flags |= DBCOLUMNFLAGS_ISLONG;
        if (n == "nchar") m.flags |= DBCOLUMNFLAGS_ISFIXEDLENGTH;
    } else if (n == "ntext") {
        m.size = 1073741823;
        m.flags |= DBCOLUMNFLAGS_ISLONG;
    } else if (n == "xml") {
        m.wType = generic ? DBTYPE_WSTR : DBTYPE_XML;
        m.size = generic ? 1073741823 : k_max;
        m.flags |= DBCOLUMNFLAGS_ISLONG;
    } else if (n == "binary" || n == "varbinary") {
        m.wType = DBTYPE_BYTES;
        m.size = t.length < 0 ? k_max : static_cast<DBLENGTH>(t.length);
        if (t.length < 0) m.flags |= DBCOLUMNFLAGS_ISLONG;
        if (n == "binary") m.flags |= DBCOLUMNFLAGS_ISFIXEDLENGTH;
    } else if (n == "image") {
        m.wType = DBTYPE_BYTES;
        m.size = 2147483647;
        m.flags |= DBCOLUMNFLAGS_ISLONG;
    } else if (n == "timestamp" || n == "rowversion") {
        fixed(DBTYPE_BYTES, 8, 0xFF, 0xFF);
        m.flags |= DBCOLUMNFLAGS_ISROWVER;
    } else if (n == "datetime")
        fixed(DBTYPE_DBTIMESTAMP, 16, 23, 3);
    else if (n == "smalldatetime")
        fixed(DBTYPE_DBTIMESTAMP, 16, 16, 0);
    else if (n == "datetime2") {
        if (generic) {
            m.size = static_cast<DBLENGTH>(t.scale ? 20 + t.scale : 19);
        } else
            fixed(DBTYPE_DBTIMESTAMP, 16, static_cast<BYTE>(t.scale ? 20 + t.scale : 19), static_cast<BYTE>(t.scale));
    } else if (n == "date") {
        if (generic)
            m.size = 10;
        else
            fixed(DBTYPE_DBDATE, 6, 10, 0xFF);
    } else if (n == "time") {
        if (generic)
            m.size = static_cast<DBLENGTH>(t.scale ? 9 + t.scale : 8);
        else
            fixed(DBTYPE_DBTIME2, 12, static_cast<BYTE>(t.scale ? 9 + t.scale : 8), static_cast<BYTE>(t.scale));
    } else if (n == "datetimeoffset") {
        if (generic)
            m.size = static_cast<DBLENGTH>(t.scale ? 34 + t.scale : 33);
        else
            fixed(DBTYPE_DBTIMESTAMPOFFSET, 20, static_cast<BYTE>(t.scale ? 27 + t.scale : 26),
                  static_cast<BYTE>(t.scale));
    } else if (n == "uniqueidentifier")
        fixed(DBTYPE_GUID, 16, 0xFF, 0xFF);
    else if (n == "sql_variant") {
        m.wType = DBTYPE_VARIANT;
        m.size = 8016;
    } else if (n == "hierarchyid") {
        // SQL Server bounds a hierarchyid at 892 bytes.
        m.wType = DBTYPE_UDT;
        m.size = k_hierarchyid_bytes;
    } else if (n == "geometry" || n == "geography") {
        m.wType = DBTYPE_UDT;
        m.size = k_max;
        m.flags |= DBCOLUMNFLAGS_ISLONG;
    } else
        m.size = 4000;
    return m;
}

HRESULT odbp_column_info(const std::vector<mssx_result_column>& cols, bool generic, DBORDINAL* pc, DBCOLUMNINFO** info,
                         OLECHAR** strings)
{
    if (!pc || !info || !strings) return E_INVALIDARG;
    *pc = cols.size();
    size_t chars = 0;
    std::vector<std::wstring> names;
    for (auto& c : cols) {
        names.push_back(odbp_widen(c.name));
        chars += names.back().size() + 1;
    }
    *info = static_cast<DBCOLUMNINFO*>(CoTaskMemAlloc(sizeof(DBCOLUMNINFO) * (cols.empty() ? 1 : cols.size())));
    *strings = static_cast<OLECHAR*>(CoTaskMemAlloc(sizeof(OLECHAR) * (chars ? chars : 1)));
    if (!*info || !*strings) return E_OUTOFMEMORY;
    OLECHAR* p = *strings;
    for (size_t i = 0; i < cols.size(); ++i) {
        odbp_column_meta m = odbp_meta_of(cols[i], generic);
        DBCOLUMNINFO& ci = (*info)[i];
        std::memset(&ci, 0, sizeof ci);
        std::memcpy(p, names[i].c_str(), (names[i].size() + 1) * sizeof(OLECHAR));
        ci.pwszName = p;
        p += names[i].size() + 1;
        ci.iOrdinal = i + 1;
        ci.dwFlags = m.flags;
        ci.ulColumnSize = m.size;
        ci.wType = m.wType;
        ci.bPrecision = m.precision;
        ci.bScale = m.scale;
        ci.columnid.eKind = DBKIND_NAME;
        ci.columnid.uName.pwszName = ci.pwszName;
    }
    return S_OK;
}

// The ODBC backend's schema rowsets: tables, primary keys, foreign keys and
// indexes from the driver's catalog functions, in the provider's columns.
#include <algorithm>
#include "platform/mssx/mssx_lexer.h"
#include "platform/oledb/odbp_odbc_internal.h"

namespace odbp_odbc {

namespace {

// ODBC's foreign key rules (SQLForeignKeys) and index types (SQLStatistics).
constexpr int k_rule_cascade = 0;
constexpr int k_rule_set_null = 2;
constexpr int k_rule_set_default = 4;

// A result set already read (the catalog answers put together here).
class held_cursor final : public odbp_cursor {
public:
    explicit held_cursor(mssx_result r) : r_(std::move(r)) {}
    const std::vector<mssx_result_column>& columns() const override { return r_.columns; }
    bool next(std::vector<mssx_value>& row) override
    {
        if (pos_ >= r_.rows.size()) return false;
        row = std::move(r_.rows[pos_++]);
        return true;
    }

private:
    mssx_result r_;
    size_t pos_ = 0;
};

// Every row of a cursor.
std::vector<std::vector<mssx_value>> all_rows(odbp_cursor& c)
{
    std::vector<std::vector<mssx_value>> rows;
    std::vector<mssx_value> row;
    while (c.next(row)) rows.push_back(std::move(row));
    return rows;
}

int64_t int_at(const std::vector<mssx_value>& row, size_t i)
{
    if (i < row.size()) {
        if (auto n = std::get_if<int64_t>(&row[i])) return *n;
        if (auto s = std::get_if<std::string>(&row[i])) return std::atoll(s->c_str());
    }
    return 0;
}

mssx_value text_or_null(const std::string& s) { return s.empty() ? mssx_value() : mssx_value(s); }

bool restricted_out(const mssx_restrictions& r, size_t i, const std::string& value)
{
    return i < r.size() && r[i] && !mssx_iequal(*r[i], value);
}

const char* rule_text(int64_t rule)
{
    switch (rule) {
    case k_rule_cascade:
        return "CASCADE";
    case k_rule_set_null:
        return "SET NULL";
    case k_rule_set_default:
        return "SET DEFAULT";
    default:
        return "NO ACTION";
    }
}

} // namespace

template <class F>
std::vector<std::vector<mssx_value>> odbc_backend::catalog(F call)
{
    auto link = take();
    auto st = static_cast<SQLHSTMT>(link->fresh_statement());
    if (!SQL_SUCCEEDED(call(st))) {
        mssx_error e = diagnostics(SQL_HANDLE_STMT, st, false).front();
        link->close_statement();
        give_back(std::move(link));
        throw e;
    }
    auto c = cursor(std::move(link));
    return all_rows(*c);
}

SQLCHAR* odbc_backend::arg(std::string& s) { return s.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(s.data()); }

SQLSMALLINT odbc_backend::arg_len(const std::string& s) { return s.empty() ? 0 : static_cast<SQLSMALLINT>(s.size()); }

std::unique_ptr<odbp_cursor> odbc_backend::schema_rowset(odbp_schema which, const mssx_restrictions& r)
{
    switch (which) {
    case odbp_schema::tables:
        return tables(r);
    case odbp_schema::primary_keys:
        return primary_keys(r);
    case odbp_schema::foreign_keys:
        return foreign_keys(r);
    case odbp_schema::indexes:
        break;
    }
    return indexes(r);
}

std::vector<std::array<std::string, 4>> odbc_backend::table_list(const mssx_restrictions& r)
{
    std::string schema = r.size() > 1 && r[1] ? *r[1] : "", name = r.size() > 2 && r[2] ? *r[2] : "";
    std::string types = "'TABLE','VIEW'";
    auto rows = catalog([&](SQLHSTMT st) {
        return SQLTables(st, nullptr, 0, arg(schema), arg_len(schema), arg(name), arg_len(name),
                         reinterpret_cast<SQLCHAR*>(types.data()), static_cast<SQLSMALLINT>(types.size()));
    });
    std::vector<std::array<std::string, 4>> out;
    for (auto& row : rows) {
        std::array<std::string, 4> t{text_at(row, 0), text_at(row, 1), text_at(row, 2), text_at(row, 3)};
        if (t[3] != "TABLE" && t[3] != "VIEW") continue;
        if (restricted_out(r, 0, t[0]) || restricted_out(r, 1, t[1]) || restricted_out(r, 2, t[2]) ||
            restricted_out(r, 3, t[3]))
            continue;
        out.push_back(t);
    }
    return out;
}

std::unique_ptr<odbp_cursor> odbc_backend::tables(const mssx_restrictions& r)
{
    mssx_result res;
    res.columns = {mssx_col("TABLE_CATALOG", "nvarchar(128)"), mssx_col("TABLE_SCHEMA", "nvarchar(128)"),
                   mssx_col("TABLE_NAME", "nvarchar(128)"),    mssx_col("TABLE_TYPE", "nvarchar(128)"),
                   mssx_col("TABLE_GUID", "uniqueidentifier"), mssx_col("DESCRIPTION", "nvarchar(4000)"),
                   mssx_col("TABLE_PROPID", "ole_ui4"),        mssx_col("DATE_CREATED", "ole_date"),
                   mssx_col("DATE_MODIFIED", "ole_date")};
    auto list = table_list(r);
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) {
        auto key = [](auto& x) { return mssx_upper(x[3] + "\x01" + x[1] + "\x01" + x[2]); };
        return key(a) < key(b);
    });
    for (auto& t : list)
        res.rows.push_back(
            {t[0], t[1], t[2], t[3], mssx_value(), mssx_value(), mssx_value(), mssx_value(), mssx_value()});
    return std::make_unique<held_cursor>(std::move(res));
}

std::unique_ptr<odbp_cursor> odbc_backend::primary_keys(const mssx_restrictions& r)
{
    mssx_result res;
    res.columns = {mssx_col("TABLE_CATALOG", "nvarchar(128)"),
                   mssx_col("TABLE_SCHEMA", "nvarchar(128)"),
                   mssx_col("TABLE_NAME", "nvarchar(128)"),
                   mssx_col("COLUMN_NAME", "nvarchar(128)"),
                   mssx_col("COLUMN_GUID", "uniqueidentifier"),
                   mssx_col("COLUMN_PROPID", "ole_ui4"),
                   mssx_col("ORDINAL", "ole_ui4"),
                   mssx_col("PK_NAME", "nvarchar(128)")};
    mssx_restrictions tr(3);
    for (size_t i = 0; i < 3 && i < r.size(); ++i) tr[i] = r[i];
    for (auto& t : table_list(tr)) {
        if (t[3] != "TABLE") continue;
        std::string schema = t[1], name = t[2];
        for (auto& row : catalog([&](SQLHSTMT st) {
                 return SQLPrimaryKeys(st, nullptr, 0, arg(schema), arg_len(schema), arg(name), arg_len(name));
             }))
            res.rows.push_back({text_at(row, 0), text_at(row, 1), text_at(row, 2), text_at(row, 3), mssx_value(),
                                mssx_value(), int_at(row, 4), text_at(row, 5)});
    }
    return std::make_unique<held_cursor>(std::move(res));
}

std::unique_ptr<odbp_cursor> odbc_backend::foreign_keys(const mssx_restrictions& r)
{
    mssx_result res;
    res.columns = {mssx_col("PK_TABLE_CATALOG", "nvarchar(128)"),
                   mssx_col("PK_TABLE_SCHEMA", "nvarchar(128)"),
                   mssx_col("PK_TABLE_NAME", "nvarchar(128)"),
                   mssx_col("PK_COLUMN_NAME", "nvarchar(128)"),
                   mssx_col("PK_COLUMN_GUID", "uniqueidentifier"),
                   mssx_col("PK_COLUMN_PROPID", "ole_ui4"),
                   mssx_col("FK_TABLE_CATALOG", "nvarchar(128)"),
                   mssx_col("FK_TABLE_SCHEMA", "nvarchar(128)"),
                   mssx_col("FK_TABLE_NAME", "nvarchar(128)"),
                   mssx_col("FK_COLUMN_NAME", "nvarchar(128)"),
                   mssx_col("FK_COLUMN_GUID", "uniqueidentifier"),
                   mssx_col("FK_COLUMN_PROPID", "ole_ui4"),
                   mssx_col("ORDINAL", "ole_ui4"),
                   mssx_col("UPDATE_RULE", "nvarchar(20)"),
                   mssx_col("DELETE_RULE", "nvarchar(20)"),
                   mssx_col("PK_NAME", "nvarchar(128)"),
                   mssx_col("FK_NAME", "nvarchar(128)"),
                   mssx_col("DEFERRABILITY", "smallint")};
    // by the referencing tables (restrictions 3 to 5), the referenced ones filtered after
    mssx_restrictions tr(3);
    for (size_t i = 0; i < 3 && i + 3 < r.size(); ++i) tr[i] = r[i + 3];
    for (auto& t : table_list(tr)) {
        if (t[3] != "TABLE") continue;
        std::string schema = t[1], name = t[2];
        for (auto& row : catalog([&](SQLHSTMT st) {
                 return SQLForeignKeys(st, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, arg(schema), arg_len(schema),
                                       arg(name), arg_len(name));
             })) {
            if (restricted_out(r, 0, text_at(row, 0)) || restricted_out(r, 1, text_at(row, 1)) ||
                restricted_out(r, 2, text_at(row, 2)))
                continue;
            res.rows.push_back({text_at(row, 0), text_at(row, 1), text_at(row, 2), text_at(row, 3), mssx_value(),
                                mssx_value(), text_at(row, 4), text_at(row, 5), text_at(row, 6), text_at(row, 7),
                                mssx_value(), mssx_value(), int_at(row, 8), std::string(rule_text(int_at(row, 9))),
                                std::string(rule_text(int_at(row, 10))), text_or_null(text_at(row, 12)),
                                text_at(row, 11), int64_t(3)});
        }
    }
    return std::make_unique<held_cursor>(std::move(res));
}

std::unique_ptr<odbp_cursor> odbc_backend::indexes(const mssx_restrictions& r)
{
    mssx_result res;
    res.columns = {mssx_col("TABLE_CATALOG", "nvarchar(128)"),
                   mssx_col("TABLE_SCHEMA", "nvarchar(128)"),
                   mssx_col("TABLE_NAME", "nvarchar(128)"),
                   mssx_col("INDEX_CATALOG", "nvarchar(128)"),
                   mssx_col("INDEX_SCHEMA", "nvarchar(128)"),
                   mssx_col("INDEX_NAME", "nvarchar(128)"),
                   mssx_col("PRIMARY_KEY", "bit"),
                   mssx_col("UNIQUE", "bit"),
                   mssx_col("CLUSTERED", "bit"),
                   mssx_col("TYPE", "ole_ui2"),
                   mssx_col("FILL_FACTOR", "int"),
                   mssx_col("INITIAL_SIZE", "int"),
                   mssx_col("NULLS", "int"),
                   mssx_col("SORT_BOOKMARKS", "bit"),
                   mssx_col("AUTO_UPDATE", "bit"),
                   mssx_col("NULL_COLLATION", "int"),
                   mssx_col("ORDINAL_POSITION", "ole_ui4"),
                   mssx_col("COLUMN_NAME", "nvarchar(128)"),
                   mssx_col("COLUMN_GUID", "uniqueidentifier"),
                   mssx_col("COLUMN_PROPID", "ole_ui4"),
                   mssx_col("COLLATION", "smallint"),
                   mssx_col("CARDINALITY", "ole_ui8"),
                   mssx_col("PAGES", "int"),
                   mssx_col("FILTER_CONDITION", "nvarchar(4000)"),
                   mssx_col("INTEGRATED", "bit")};
    // restrictions: catalog, schema, index name, type, table name
    mssx_restrictions tr(3);
    if (r.size() > 0) tr[0] = r[0];
    if (r.size() > 1) tr[1] = r[1];
    if (r.size() > 4) tr[2] = r[4];
    for (auto& t : table_list(tr)) {
        if (t[3] != "TABLE") continue;
        std::string schema = t[1], name = t[2];
        std::string pk_name;
        for (auto& row : catalog([&](SQLHSTMT st) {
                 return SQLPrimaryKeys(st, nullptr, 0, arg(schema), arg_len(schema), arg(name), arg_len(name));
             }))
            pk_name = text_at(row, 5);
        int64_t table_rows = 0;
        auto rows = catalog([&](SQLHSTMT st) {
            return SQLStatistics(st, nullptr, 0, arg(schema), arg_len(schema), arg(name), arg_len(name), SQL_INDEX_ALL,
                                 SQL_QUICK);
        });
        std::stable_sort(rows.begin(), rows.end(),
                         [](auto& a, auto& b) { return mssx_upper(text_at(a, 5)) < mssx_upper(text_at(b, 5)); });
        for (auto& row : rows) {
            if (int_at(row, 6) == SQL_TABLE_STAT) {
                table_rows = int_at(row, 10);
                continue;
            }
            std::string ix = text_at(row, 5);
            if (ix.empty() || restricted_out(r, 2, ix)) continue;
            bool unique = int_at(row, 3) == 0, clustered = int_at(row, 6) == SQL_INDEX_CLUSTERED;
            res.rows.push_back(
                {t[0],
                 t[1],
                 t[2],
                 t[0],
                 t[1],
                 ix,
                 int64_t(mssx_iequal(ix, pk_name)),
                 int64_t(unique),
                 int64_t(clustered),
                 int64_t(1),
                 int64_t(0),
                 mssx_value(),
                 int64_t(unique ? 1 : 0),
                 int64_t(0),
                 int64_t(1),
                 int64_t(4),
                 int_at(row, 7),
                 text_at(row, 8),
                 mssx_value(),
                 mssx_value(),
                 int64_t(1),
                 row.size() > 10 && !mssx_is_null(row[10]) ? mssx_value(int_at(row, 10)) : mssx_value(table_rows),
                 mssx_value(),
                 text_or_null(text_at(row, 12)),
                 int64_t(clustered)});
        }
    }
    return std::make_unique<held_cursor>(std::move(res));
}

} // namespace odbp_odbc

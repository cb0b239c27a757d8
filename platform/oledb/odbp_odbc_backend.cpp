// The provider's backend for real servers: ODBC through unixODBC, with
// FreeTDS's driver unless TVX_ODBC_DRIVER names another one. This file holds
// its batches, tables and bulk appends; the catalog, result sets, types,
// diagnostics and connections have files of their own.
#include "platform/mssx/mssx_lexer.h"
#include "platform/oledb/odbp_odbc_internal.h"

namespace odbp_odbc {

namespace {

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string quoted_name(const std::string& name)
{
    std::string out = "[";
    for (char c : name) {
        if (c == ']') out += ']';
        out += c;
    }
    return out + "]";
}

// A value as a T-SQL literal for the column's type.
std::string literal(const mssx_type& t, const mssx_value& v)
{
    if (mssx_is_null(v)) return "NULL";
    if (auto b = std::get_if<mssx_blob>(&v)) return hex(b->bytes);
    if (auto n = std::get_if<int64_t>(&v)) return std::to_string(*n);
    if (auto d = std::get_if<double>(&v)) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        return buf;
    }
    const std::string& s = std::get<std::string>(v);
    if (t.is_binary()) return hex(s);
    if (t.is_integer() || t.is_exact_decimal() || t.is_float() || t.name == "bit") return s;
    std::string out = "N'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

} // namespace

std::string text_at(const std::vector<mssx_value>& row, size_t i)
{
    if (i >= row.size() || mssx_is_null(row[i])) return {};
    if (auto s = std::get_if<std::string>(&row[i])) return *s;
    if (auto n = std::get_if<int64_t>(&row[i])) return std::to_string(*n);
    return {};
}

odbc_backend::odbc_backend(const odbp_login& l) : cs_(odbp_odbc_connection_string(l))
{
    // FreeTDS runs one statement at a time on a connection: every open
    // result set keeps a connection of its own (see take())
    idle_.push_back(std::make_shared<odbp_odbc_link>(cs_));
}

odbp_batch odbc_backend::execute(const std::string& batch)
{
    odbp_batch b;
    auto link = take();
    auto st = static_cast<SQLHSTMT>(link->fresh_statement());
    std::string text = batch;
    SQLRETURN rc = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    while (true) {
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) {
            for (auto& e : diagnostics(SQL_HANDLE_STMT, st, false)) b.errors.push_back(e);
        } else {
            SQLSMALLINT cols = 0;
            SQLNumResultCols(st, &cols);
            if (cols > 0) {
                b.result = cursor(std::move(link));
                return b;
            }
            SQLLEN n = -1;
            if (SQL_SUCCEEDED(SQLRowCount(st, &n)) && n >= 0)
                b.rows_affected = (b.rows_affected < 0 ? 0 : b.rows_affected) + n;
        }
        rc = SQLMoreResults(st);
    }
    link->close_statement();
    give_back(std::move(link));
    return b;
}

std::unique_ptr<odbp_cursor> odbc_backend::open_table(const std::string& name)
{
    odbp_batch b = execute("SELECT * FROM " + odbp_held_name(name));
    if (!b.errors.empty()) throw b.errors.front();
    if (!b.result) throw mssx_error(208, "Invalid object name '" + name + "'.", 16);
    return std::move(b.result);
}

void odbc_backend::create_table(const std::string& name, const std::vector<mssx_new_column>& cols)
{
    std::string sql = "CREATE TABLE " + odbp_held_name(name) + " (";
    for (size_t i = 0; i < cols.size(); ++i) {
        const mssx_new_column& c = cols[i];
        sql += (i ? ", " : "") + quoted_name(c.name) + " " + c.type.sql_text();
        if (c.identity) sql += " IDENTITY(1,1)";
        sql += c.nullable ? " NULL" : " NOT NULL";
        if (c.default_sql) sql += " DEFAULT " + *c.default_sql;
    }
    sql += ")";
    odbp_batch b = execute(sql);
    if (!b.errors.empty()) throw b.errors.front();
}

std::vector<mssx_result_column> odbc_backend::table_columns(const std::string& name)
{
    odbp_batch b = execute("SELECT * FROM " + odbp_held_name(name) + " WHERE 1 = 0");
    if (!b.errors.empty()) throw b.errors.front();
    if (!b.result) throw mssx_error(208, "Invalid object name '" + name + "'.", 16);
    std::vector<mssx_result_column> cols = b.result->columns();
    identity_[name] = identity_column_of(name);
    return cols;
}

std::vector<mssx_error> odbc_backend::bulk_append(const std::string& table, const std::vector<mssx_result_column>& cols,
                                                  const std::vector<std::vector<std::optional<mssx_value>>>& rows,
                                                  bool keep_identity)
{
    // plain INSERTs, many to a batch; each row's failure is its own
    constexpr size_t k_rows_per_batch = 200;
    std::string identity = identity_.count(table) ? identity_[table] : identity_column_of(table);
    std::string held = odbp_held_name(table);
    std::vector<mssx_error> errors;
    std::string batch;
    size_t in_batch = 0;
    auto flush = [&] {
        if (batch.empty()) return;
        if (keep_identity && !identity.empty())
            batch = "SET IDENTITY_INSERT " + held + " ON;\n" + batch + "SET IDENTITY_INSERT " + held + " OFF;\n";
        for (auto& e : execute(batch).errors) errors.push_back(e);
        batch.clear();
        in_batch = 0;
    };
    for (auto& row : rows) {
        std::string names, values;
        for (size_t i = 0; i < cols.size() && i < row.size(); ++i) {
            if (!row[i]) continue; // the column's default
            if (!keep_identity && mssx_iequal(cols[i].name, identity)) continue;
            names += (names.empty() ? "" : ", ") + quoted_name(cols[i].name);
            values += (values.empty() ? "" : ", ") + literal(cols[i].type, *row[i]);
        }
        batch += names.empty() ? "INSERT INTO " + held + " DEFAULT VALUES;\n"
                               : "INSERT INTO " + held + " (" + names + ") VALUES (" + values + ");\n";
        if (++in_batch == k_rows_per_batch) flush();
    }
    flush();
    return errors;
}

std::string odbc_backend::identity_column_of(const std::string& table)
{
    odbp_batch b = execute("SELECT * FROM " + odbp_held_name(table) + " WHERE 1 = 0");
    if (!b.errors.empty() || !b.result) return {};
    if (!last_identity_.empty()) return last_identity_; // noted when the cursor was made
    b.result.reset();
    // a driver that does not flag it: the catalog knows
    std::string name = odbp_held_name(table), quoted;
    for (char c : name) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    odbp_batch ask =
        execute("SELECT name FROM sys.columns WHERE object_id = OBJECT_ID(N'" + quoted + "') AND is_identity = 1");
    std::vector<mssx_value> row;
    if (ask.errors.empty() && ask.result && ask.result->next(row) && !row.empty()) return text_at(row, 0);
    return {};
}

std::unique_ptr<odbp_cursor> odbc_backend::cursor(std::shared_ptr<odbp_odbc_link> link)
{
    auto st = static_cast<SQLHSTMT>(link->statement());
    last_identity_.clear();
    SQLSMALLINT n = 0;
    SQLNumResultCols(st, &n);
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(n); ++i) {
        SQLLEN auto_unique = 0;
        SQLColAttribute(st, i, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &auto_unique);
        if (auto_unique == SQL_TRUE) {
            SQLCHAR name[512] = {};
            SQLSMALLINT len = 0;
            SQLColAttribute(st, i, SQL_DESC_NAME, name, sizeof name, &len, nullptr);
            last_identity_ = reinterpret_cast<char*>(name);
        }
    }
    std::weak_ptr<odbc_backend> self = weak_from_this();
    return make_cursor(std::move(link), [self](std::shared_ptr<odbp_odbc_link> back) {
        if (auto b = self.lock()) b->give_back(std::move(back));
    });
}

std::shared_ptr<odbp_odbc_link> odbc_backend::take()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!idle_.empty()) {
            auto l = std::move(idle_.back());
            idle_.pop_back();
            return l;
        }
    }
    return std::make_shared<odbp_odbc_link>(cs_);
}

void odbc_backend::give_back(std::shared_ptr<odbp_odbc_link> l)
{
    constexpr size_t k_idle_kept = 4;
    std::lock_guard<std::mutex> g(lock_);
    if (idle_.size() < k_idle_kept) idle_.push_back(std::move(l));
}

} // namespace odbp_odbc

std::shared_ptr<odbp_backend> odbp_open_odbc(const odbp_login& login)
{
    return std::make_shared<odbp_odbc::odbc_backend>(login);
}

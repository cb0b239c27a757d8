// Internals shared by the files of the provider's ODBC backend. The ODBC
// headers are included only by these files (they define DWORD and BOOL globally).
#pragma once
#include <sql.h>
#include <sqlext.h>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "platform/oledb/odbp_backend.h"
#include "platform/oledb/odbp_odbc_link.h"

namespace odbp_odbc {

// The server's numbers for a connection that did not get through and for a
// lost connection (what the embedded backend reports too).
constexpr int k_server_unreachable = 17;
const std::string k_unreachable_text =
    "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.";
// The number of a failure the driver reports without one of the server's (RAISERROR's first user number).
constexpr int k_driver_failure = 50000;
constexpr int k_error_severity = 16;

// The diagnostics of a handle as server errors (connecting: of a connection
// that did not get through).
std::vector<mssx_error> diagnostics(SQLSMALLINT type, SQLHANDLE h, bool connecting);
[[noreturn]] void throw_diag(SQLSMALLINT type, SQLHANDLE h, bool connecting);

// The type of a result column as the embedded server names it.
mssx_type type_of_column(SQLHSTMT st, SQLUSMALLINT i, SQLSMALLINT sql_type, SQLULEN size, SQLSMALLINT digits);

enum class fetch_as { integer, real, bytes, timestamp, time_of_day, offset_timestamp, variant, text };

// How a column of the type is asked of the driver.
fetch_as how_to_fetch(const mssx_type& t);

// The rows of the current result set of the link's statement; `done` gets
// the connection back once the last row was read.
std::unique_ptr<odbp_cursor> make_cursor(std::shared_ptr<odbp_odbc_link> link,
                                         std::function<void(std::shared_ptr<odbp_odbc_link>)> done);

// The text of a row's column (a number as its digits); empty for NULL.
std::string text_at(const std::vector<mssx_value>& row, size_t i);

class odbc_backend final : public odbp_backend, public std::enable_shared_from_this<odbc_backend> {
public:
    explicit odbc_backend(const odbp_login& l);

    odbp_batch execute(const std::string& batch) override;
    std::unique_ptr<odbp_cursor> open_table(const std::string& name) override;
    std::unique_ptr<odbp_cursor> schema_rowset(odbp_schema which, const mssx_restrictions& r) override;
    void create_table(const std::string& name, const std::vector<mssx_new_column>& cols) override;
    std::vector<mssx_result_column> table_columns(const std::string& name) override;
    std::vector<mssx_error> bulk_append(const std::string& table, const std::vector<mssx_result_column>& cols,
                                        const std::vector<std::vector<std::optional<mssx_value>>>& rows,
                                        bool keep_identity) override;

private:
    std::string identity_column_of(const std::string& table);
    std::unique_ptr<odbp_cursor> cursor(std::shared_ptr<odbp_odbc_link> link);
    // A connection with no open result set: an idle one, else a new one.
    std::shared_ptr<odbp_odbc_link> take();
    void give_back(std::shared_ptr<odbp_odbc_link> l);

    // Runs a catalog function on a fresh statement and reads its rows.
    template <class F>
    std::vector<std::vector<mssx_value>> catalog(F call);
    static SQLCHAR* arg(std::string& s);
    static SQLSMALLINT arg_len(const std::string& s);
    // The user tables and views (schema, name, type) matching the restrictions.
    std::vector<std::array<std::string, 4>> table_list(const mssx_restrictions& r);
    std::unique_ptr<odbp_cursor> tables(const mssx_restrictions& r);
    std::unique_ptr<odbp_cursor> primary_keys(const mssx_restrictions& r);
    std::unique_ptr<odbp_cursor> foreign_keys(const mssx_restrictions& r);
    std::unique_ptr<odbp_cursor> indexes(const mssx_restrictions& r);

    std::string cs_;
    std::mutex lock_;
    std::vector<std::shared_ptr<odbp_odbc_link>> idle_;
    std::map<std::string, std::string> identity_; // by table: its identity column
    std::string last_identity_;
};

} // namespace odbp_odbc

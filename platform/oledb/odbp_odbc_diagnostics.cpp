// The ODBC backend's diagnostics: the records of a handle read as the
// server's errors, or as the driver's when the server gave none.
#include <algorithm>
#include "platform/oledb/odbp_odbc_internal.h"

namespace odbp_odbc {

namespace {

constexpr SQLINTEGER k_free_tds_client_errors = 20000;

// Strips the "[vendor][driver][SQL Server]" prefixes: the server's own text remains.
std::string server_text(std::string m)
{
    while (!m.empty() && m.front() == '[') {
        size_t close = m.find(']');
        if (close == std::string::npos) break;
        m.erase(0, close + 1);
    }
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    return m;
}

// One diagnostic record of the driver manager or the driver as the user reads
// it: the component's text, then its SQLSTATE and native error.
std::string driver_record_text(const std::string& raw, const std::string& state, SQLINTEGER native)
{
    std::string text = raw;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text + " (SQLSTATE " + state + ", native error " + std::to_string(native) + ")";
}

} // namespace

// The diagnostics of a handle as server errors. Records without a server
// number (the driver manager's and the driver's own) count only when there is
// no server record; they keep their SQLSTATE, native error and text, after the
// product's own text for a connection that did not get through.
std::vector<mssx_error> diagnostics(SQLSMALLINT type, SQLHANDLE h, bool connecting)
{
    std::vector<mssx_error> server;
    std::vector<std::string> details;
    bool unreachable = connecting;
    std::string first_driver_text;
    for (SQLSMALLINT i = 1; i < 64; ++i) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        std::vector<SQLCHAR> text(1024);
        SQLRETURN rc =
            SQLGetDiagRec(type, h, i, state, &native, text.data(), static_cast<SQLSMALLINT>(text.size()), &len);
        if (rc == SQL_SUCCESS_WITH_INFO && len >= static_cast<SQLSMALLINT>(text.size())) {
            text.resize(static_cast<size_t>(len) + 1);
            rc = SQLGetDiagRec(type, h, i, state, &native, text.data(), static_cast<SQLSMALLINT>(text.size()), &len);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        std::string st(reinterpret_cast<char*>(state));
        std::string raw(reinterpret_cast<char*>(text.data()), std::min<size_t>(static_cast<size_t>(len), text.size()));
        std::string msg = server_text(raw);
        // the server's own messages carry the "[SQL Server]" component; FreeTDS
        // numbers its client library's connection failures from 20000
        bool from_server =
            raw.find("[SQL Server]") != std::string::npos &&
            !(st.starts_with("08") && native >= k_free_tds_client_errors && native < k_free_tds_client_errors + 10000);
        if (from_server && native != 0) {
            if (!st.starts_with("01")) server.emplace_back(static_cast<int>(native), msg, 16);
            continue;
        }
        // informational records (database changed and the like) tell why only
        // when something failed to connect: a driver library that cannot be
        // loaded is one
        if (st.starts_with("01") && !connecting) continue;
        details.push_back(driver_record_text(raw, st, native));
        if (st.starts_with("08")) unreachable = true;
        if (first_driver_text.empty() && !st.starts_with("01")) first_driver_text = driver_record_text(msg, st, native);
    }
    if (!server.empty()) return server;
    std::string joined;
    for (const std::string& d : details) joined += "\n" + d;
    if (unreachable) return {mssx_error(k_server_unreachable, k_unreachable_text + joined, 16)};
    if (details.empty()) return {mssx_error(50000, "The ODBC driver failed without a message.", 16)};
    // the first failure in the server's words, every record after it
    return {mssx_error(50000, first_driver_text.empty() ? joined.substr(1) : first_driver_text + joined, 16)};
}

[[noreturn]] void throw_diag(SQLSMALLINT type, SQLHANDLE h, bool connecting)
{
    throw diagnostics(type, h, connecting).front();
}

} // namespace odbp_odbc

// The ODBC backend's connections: the environment, the driver and the
// connection string of a login, and one connection with its statement.
#include <glob.h>
#include <unistd.h>
#include <cctype>
#include <cstdlib>
#include "platform/oledb/odbp_odbc_internal.h"

using namespace odbp_odbc;

namespace {

SQLHENV environment()
{
    static SQLHENV env = [] {
        SQLHENV e = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e)))
            throw mssx_error(k_server_unreachable, "The ODBC driver manager could not be started.", 16);
        SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    return env;
}

std::string braced(const std::string& v)
{
    std::string out = "{";
    for (char c : v) {
        if (c == '}') out += '}';
        out += c;
    }
    return out + "}";
}

} // namespace

std::string odbp_odbc_driver_path()
{
    // FreeTDS's driver where Debian and a local build put it.
    for (const char* pattern :
         {"/usr/lib/*/odbc/libtdsodbc.so", "/usr/lib/odbc/libtdsodbc.so", "/usr/lib64/libtdsodbc.so",
          "/usr/local/lib/libtdsodbc.so", "/usr/local/lib/odbc/libtdsodbc.so"}) {
        glob_t g{};
        if (glob(pattern, 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
            std::string found = g.gl_pathv[0];
            globfree(&g);
            return found;
        }
        globfree(&g);
    }
    return {};
}

std::string odbp_odbc_connection_string(const odbp_login& l)
{
    const char* chosen = std::getenv("TVX_ODBC_DRIVER");
    std::string driver = chosen && *chosen ? chosen : odbp_odbc_driver_path();
    if (driver.empty())
        throw mssx_error(k_server_unreachable,
                         "No ODBC driver for SQL Server was found: install tdsodbc or set TVX_ODBC_DRIVER.", 16);
    std::string lower = driver;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool freetds = lower.find("tds") != std::string::npos;

    std::string host = l.data_source, port, instance;
    if (size_t comma = host.find(','); comma != std::string::npos) {
        port = host.substr(comma + 1);
        host.erase(comma);
    }
    if (size_t slash = host.find('\\'); slash != std::string::npos) {
        instance = host.substr(slash + 1);
        host.erase(slash);
    }
    std::string cs = "DRIVER=" + braced(driver) + ";";
    if (freetds) {
        // FreeTDS: the port apart; an instance is looked up by the driver; the
        // protocol version that carries the date-time and max types
        cs += "SERVER=" + braced(instance.empty() ? host : host + "\\" + instance) + ";";
        if (!port.empty()) cs += "PORT=" + port + ";";
        cs += "TDS_Version=7.4;ClientCharset=UTF-8;";
    } else {
        cs += "SERVER=" + braced(l.data_source) + ";";
    }
    if (l.integrated)
        cs += "Trusted_Connection=Yes;";
    else
        cs += "UID=" + braced(l.user) + ";PWD=" + braced(l.password) + ";";
    if (!l.catalog.empty()) cs += "DATABASE=" + braced(l.catalog) + ";";
    if (const char* extra = std::getenv("TVX_ODBC_EXTRA"); extra && *extra) cs += extra;
    return cs;
}

// --- one connection --------------------------------------------------------

odbp_odbc_link::odbp_odbc_link(const std::string& connection_string)
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment(), &dbc_)))
        throw mssx_error(k_server_unreachable, k_unreachable_text, 16);
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(15)), 0);
    std::string cs = connection_string;
    SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        std::vector<mssx_error> e = diagnostics(SQL_HANDLE_DBC, dbc_, true);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = SQL_NULL_HDBC;
        throw e.front();
    }
}

odbp_odbc_link::~odbp_odbc_link()
{
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    if (dbc_ != SQL_NULL_HDBC) {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }
}

void* odbp_odbc_link::fresh_statement()
{
    if (stmt_ != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        stmt_ = SQL_NULL_HSTMT;
    }
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_))) throw_diag(SQL_HANDLE_DBC, dbc_, false);
    return stmt_;
}

void odbp_odbc_link::close_statement()
{
    if (stmt_ != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        stmt_ = SQL_NULL_HSTMT;
    }
}

// The SQL functions of a connection that answer from its catalog and server
// (OBJECT_ID, OBJECT_NAME, SCHEMA_NAME, DB_NAME, DB_ID, USER_NAME,
// SERVERPROPERTY), with GETDATE and NEWID.
#include <unistd.h>
#include "platform/embedded/embedded_clock.h"
#include "platform/mssx/mssx_catalog.h"
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_expr_functions.h"

namespace {

mssx_connection* conn_of(sqlite3_context* ctx) { return static_cast<mssx_connection*>(sqlite3_user_data(ctx)); }

void fn_getdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    std::string s = embedded::now_text(3);
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void fn_newid(sqlite3_context* ctx, int, sqlite3_value**)
{
    std::string s = mssx_new_guid();
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

std::vector<std::string> split_object_text(const std::string& in)
{
    std::vector<std::string> parts;
    std::string cur;
    bool br = false, q = false;
    for (char ch : in) {
        if (br) {
            if (ch == ']')
                br = false;
            else
                cur += ch;
            continue;
        }
        if (q) {
            if (ch == '"')
                q = false;
            else
                cur += ch;
            continue;
        }
        if (ch == '[')
            br = true;
        else if (ch == '"')
            q = true;
        else if (ch == '.') {
            parts.push_back(cur);
            cur.clear();
        } else
            cur += ch;
    }
    parts.push_back(cur);
    return parts;
}

void fn_object_id(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const unsigned char* t = sqlite3_value_text(argv[0]);
    if (!t) {
        sqlite3_result_null(ctx);
        return;
    }
    auto parts = split_object_text(reinterpret_cast<const char*>(t));
    std::string sch, name;
    mssx_split_object(parts, sch, name);
    auto o = conn_of(ctx)->catalog().find_object(sch, name);
    if (o)
        sqlite3_result_int64(ctx, o->object_id);
    else
        sqlite3_result_null(ctx);
}

void fn_object_name(sqlite3_context* ctx, int, sqlite3_value** argv, bool schema)
{
    auto o = conn_of(ctx)->catalog().object_by_id(static_cast<int64_t>(sqlite3_value_int64(argv[0])));
    if (!o) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string& s = schema ? o->schema : o->name;
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}
void fn_object_name1(sqlite3_context* ctx, int n, sqlite3_value** argv)
{
    (void)n;
    fn_object_name(ctx, n, argv, false);
}
void fn_object_schema_name(sqlite3_context* ctx, int n, sqlite3_value** argv) { fn_object_name(ctx, n, argv, true); }

void fn_schema_name(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc == 0) {
        sqlite3_result_text(ctx, "dbo", 3, SQLITE_STATIC);
        return;
    }
    auto& state = conn_of(ctx)->state();
    const int64_t id = sqlite3_value_int64(argv[0]);
    if (state.system_views_key.empty()) {
        // views not built by this connection: read them as they are
        auto st = state.db.prepare("SELECT name FROM temp.\"sys.schemas\" WHERE schema_id=?1");
        st.bind(1, id);
        if (!st.step()) return sqlite3_result_null(ctx);
        std::string s = st.text(0);
        sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        return;
    }
    if (state.schema_names_key != state.system_views_key) {
        state.schema_names.clear();
        auto st = state.db.prepare("SELECT schema_id, name FROM temp.\"sys.schemas\"");
        while (st.step()) state.schema_names.emplace(st.integer(0), st.text(1));
        state.schema_names_key = state.system_views_key;
    }
    auto it = state.schema_names.find(id);
    if (it == state.schema_names.end()) return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, it->second.c_str(), static_cast<int>(it->second.size()), SQLITE_TRANSIENT);
}

void fn_db_name(sqlite3_context* ctx, int, sqlite3_value**)
{
    const std::string& s = conn_of(ctx)->database();
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void fn_user_name(sqlite3_context* ctx, int, sqlite3_value**)
{
    const std::string& s = conn_of(ctx)->login();
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void fn_db_id(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    mssx_connection& c = *conn_of(ctx);
    std::string name = c.database();
    if (argc == 1) {
        const unsigned char* t = sqlite3_value_text(argv[0]);
        if (!t) return sqlite3_result_null(ctx);
        name = reinterpret_cast<const char*>(t);
    }
    int64_t id = c.server().database_id(name);
    if (id == 0) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, id);
}

// The text between the first " - " of the banner and the blank after it: "16.0.1000.6".
std::string banner_version(const std::string& banner)
{
    size_t p = banner.find(" - ");
    if (p == std::string::npos) return {};
    p += 3;
    size_t e = banner.find_first_of(" \t\n", p);
    return banner.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

// "Developer Edition (64-bit)" from the banner's last line.
std::string banner_edition(const std::string& banner)
{
    size_t e = banner.find(" Edition");
    if (e == std::string::npos) return "Developer Edition (64-bit)";
    size_t b = banner.find_last_of("\t\n", e);
    b = b == std::string::npos ? 0 : b + 1;
    size_t end = e + 8;
    if (banner.compare(end, 9, " (64-bit)") == 0) end += 9;
    return banner.substr(b, end - b);
}

// The engine edition SERVERPROPERTY reports for an edition name.
constexpr int k_engine_edition_standard = 2;
constexpr int k_engine_edition_enterprise = 3; // also Developer and Evaluation
constexpr int k_engine_edition_express = 4;
constexpr int k_engine_edition_azure = 5;

void fn_serverproperty(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    mssx_connection& c = *conn_of(ctx);
    const unsigned char* t = sqlite3_value_text(argv[0]);
    if (!t) return sqlite3_result_null(ctx);
    std::string p = mssx_upper(reinterpret_cast<const char*>(t));
    const std::string banner = c.server().version();
    bool azure = mssx_server::is_azure_banner(banner);
    std::string edition = azure ? std::string("SQL Azure") : banner_edition(banner);
    auto text = [&](const std::string& s) {
        sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    };
    if (p == "PRODUCTVERSION") return text(banner_version(banner));
    if (p == "PRODUCTMAJORVERSION") return text(std::to_string(mssx_server::major_version_of(banner)));
    if (p == "PRODUCTLEVEL") {
        size_t a = banner.find('('), b = banner.find(')');
        bool level =
            a != std::string::npos && b > a && banner.compare(a, 4, "(X64") != 0 && banner.compare(a, 6, "(Intel") != 0;
        return text(level ? banner.substr(a + 1, b - a - 1) : std::string("RTM"));
    }
    if (p == "EDITION") return text(edition);
    if (p == "ENGINEEDITION") {
        int n = azure                                           ? k_engine_edition_azure
                : edition.find("Express") != std::string::npos  ? k_engine_edition_express
                : edition.find("Standard") != std::string::npos ? k_engine_edition_standard
                                                                : k_engine_edition_enterprise;
        return sqlite3_result_int(ctx, n);
    }
    if (p == "SERVERNAME" || p == "MACHINENAME" || p == "COMPUTERNAMEPHYSICALNETBIOS") return text("LOCALHOST");
    if (p == "COLLATION") return text("SQL_Latin1_General_CP1_CI_AS");
    if (p == "ISINTEGRATEDSECURITYONLY" || p == "ISCLUSTERED" || p == "ISFULLTEXTINSTALLED" || p == "ISHADRENABLED" ||
        p == "ISSINGLEUSER")
        return sqlite3_result_int(ctx, 0);
    if (p == "PROCESSID") return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(::getpid()));
    sqlite3_result_null(ctx); // INSTANCENAME of a default instance, and properties the server has not
}

} // namespace

void mssx_register_functions(mssx_connection& c)
{
    sqlite3* db = c.state().db.get();
    int flags = SQLITE_UTF8;
    sqlite3_create_function(db, "mssx_getdate", 0, flags, &c, fn_getdate, nullptr, nullptr);
    sqlite3_create_function(db, "mssx_newid", 0, flags, &c, fn_newid, nullptr, nullptr);
    sqlite3_create_function(db, "object_id", 1, flags, &c, fn_object_id, nullptr, nullptr);
    sqlite3_create_function(db, "object_id", 2, flags, &c, fn_object_id, nullptr, nullptr);
    sqlite3_create_function(db, "object_name", 1, flags, &c, fn_object_name1, nullptr, nullptr);
    sqlite3_create_function(db, "object_schema_name", 1, flags, &c, fn_object_schema_name, nullptr, nullptr);
    sqlite3_create_function(db, "schema_name", 0, flags, &c, fn_schema_name, nullptr, nullptr);
    sqlite3_create_function(db, "schema_name", 1, flags, &c, fn_schema_name, nullptr, nullptr);
    sqlite3_create_function(db, "db_name", 0, flags, &c, fn_db_name, nullptr, nullptr);
    sqlite3_create_function(db, "user_name", 0, flags, &c, fn_user_name, nullptr, nullptr);
    sqlite3_create_function(db, "suser_sname", 0, flags, &c, fn_user_name, nullptr, nullptr);
    sqlite3_create_function(db, "db_id", 0, flags, &c, fn_db_id, nullptr, nullptr);
    sqlite3_create_function(db, "db_id", 1, flags, &c, fn_db_id, nullptr, nullptr);
    sqlite3_create_function(db, "serverproperty", 1, flags, &c, fn_serverproperty, nullptr, nullptr);
    mssx_register_expression_functions(db);
}

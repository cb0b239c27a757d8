// The embedded Oracle's session: logging on, making a service, preparing and
// running statements, and ending transactions.
#include "platform/eora/eora_session_impl.h"

#include "platform/eora/eora_inject.h"
#include "platform/eora/eora_privileges.h"
#include "platform/eora/eora_text.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace eora {

namespace {

std::atomic<int> lock_timeout_ms{3000};
std::atomic<bool> query_reuse{true};

const char* dictionary_sql = R"SQL(
CREATE TABLE _ora_settings(name TEXT PRIMARY KEY, value TEXT);
CREATE TABLE _ora_users(username TEXT PRIMARY KEY, password TEXT, external INTEGER NOT NULL DEFAULT 0,
  user_id INTEGER, created TEXT, default_tablespace TEXT DEFAULT 'USERS', quota TEXT);
CREATE TABLE _ora_objects(object_id INTEGER PRIMARY KEY AUTOINCREMENT, owner TEXT, object_name TEXT,
  object_type TEXT, namespace INTEGER, created TEXT, UNIQUE(owner, namespace, object_name));
CREATE TABLE _ora_tables(owner TEXT, table_name TEXT, object_id INTEGER, sqlite_name TEXT UNIQUE, kind TEXT,
  iot_type TEXT, temporary TEXT DEFAULT 'N', nested TEXT DEFAULT 'NO', view_text TEXT, PRIMARY KEY(owner, table_name));
CREATE TABLE _ora_columns(owner TEXT, table_name TEXT, column_name TEXT, column_id INTEGER, data_type TEXT,
  data_length INTEGER, data_precision INTEGER, data_scale INTEGER, nullable TEXT, data_default TEXT,
  kind INTEGER, length INTEGER, precision INTEGER, scale INTEGER, has_precision INTEGER,
  PRIMARY KEY(owner, table_name, column_name));
CREATE TABLE _ora_sequences(sequence_owner TEXT, sequence_name TEXT, min_value TEXT, max_value TEXT,
  increment_by TEXT, cycle_flag TEXT, order_flag TEXT, cache_size INTEGER, last_number TEXT,
  PRIMARY KEY(sequence_owner, sequence_name));
CREATE TABLE _ora_triggers(owner TEXT, trigger_name TEXT, table_owner TEXT, table_name TEXT, column_name TEXT,
  seq_owner TEXT, seq_name TEXT, understood INTEGER, when_null INTEGER, body TEXT, PRIMARY KEY(owner, trigger_name));
CREATE TABLE _ora_constraints(owner TEXT, constraint_name TEXT, constraint_type TEXT, table_name TEXT,
  r_owner TEXT, r_constraint_name TEXT, delete_rule TEXT, index_owner TEXT, index_name TEXT,
  search_condition TEXT, generated TEXT, PRIMARY KEY(owner, constraint_name));
CREATE TABLE _ora_cons_columns(owner TEXT, constraint_name TEXT, table_name TEXT, column_name TEXT, position INTEGER);
CREATE TABLE _ora_indexes(owner TEXT, index_name TEXT, table_owner TEXT, table_name TEXT, uniqueness TEXT,
  generated TEXT, sqlite_name TEXT, is_expr INTEGER, constraint_name TEXT, PRIMARY KEY(owner, index_name));
CREATE TABLE _ora_ind_columns(index_owner TEXT, index_name TEXT, table_owner TEXT, table_name TEXT,
  column_name TEXT, column_position INTEGER, expression TEXT);
CREATE TABLE _ora_comments(owner TEXT, table_name TEXT, column_name TEXT, comments TEXT,
  PRIMARY KEY(owner, table_name, column_name));
)SQL";

} // namespace

// ---------------------------------------------------------------- session

session::session(const std::string& file, const std::string& user, const std::string& password)
    : p_(std::make_unique<impl>())
{
    p_->settings = &settings_;
    p_->reuse_queries = query_reuse.load();
    // Serialized: a session attaching from another thread may have this
    // connection give the file back (sole_writer).
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) raise(12514);
    int rc = sqlite3_open_v2(file.c_str(), &p_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) raise(12514);
    // Its header says how long the file must be.
    p_->watch = std::make_unique<file_watch>(file, p_->db);
    sqlite3_busy_timeout(p_->db, lock_timeout_ms.load());
    p_->solo = std::make_unique<sole_writer>(file, p_->db, lock_timeout_ms.load());
    sqlite3_extended_result_codes(p_->db, 1);
    // A double-quoted name is always a name, never a text literal.
    sqlite3_db_config(p_->db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(p_->db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(p_->db, "SELECT name, value FROM _ora_settings", -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            raise(12514);
        }
        stmt_ptr hold(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            auto* v = sqlite3_column_text(st, 1);
            std::string val = v ? reinterpret_cast<const char*>(v) : "";
            if (n == "banner")
                settings_.banner = val;
            else if (n == "max_identifier_length")
                settings_.max_ident = static_cast<size_t>(std::atoi(val.c_str()));
            else if (n == "max_page_count")
                settings_.max_pages = std::atoll(val.c_str());
            else if (n == "character_set")
                settings_.charset = val;
            else if (n == "national_character_set")
                settings_.ncharset = val;
        }
    }
    // A small page cache: a row load touches only the last pages of a table
    // and its keys, and memory then stays the same however many rows it has.
    p_->exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF; PRAGMA wal_autocheckpoint=20000; "
        "PRAGMA cache_size=-2048;");
    // A foreign key that cascades within its own table reaches every generation.
    p_->exec("PRAGMA recursive_triggers=ON");
    if (settings_.max_pages > 0) p_->exec("PRAGMA max_page_count=" + std::to_string(settings_.max_pages));
    std::string u = user;
    if (u.size() >= 2 && u.front() == '"' && u.back() == '"')
        u = u.substr(1, u.size() - 2);
    else
        u = upper(u);
    sqlite3_stmt* st = p_->cached("SELECT password, external FROM _ora_users WHERE username=?1");
    bind_text(st, 1, u);
    bool ok = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        auto* pw = sqlite3_column_text(st, 0);
        ok = sqlite3_column_int(st, 1) == 0 && pw && password == reinterpret_cast<const char*>(pw);
    }
    sqlite3_reset(st);
    if (!ok) raise(1017);
    user_ = u;
    p_->user = u;
    p_->ensure_privilege_tables();
    if (!p_->has(priv::create_session)) raise(1045, u);
    p_->register_functions();
    p_->ensure_dictionary_indexes();
    p_->create_views();
}

session::~session() = default;

void session::set_lock_timeout_ms(int ms) { lock_timeout_ms = ms; }

#ifdef TVX_TEST_HOOKS
void session::set_query_reuse(bool on) { query_reuse = on; }
#endif

size_t session::prepared_statements() const
{
    size_t n = 0;
    for (sqlite3_stmt* st = sqlite3_next_stmt(p_->db, nullptr); st; st = sqlite3_next_stmt(p_->db, st)) ++n;
    return n;
}

#ifdef TVX_TEST_HOOKS
void session::set_size_limit(const std::string& file, int64_t pages)
{
    embedded::sqlite_db db;
    try {
        db.open(file, SQLITE_OPEN_READWRITE);
    } catch (const embedded::sqlite_error&) {
        raise(12514);
    }
    sqlite3_busy_timeout(db.get(), lock_timeout_ms.load());
    try {
        db.exec("INSERT OR REPLACE INTO _ora_settings VALUES('max_page_count', '" + std::to_string(pages) + "')");
    } catch (const embedded::sqlite_error&) {
        raise(600, "size limit");
    }
}
#endif

void session::create_service(const std::string& file, const std::string& system_password, const std::string& charset,
                             const std::string& ncharset)
{
    if (!is_database_charset(charset)) raise(12715);
    if (!is_national_charset(ncharset)) raise(12714);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) raise(955);
    embedded::create_private_file(file);
    // The umask does not decide who reads the passwords in it.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    embedded::sqlite_db db;
    try {
        db.open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    } catch (const embedded::sqlite_error&) {
        raise(12541);
    }
    std::string sql = std::string("PRAGMA journal_mode=WAL; BEGIN;") + dictionary_sql +
                      "INSERT INTO _ora_settings VALUES('banner', 'Oracle Database 11g Enterprise Edition Release "
                      "11.2.0.4.0 - 64bit Production');"
                      "INSERT INTO _ora_settings VALUES('max_identifier_length', '30');"
                      "INSERT INTO _ora_settings VALUES('character_set', " +
                      q_text(charset) +
                      ");"
                      "INSERT INTO _ora_settings VALUES('national_character_set', " +
                      q_text(ncharset) +
                      ");"
                      "INSERT INTO _ora_users(username, password, user_id, created) VALUES('SYS', " +
                      q_text(system_password) +
                      ", 0, datetime('now'));"
                      "INSERT INTO _ora_users(username, password, user_id, created) VALUES('SYSTEM', " +
                      q_text(system_password) + ", 5, datetime('now'));" + privilege_tables_sql() +
                      privilege_names_sql() +
                      "INSERT INTO _ora_role_privs(grantee, granted_role, admin_option) VALUES('SYS', 'DBA', 'YES'), "
                      "('SYSTEM', 'DBA', 'YES');"
                      "COMMIT;";
    try {
        db.exec(sql);
    } catch (const embedded::sqlite_error& e) {
        raise(600, e.what());
    }
}

namespace {

// The longest text literal SQL takes, in bytes.
constexpr size_t max_literal_bytes = 4000;

} // namespace

std::unique_ptr<statement> session::prepare(std::string_view sql) const
{
    auto st = std::make_unique<statement>();
    st->sql = std::string(sql);
    st->toks = tokenize(sql, settings_.max_ident);
    if (st->toks.front().kind == tok::end) raise(900);
    // The client sends the text in the database character set, N'...' literals
    // too: only a bound national value keeps what that set lacks.
    if (!is_unicode_charset(settings_.charset))
        for (auto& t : st->toks)
            if (t.kind == tok::string) t.text = to_charset(t.text, settings_.charset);
    const token& first = st->toks.front();
    // SQL takes a text literal of 4000 bytes at most, in the database
    // character set; a PL/SQL block has a limit of its own.
    const bool plsql =
        first.is_kw("BEGIN") || first.is_kw("DECLARE") ||
        (first.is_kw("CREATE") && std::any_of(st->toks.begin(), st->toks.end(), [](const token& t) {
             return t.is_kw("TRIGGER") || t.is_kw("PROCEDURE") || t.is_kw("FUNCTION") || t.is_kw("PACKAGE");
         }));
    if (!plsql)
        for (const auto& t : st->toks)
            // A character takes at most half as many bytes again in any set as in UTF-8.
            if (t.kind == tok::string && t.text.size() * 3 / 2 > max_literal_bytes &&
                charset_bytes(t.text, settings_.charset) > max_literal_bytes)
                raise(1704);
    if (first.is_op("(")) {
        st->verb = "SELECT";
    } else {
        if (first.kind != tok::ident) raise(900);
        st->verb = first.text;
    }
    st->query = st->verb == "SELECT" || st->verb == "WITH" || first.is_op("(");
    // Placeholders of DML and queries; trigger bodies hold :new, which is not one.
    bool scan = st->query || st->verb == "INSERT" || st->verb == "UPDATE" || st->verb == "DELETE";
    if (scan) {
        for (const auto& t : st->toks) {
            if (t.kind != tok::bind) continue;
            bool seen = false;
            for (const auto& b : st->binds) seen |= b == t.text;
            if (!seen) st->binds.push_back(t.text);
        }
    }
    return st;
}

exec_result session::execute(const statement& st_in, const std::vector<value>& binds, bool parse_only,
                             bool commit_after)
{
    const statement* stp = &st_in;
    std::unique_ptr<statement> fresh;
    if (st_in.toks.empty()) {
        fresh = prepare(st_in.sql);
        stp = fresh.get();
    }
    const statement& st = *stp;
#ifdef TVX_TEST_HOOKS
    if (auto n = take_injection(st.sql)) raise(*n);
#endif
    // A file deleted, replaced or cut short is named before anything reads it.
    p_->watch_file();
    const std::string& v = st.verb;
    // Another connection's DDL shows in the data version. Inserts of one
    // run skip the check (it costs a lock round trip); they see DDL of
    // their own session and re-read tables they do not know.
    if (v != "INSERT") p_->check_version();
    if (st.query) return run_query(*p_, st, binds, parse_only);
    if (v == "INSERT") {
        p_->commit_after = commit_after;
        return run_insert(*p_, st, binds, parse_only);
    }
    if (v == "UPDATE") return run_update(*p_, st, binds, parse_only);
    if (v == "DELETE") return run_delete(*p_, st, binds, parse_only);
    if (v == "COMMIT" || v == "ROLLBACK") {
        parser p(st.toks, 1);
        p.accept_kw("WORK");
        p.end();
        if (!parse_only) {
            if (v == "COMMIT")
                p_->commit();
            else
                p_->rollback();
        }
        return {};
    }
    // A table's DDL marks the end of the one before it: its rows go to disk first.
    if (!parse_only) p_->settle();
    return run_ddl(*p_, st, binds, parse_only);
}

void session::commit()
{
    p_->commit();
    // A commit into a file that is gone is no commit.
    p_->watch_file();
    if (!p_->solo || p_->in_txn) return;
    const int64_t changes = sqlite3_total_changes64(p_->db);
    if (changes == p_->committed_changes) return;
    p_->committed_changes = changes;
    p_->solo->after_commit();
}

void session::commit_work()
{
    if (p_->in_txn) {
        commit();
        return;
    }
    p_->settle();
}
void session::rollback() { p_->rollback(); }

} // namespace eora

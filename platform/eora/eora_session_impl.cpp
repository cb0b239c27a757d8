// The session's SQLite side: statements, the disk, failures, and the write transaction.
#include "platform/eora/eora_session_impl.h"

#include "platform/eora/eora_timing.h"

namespace eora {

session::impl::~impl()
{
    queries.clear();
    table_stmts.clear();
    stmts.clear();
    if (db) {
        if (in_txn) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        // What the log holds stays there rather than go into a file that is no longer the service.
        if (broken) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (!broken) sync_to_disk();
        solo.reset();
        sqlite3_close_v2(db);
    }
}

std::atomic<long> session::disk_syncs_{0};

void session::impl::sync_to_disk()
{
    if (!db) return;
    const int64_t changes = sqlite3_total_changes64(db);
    if (changes == synced_changes) return;
    // In WAL mode a commit is in the log file; syncing that file makes it durable.
    sqlite3_file* wal = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) == SQLITE_OK && wal && wal->pMethods &&
        wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL) == SQLITE_OK) {
        if (!in_txn) synced_changes = changes; // changes of an open transaction are synced at a later call
        session::disk_syncs_.fetch_add(1);
    }
}

void session::impl::settle()
{
    watch_file();
    sync_to_disk();
    if (solo) solo->step_back();
}

void session::impl::sqlite_fail(int rc, const char*)
{
    int base = rc & 0xFF;
    std::string msg = sqlite3_errmsg(db);
    // SQLite may have rolled the whole transaction back on its own.
    if (in_txn && sqlite3_get_autocommit(db)) {
        in_txn = false;
        invalidate();
    }
    if (base == SQLITE_BUSY || base == SQLITE_LOCKED) raise(54);
    if (base == SQLITE_FULL) raise(1658, "USERS");
    if (is_io_failure(rc)) {
        // A file deleted or cut short under the session is named as such.
        watch_file();
        eora_error e = io_error(rc, watch ? watch->file() : std::string(sqlite3_db_filename(db, "main")));
        if (base == SQLITE_CORRUPT || base == SQLITE_NOTADB) broken = e;
        throw e;
    }
    if (msg.rfind("ORA-", 0) == 0) {
        int n = std::atoi(msg.c_str() + 4);
        throw eora_error(n, msg);
    }
    if (msg.rfind("no such table", 0) == 0) raise(942);
    if (msg.rfind("no such column: ", 0) == 0) {
        // Oracle quotes each part of the name it could not find.
        const std::string name = msg.substr(16);
        std::string quoted, part;
        for (size_t i = 0; i < name.size(); ++i) {
            if (name[i] == '~' && i + 1 < name.size()) {
                part += name.substr(i++, 2);
            } else if (name[i] == '.') {
                quoted += "\"" + oracle_name(part) + "\".";
                part.clear();
            } else {
                part += name[i];
            }
        }
        raise(904, quoted + "\"" + oracle_name(part) + "\"");
    }
    if (msg.rfind("no such function: ", 0) == 0) raise(904, upper(msg.substr(18)));
    if (msg.rfind("ambiguous column name", 0) == 0) raise(918);
    if (msg.find("syntax error") != std::string::npos) raise(933);
    if (msg.rfind("incomplete input", 0) == 0) raise(921);
    if (msg.find("wrong number of arguments") != std::string::npos) raise(938);
    if (msg.find("misuse of aggregate") != std::string::npos) raise(937);
    raise(600, msg);
}

const date_picture& session::impl::picture(const std::string& fmt)
{
    auto it = date_pictures.find(fmt);
    if (it != date_pictures.end()) return it->second;
    // A run uses a handful of pictures; one that writes each statement with another starts over.
    constexpr size_t k_max_pictures = 64;
    if (date_pictures.size() >= k_max_pictures) date_pictures.clear();
    return date_pictures.emplace(fmt, date_picture(fmt)).first->second;
}

sqlite3_stmt* session::impl::cached(const std::string& sql)
{
    auto& slot = stmts[sql];
    if (!slot.get()) {
        sqlite3_stmt* st = nullptr;
        int rc =
            sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) {
            stmts.erase(sql);
            sqlite_fail(rc);
        }
        slot = stmt_ptr(st);
    }
    slot.reset();
    return slot.get();
}

sqlite3_stmt* session::impl::table_stmt(const std::string& sql)
{
    constexpr size_t bound = 8;
    auto it = table_stmts.begin();
    while (it != table_stmts.end() && it->first != sql) ++it;
    if (it == table_stmts.end()) {
        sqlite3_stmt* st = nullptr;
        int rc =
            sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) sqlite_fail(rc);
        table_stmts.emplace_front(sql, stmt_ptr(st));
        if (table_stmts.size() > bound) table_stmts.pop_back();
    } else if (it != table_stmts.begin()) {
        table_stmts.splice(table_stmts.begin(), table_stmts, it);
    }
    sqlite3_stmt* st = table_stmts.front().second.get();
    sqlite3_reset(st);
    return st;
}

stmt_ptr session::impl::prepare_once(const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
    if (rc != SQLITE_OK) sqlite_fail(rc);
    return stmt_ptr(st);
}

void session::impl::exec(const std::string& sql)
{
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) sqlite_fail(rc);
}

void session::impl::step_done(sqlite3_stmt* st)
{
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        sqlite3_reset(st);
        sqlite_fail(rc);
    }
    sqlite3_reset(st);
}

void session::impl::check_version()
{
    sqlite3_stmt* st = cached(version_stmt, "PRAGMA data_version");
    if (sqlite3_step(st) == SQLITE_ROW) {
        int64_t v = sqlite3_column_int64(st, 0);
        if (v != data_version) {
            data_version = v;
            invalidate();
        }
    }
    sqlite3_reset(st);
}

timing& global_timing()
{
    static timing t;
    return t;
}

void session::impl::segment_full(int number, const std::string& owner, const std::string& segment)
{
    if (in_txn && sqlite3_get_autocommit(db)) {
        in_txn = false;
        invalidate();
    }
    raise(number, owner, segment, "128", "USERS");
}

void session::impl::watch_file()
{
    if (broken) throw *broken;
    if (!watch) return;
    try {
        watch->check();
    } catch (const eora_error& e) {
        broken = e;
        throw;
    }
}

void session::impl::begin_write()
{
    if (in_txn) return;
    watch_file();
    timed t_store(global_timing().store_ns);
    sqlite3_stmt* st = cached(begin_stmt, "BEGIN IMMEDIATE");
    int rc = sqlite3_step(st);
    // A statement left active would keep later autocommit work uncommitted.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) sqlite_fail(rc);
    in_txn = true;
}

void session::impl::commit()
{
    if (!in_txn) return;
    timed t_store(global_timing().store_ns);
    sqlite3_stmt* st = cached(commit_stmt, "COMMIT");
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) sqlite_fail(rc);
    in_txn = false;
}

void session::impl::rollback()
{
    if (!in_txn) return;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    in_txn = false;
    invalidate();
}

} // namespace eora

// The session's dictionary lookups: tables, users, objects, generated names and
// sequence values.
#include "platform/eora/eora_session_impl.h"

#include "platform/embedded/embedded_clock.h"

#include <cstdio>
#include <cstring>

namespace eora {

namespace {

// Parses an integer text (sequence values) into a 128-bit integer.
__int128 to_i128(const std::string& s)
{
    auto d = parse_decimal(s);
    if (!d) return 0;
    __int128 v = 0;
    for (char c : d->digits) v = v * 10 + (c - '0');
    for (int i = 0; i < d->exp; ++i) v *= 10;
    for (int i = 0; i > d->exp; --i) v /= 10;
    return d->neg ? -v : v;
}

std::string from_i128(__int128 v)
{
    if (v == 0) return "0";
    bool neg = v < 0;
    unsigned __int128 u = neg ? static_cast<unsigned __int128>(-v) : static_cast<unsigned __int128>(v);
    std::string s;
    while (u) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
        u /= 10;
    }
    return neg ? "-" + s : s;
}

} // namespace

std::string partial_null_index(const std::string& index_sqlite_name) { return "_nulls." + index_sqlite_name; }

std::shared_ptr<table_meta> session::impl::table(const std::string& owner, const std::string& name)
{
    auto key = std::make_pair(owner, name);
    auto it = tables.find(key);
    if (it != tables.end()) return it->second;
    sqlite3_stmt* st = cached("SELECT object_id, sqlite_name, kind FROM _ora_tables WHERE owner=?1 AND table_name=?2");
    bind_text(st, 1, owner);
    bind_text(st, 2, name);
    if (sqlite3_step(st) != SQLITE_ROW) {
        sqlite3_reset(st);
        return nullptr;
    }
    auto t = std::make_shared<table_meta>();
    t->owner = owner;
    t->name = name;
    t->object_id = sqlite3_column_int64(st, 0);
    t->sqlite = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    t->view = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), "VIEW") == 0;
    sqlite3_reset(st);
    st = cached(
        "SELECT column_name, nullable, data_default, kind, length, precision, scale, has_precision "
        "FROM _ora_columns WHERE owner=?1 AND table_name=?2 ORDER BY column_id");
    bind_text(st, 1, owner);
    bind_text(st, 2, name);
    while (sqlite3_step(st) == SQLITE_ROW) {
        column_meta c;
        c.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        c.nullable = sqlite3_column_text(st, 1)[0] == 'Y';
        c.has_default = sqlite3_column_type(st, 2) != SQLITE_NULL;
        if (c.has_default) c.default_text = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        c.type.k = static_cast<kind>(sqlite3_column_int(st, 3));
        c.type.length = sqlite3_column_int(st, 4);
        c.type.precision = sqlite3_column_int(st, 5);
        c.type.scale = sqlite3_column_int(st, 6);
        c.type.has_precision = sqlite3_column_int(st, 7) != 0;
        t->cols.push_back(std::move(c));
    }
    sqlite3_reset(st);
    st = cached(
        "SELECT owner, trigger_name, column_name, seq_owner, seq_name, understood, when_null "
        "FROM _ora_triggers WHERE table_owner=?1 AND table_name=?2 ORDER BY owner, trigger_name");
    bind_text(st, 1, owner);
    bind_text(st, 2, name);
    while (sqlite3_step(st) == SQLITE_ROW) {
        trigger_meta tr;
        auto col = [&](int i) {
            auto* p = sqlite3_column_text(st, i);
            return std::string(p ? reinterpret_cast<const char*>(p) : "");
        };
        tr.owner = col(0);
        tr.name = col(1);
        tr.column = col(2);
        tr.seq_owner = col(3);
        tr.seq_name = col(4);
        tr.understood = sqlite3_column_int(st, 5) != 0;
        tr.when_null = sqlite3_column_int(st, 6) != 0;
        t->triggers.push_back(std::move(tr));
    }
    sqlite3_reset(st);
    st = cached(
        "SELECT owner, index_name, sqlite_name, uniqueness, is_expr, constraint_name FROM _ora_indexes "
        "WHERE table_owner=?1 AND table_name=?2 ORDER BY owner, index_name");
    bind_text(st, 1, owner);
    bind_text(st, 2, name);
    while (sqlite3_step(st) == SQLITE_ROW) {
        index_meta ix;
        auto col = [&](int i) {
            auto* p = sqlite3_column_text(st, i);
            return std::string(p ? reinterpret_cast<const char*>(p) : "");
        };
        ix.owner = col(0);
        ix.name = col(1);
        ix.sqlite_name = col(2);
        ix.unique = col(3) == "UNIQUE";
        ix.expr = sqlite3_column_int(st, 4) != 0;
        ix.constraint = col(5);
        t->indexes.push_back(std::move(ix));
    }
    sqlite3_reset(st);
    for (auto& ix : t->indexes) {
        st = cached(
            "SELECT column_name, expression FROM _ora_ind_columns WHERE index_owner=?1 AND index_name=?2 "
            "ORDER BY column_position");
        bind_text(st, 1, ix.owner);
        bind_text(st, 2, ix.name);
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto* e = sqlite3_column_text(st, 1);
            ix.cols.push_back(reinterpret_cast<const char*>(e ? e : sqlite3_column_text(st, 0)));
        }
        sqlite3_reset(st);
    }
    tables[key] = t;
    return t;
}

std::shared_ptr<table_meta> session::impl::table_by_sqlite(const std::string& sqlite_name)
{
    sqlite3_stmt* st = cached("SELECT owner, table_name FROM _ora_tables WHERE sqlite_name=?1");
    bind_text(st, 1, sqlite_name);
    if (sqlite3_step(st) != SQLITE_ROW) {
        sqlite3_reset(st);
        return nullptr;
    }
    std::string o = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    std::string n = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_reset(st);
    return table(o, n);
}

bool session::impl::user_exists(const std::string& name)
{
    sqlite3_stmt* st = cached("SELECT 1 FROM _ora_users WHERE username=?1");
    bind_text(st, 1, name);
    bool r = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_reset(st);
    return r;
}

bool session::impl::object_exists(const std::string& owner, const std::string& name, int ns)
{
    sqlite3_stmt* st = cached("SELECT 1 FROM _ora_objects WHERE owner=?1 AND object_name=?2 AND namespace=?3");
    bind_text(st, 1, owner);
    bind_text(st, 2, name);
    sqlite3_bind_int(st, 3, ns);
    bool r = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_reset(st);
    return r;
}

int64_t session::impl::new_object(const std::string& owner, const std::string& name, const std::string& type, int ns)
{
    if (object_exists(owner, name, ns)) raise(955);
    sqlite3_stmt* st =
        cached("INSERT INTO _ora_objects(owner, object_name, object_type, namespace, created) VALUES(?1,?2,?3,?4,?5)");
    bind_text(st, 1, owner);
    bind_text(st, 2, name);
    bind_text(st, 3, type);
    sqlite3_bind_int(st, 4, ns);
    bind_text(st, 5, embedded::now_text());
    step_done(st);
    return sqlite3_last_insert_rowid(db);
}

std::string session::impl::next_sys_name()
{
    // SYS_C and a number the database counts on, as Oracle names constraints: unique in the whole database and
    // never reused, however many one statement makes. A service made before the counter starts past the names it has.
    int64_t n = 0;
    sqlite3_stmt* st = cached("SELECT value FROM _ora_settings WHERE name='constraint_number'");
    if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    if (n <= 0) {
        st = cached(
            "SELECT COALESCE(MAX(CAST(substr(constraint_name, 6) AS INTEGER)), 0) + 1 FROM _ora_constraints "
            "WHERE constraint_name GLOB 'SYS_C[0-9]*'");
        if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
    }
    std::string name;
    for (;; ++n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "SYS_C%07lld", static_cast<long long>(n));
        name = buf;
        // A name a user gave somewhere is skipped, and so is an index's: a key's index takes its name.
        st = cached(
            "SELECT 1 FROM _ora_constraints WHERE constraint_name=?1 UNION ALL "
            "SELECT 1 FROM _ora_objects WHERE object_name=?1");
        bind_text(st, 1, name);
        const bool taken = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_reset(st);
        if (!taken) break;
    }
    st = cached("INSERT OR REPLACE INTO _ora_settings VALUES('constraint_number', ?1)");
    sqlite3_bind_int64(st, 1, n + 1);
    step_done(st);
    return name;
}

std::string session::impl::nextval(const std::string& owner, const std::string& name)
{
    begin_write();
    sqlite3_stmt* st = cached(
        "SELECT min_value, max_value, increment_by, cycle_flag, last_number FROM _ora_sequences "
        "WHERE sequence_owner=?1 AND sequence_name=?2");
    bind_text(st, 1, owner);
    bind_text(st, 2, name);
    if (sqlite3_step(st) != SQLITE_ROW) {
        sqlite3_reset(st);
        raise(2289);
    }
    auto col = [&](int i) {
        auto* p = sqlite3_column_text(st, i);
        return std::string(p ? reinterpret_cast<const char*>(p) : "0");
    };
    __int128 mn = to_i128(col(0)), mx = to_i128(col(1)), inc = to_i128(col(2)), cur = to_i128(col(4));
    bool cycle = col(3) == "Y";
    sqlite3_reset(st);
    if ((inc > 0 && cur > mx) || (inc < 0 && cur < mn)) {
        if (!cycle) raise(8004, owner + "." + name);
        cur = inc > 0 ? mn : mx;
    }
    st = cached("UPDATE _ora_sequences SET last_number=?3 WHERE sequence_owner=?1 AND sequence_name=?2");
    bind_text(st, 1, owner);
    bind_text(st, 2, name);
    bind_text(st, 3, from_i128(cur + inc));
    step_done(st);
    return from_i128(cur);
}

} // namespace eora

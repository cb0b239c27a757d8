// PRIMARY KEY, UNIQUE and FOREIGN KEY constraints; foreign keys are kept by
// SQLite triggers.
#include "platform/eora/eora_ddl_internal.h"

namespace eora::ddl {

namespace {

// A foreign key is enforced by SQLite triggers named after it: the child's
// rows must find a parent, and a parent with children is neither deleted
// (unless the rule cascades or sets NULL) nor given another key. They run
// after the row is written so that a row may be its own parent, and their
// RAISE(ABORT) undoes the statement only, as Oracle does.
std::string fk_trigger(const std::string& owner, const std::string& name, const char* what)
{
    return q_ident(constraint_storage(owner, name, what));
}

const char* const fk_trigger_kinds[] = {"child_insert", "child_update", "parent_delete", "parent_update"};

void create_fk_triggers(session::impl& s, const table_meta& t, const std::string& name,
                        const std::vector<std::string>& cols, const table_meta& r,
                        const std::vector<std::string>& rcols, const std::string& rule)
{
    std::string child_set, parent_of_new, children_of_old, key_changed, child_cols, parent_cols, nulls;
    for (size_t i = 0; i < cols.size(); ++i) {
        const std::string c = q_name(cols[i]), p = q_name(rcols[i]), sep = i ? " AND " : "";
        child_set += sep + "NEW." + c + " IS NOT NULL";
        parent_of_new += sep + p + "=NEW." + c;
        children_of_old += sep + c + "=OLD." + p;
        key_changed += (i ? " OR " : "") + std::string("OLD.") + p + " IS NOT NEW." + p;
        child_cols += (i ? "," : "") + c;
        parent_cols += (i ? "," : "") + p;
        nulls += (i ? "," : "") + c + "=NULL";
    }
    const std::string no_parent = "SELECT RAISE(ABORT, " + q_text(ora_message(2291, t.owner, name)) + ");";
    const std::string has_child = "SELECT RAISE(ABORT, " + q_text(ora_message(2292, t.owner, name)) + ");";
    const std::string orphan =
        child_set + " AND NOT EXISTS (SELECT 1 FROM " + q_ident(r.sqlite) + " WHERE " + parent_of_new + ")";
    const std::string children = "EXISTS (SELECT 1 FROM " + q_ident(t.sqlite) + " WHERE " + children_of_old + ")";
    s.exec("CREATE TRIGGER " + fk_trigger(t.owner, name, "child_insert") + " AFTER INSERT ON " + q_ident(t.sqlite) +
           " WHEN " + orphan + " BEGIN " + no_parent + " END");
    s.exec("CREATE TRIGGER " + fk_trigger(t.owner, name, "child_update") + " AFTER UPDATE OF " + child_cols + " ON " +
           q_ident(t.sqlite) + " WHEN " + orphan + " BEGIN " + no_parent + " END");
    std::string on_delete;
    if (rule == "CASCADE")
        on_delete = "BEGIN DELETE FROM " + q_ident(t.sqlite) + " WHERE " + children_of_old + "; END";
    else if (rule == "SET NULL")
        on_delete = "BEGIN UPDATE " + q_ident(t.sqlite) + " SET " + nulls + " WHERE " + children_of_old + "; END";
    else
        on_delete = "WHEN " + children + " BEGIN " + has_child + " END";
    s.exec("CREATE TRIGGER " + fk_trigger(t.owner, name, "parent_delete") + " AFTER DELETE ON " + q_ident(r.sqlite) +
           " " + on_delete);
    s.exec("CREATE TRIGGER " + fk_trigger(t.owner, name, "parent_update") + " AFTER UPDATE OF " + parent_cols + " ON " +
           q_ident(r.sqlite) + " WHEN (" + key_changed + ") AND " + children + " BEGIN " + has_child + " END");
}

} // namespace

void drop_fk_triggers(session::impl& s, const std::string& owner, const std::string& name)
{
    for (const char* k : fk_trigger_kinds) s.exec("DROP TRIGGER IF EXISTS " + fk_trigger(owner, name, k));
}

// PRIMARY KEY / UNIQUE on a table (ALTER TABLE ADD or CREATE TABLE).
void add_key(session::impl& s, const table_meta& t, std::string name, bool primary,
             const std::vector<std::string>& cols)
{
    bool generated = name.empty();
    if (generated) name = s.next_sys_name();
    for (const auto& c : cols) {
        const auto& cm = t.cols[static_cast<size_t>(t.find(c))];
        if (cm.type.is_lob() || cm.type.is_long()) raise(2329, cm.type.dict_name());
    }
    sqlite3_stmt* st = s.cached(
        "SELECT constraint_name, constraint_type FROM _ora_constraints WHERE owner=?1 AND "
        "table_name=?2 AND constraint_type IN ('P','U')");
    bind_text(st, 1, t.owner);
    bind_text(st, 2, t.name);
    std::vector<std::pair<std::string, std::string>> keys;
    while (sqlite3_step(st) == SQLITE_ROW)
        keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_reset(st);
    for (const auto& k : keys) {
        if (primary && k.second == "P") raise(2260);
        std::vector<std::string> kc;
        st = s.cached(
            "SELECT column_name FROM _ora_cons_columns WHERE owner=?1 AND constraint_name=?2 ORDER BY position");
        bind_text(st, 1, t.owner);
        bind_text(st, 2, k.first);
        while (sqlite3_step(st) == SQLITE_ROW)
            kc.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_reset(st);
        if (kc == cols) raise(2261);
    }
    if (primary) {
        for (const auto& c : cols)
            if (has_nulls(s, t, c)) raise(1449);
    }
    // An existing index on exactly these columns serves the key.
    std::string index;
    for (const auto& ix : t.indexes)
        if (!ix.expr && ix.cols == cols) index = ix.name;
    add_constraint_row(s, t.owner, name, primary ? "P" : "U", t.name, cols, "", "", "", "",
                       index.empty() ? name : index, generated);
    if (index.empty()) {
        make_index(s, t, t.owner, name, true, cols, "", "", name, primary ? 2437 : 2299, t.owner, name);
    } else {
        // The index is checked for duplicates the way a key would be.
        std::string g;
        for (size_t i = 0; i < cols.size(); ++i) g += (i ? "," : "") + q_name(cols[i]);
        // Rows whose key columns are all NULL never collide.
        std::string any;
        for (size_t i = 0; i < cols.size(); ++i) any += (i ? " OR " : "") + q_name(cols[i]) + " IS NOT NULL";
        stmt_ptr q = s.prepare_once("SELECT 1 FROM " + q_ident(t.sqlite) + " WHERE " + any + " GROUP BY " + g +
                                    " HAVING count(*) > 1 LIMIT 1");
        if (sqlite3_step(q.get()) == SQLITE_ROW) raise(primary ? 2437 : 2299, t.owner, name);
        sqlite3_stmt* u = s.cached("UPDATE _ora_indexes SET constraint_name=?3 WHERE owner=?1 AND index_name=?2");
        bind_text(u, 1, t.owner);
        bind_text(u, 2, index);
        bind_text(u, 3, name);
        s.step_done(u);
    }
    if (primary)
        for (const auto& c : cols) set_nullable(s, t, c, false);
}

void add_foreign_key(session::impl& s, const table_meta& t, std::string name, const std::vector<std::string>& cols,
                     const table_meta& r, const std::vector<std::string>& rcols, const std::string& rule)
{
    bool generated = name.empty();
    if (generated) name = s.next_sys_name();
    if (cols.size() != rcols.size()) raise(2270);
    // The referenced columns must be a key.
    sqlite3_stmt* st = s.cached(
        "SELECT constraint_name FROM _ora_constraints WHERE owner=?1 AND table_name=?2 AND "
        "constraint_type IN ('P','U')");
    bind_text(st, 1, r.owner);
    bind_text(st, 2, r.name);
    std::vector<std::string> keys;
    while (sqlite3_step(st) == SQLITE_ROW) keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_reset(st);
    std::string rkey;
    for (const auto& k : keys) {
        std::vector<std::string> kc;
        st = s.cached(
            "SELECT column_name FROM _ora_cons_columns WHERE owner=?1 AND constraint_name=?2 ORDER BY position");
        bind_text(st, 1, r.owner);
        bind_text(st, 2, k);
        while (sqlite3_step(st) == SQLITE_ROW)
            kc.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_reset(st);
        if (kc == rcols) rkey = k;
    }
    if (rkey.empty()) raise(2270);
    // Existing rows must find their parents.
    std::string cond, notnull;
    for (size_t i = 0; i < cols.size(); ++i) {
        cond += (i ? " AND " : "") + std::string("p.") + q_name(rcols[i]) + "=c." + q_name(cols[i]);
        notnull += (i ? " AND " : "") + std::string("c.") + q_name(cols[i]) + " IS NOT NULL";
    }
    stmt_ptr q =
        s.prepare_once("SELECT 1 FROM " + q_ident(t.sqlite) + " c WHERE " + notnull +
                       " AND NOT EXISTS (SELECT 1 FROM " + q_ident(r.sqlite) + " p WHERE " + cond + ") LIMIT 1");
    if (sqlite3_step(q.get()) == SQLITE_ROW) raise(2298, t.owner, name);
    add_constraint_row(s, t.owner, name, "R", t.name, cols, "", r.owner, rkey, rule, "", generated);
    create_fk_triggers(s, t, name, cols, r, rcols, rule);
}

} // namespace eora::ddl

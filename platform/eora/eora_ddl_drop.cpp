// DROP of every object kind, and TRUNCATE TABLE.
#include "platform/eora/eora_ddl_internal.h"

namespace eora::ddl {

// TRUNCATE empties a table that no other table's foreign key references
// (ORA-02266), whatever its children; its own rows are gone at once, so the
// checks of keys within the table do not run row by row.
void truncate_table(session::impl& s, const table_meta& t)
{
    sqlite3_stmt* st = s.cached(
        "SELECT 1 FROM _ora_constraints c JOIN _ora_constraints k ON c.r_owner=k.owner AND "
        "c.r_constraint_name=k.constraint_name WHERE c.constraint_type='R' AND k.owner=?1 AND k.table_name=?2 AND "
        "NOT (c.owner=?1 AND c.table_name=?2)");
    bind_text(st, 1, t.owner);
    bind_text(st, 2, t.name);
    const bool referenced = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_reset(st);
    if (referenced) raise(2266);
    st = s.cached("SELECT name, sql FROM sqlite_master WHERE type='trigger' AND tbl_name=?1");
    bind_text(st, 1, t.sqlite);
    std::vector<std::pair<std::string, std::string>> triggers;
    while (sqlite3_step(st) == SQLITE_ROW)
        triggers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_reset(st);
    for (const auto& tr : triggers) s.exec("DROP TRIGGER " + q_ident(tr.first));
    s.exec("DELETE FROM " + q_ident(t.sqlite));
    for (const auto& tr : triggers) s.exec(tr.second);
}

void drop_table_objects(session::impl& s, const table_meta& t, bool cascade)
{
    // Foreign keys of other tables that point at this one.
    sqlite3_stmt* st = s.cached(
        "SELECT c.owner, c.constraint_name, c.table_name FROM _ora_constraints c JOIN _ora_constraints k ON "
        "c.r_owner=k.owner AND c.r_constraint_name=k.constraint_name WHERE c.constraint_type='R' AND k.owner=?1 AND "
        "k.table_name=?2");
    bind_text(st, 1, t.owner);
    bind_text(st, 2, t.name);
    std::vector<std::pair<std::string, std::string>> fks;
    bool foreign = false;
    while (sqlite3_step(st) == SQLITE_ROW) {
        fks.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                         reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        std::string o = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string tn = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        if (o != t.owner || tn != t.name) foreign = true;
    }
    sqlite3_reset(st);
    if (foreign && !cascade) raise(2449);
    // The table's own foreign keys have triggers on their parents, which outlive the table.
    st = s.cached(
        "SELECT owner, constraint_name FROM _ora_constraints WHERE constraint_type='R' AND owner=?1 AND "
        "table_name=?2");
    bind_text(st, 1, t.owner);
    bind_text(st, 2, t.name);
    std::vector<std::pair<std::string, std::string>> own;
    while (sqlite3_step(st) == SQLITE_ROW)
        own.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                         reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_reset(st);
    for (const auto& fk : own) drop_fk_triggers(s, fk.first, fk.second);
    for (const auto& fk : fks) {
        drop_fk_triggers(s, fk.first, fk.second);
        s.exec("DELETE FROM _ora_cons_columns WHERE owner=" + q_text(fk.first) +
               " AND constraint_name=" + q_text(fk.second));
        s.exec("DELETE FROM _ora_constraints WHERE owner=" + q_text(fk.first) +
               " AND constraint_name=" + q_text(fk.second));
    }
    std::string o = q_text(t.owner), n = q_text(t.name);
    s.exec(
        "DELETE FROM _ora_cons_columns WHERE (owner, constraint_name) IN (SELECT owner, constraint_name FROM "
        "_ora_constraints WHERE owner=" +
        o + " AND table_name=" + n + ")");
    s.exec("DELETE FROM _ora_constraints WHERE owner=" + o + " AND table_name=" + n);
    s.exec(
        "DELETE FROM _ora_objects WHERE namespace=2 AND (owner, object_name) IN (SELECT owner, index_name FROM "
        "_ora_indexes WHERE table_owner=" +
        o + " AND table_name=" + n + ")");
    s.exec("DELETE FROM _ora_ind_columns WHERE table_owner=" + o + " AND table_name=" + n);
    s.exec("DELETE FROM _ora_indexes WHERE table_owner=" + o + " AND table_name=" + n);
    s.exec(
        "DELETE FROM _ora_objects WHERE namespace=3 AND (owner, object_name) IN (SELECT owner, trigger_name FROM "
        "_ora_triggers WHERE table_owner=" +
        o + " AND table_name=" + n + ")");
    s.exec("DELETE FROM _ora_triggers WHERE table_owner=" + o + " AND table_name=" + n);
    s.exec("DELETE FROM _ora_columns WHERE owner=" + o + " AND table_name=" + n);
    s.exec("DELETE FROM _ora_comments WHERE owner=" + o + " AND table_name=" + n);
    s.exec("DELETE FROM _ora_tables WHERE owner=" + o + " AND table_name=" + n);
    s.exec("DELETE FROM _ora_objects WHERE namespace=1 AND owner=" + o + " AND object_name=" + n);
}

void drop(ddl_ctx& c, parser& p)
{
    session::impl& s = c.s;
    if (p.accept_kw("TABLE")) {
        name_ref n = p.qualified(s.user);
        bool cascade = false;
        if (p.accept_kw("CASCADE")) {
            p.expect_kw("CONSTRAINTS", 905);
            cascade = true;
        }
        p.accept_kw("PURGE");
        p.end();
        as_ddl(c, [&] {
            auto t = s.table(n.owner, n.name);
            if (!t || t->view) raise(942);
            s.require_on(n.owner, priv::drop_any_table);
            drop_table_objects(s, *t, cascade);
            s.exec("DROP TABLE " + q_ident(t->sqlite));
        });
        return;
    }
    if (p.accept_kw("VIEW")) {
        name_ref n = p.qualified(s.user);
        p.end();
        as_ddl(c, [&] {
            auto t = s.table(n.owner, n.name);
            if (!t || !t->view) raise(942);
            s.require_on(n.owner, priv::drop_any_view);
            s.exec("DROP VIEW " + q_ident(t->sqlite));
            s.exec("DELETE FROM _ora_tables WHERE owner=" + q_text(n.owner) + " AND table_name=" + q_text(n.name));
            s.exec("DELETE FROM _ora_objects WHERE namespace=1 AND owner=" + q_text(n.owner) +
                   " AND object_name=" + q_text(n.name));
        });
        return;
    }
    if (p.accept_kw("SEQUENCE")) {
        name_ref n = p.qualified(s.user);
        p.end();
        s.require_on(n.owner, priv::drop_any_sequence);
        as_ddl(c, [&] {
            sqlite3_stmt* st = s.cached("DELETE FROM _ora_sequences WHERE sequence_owner=?1 AND sequence_name=?2");
            bind_text(st, 1, n.owner);
            bind_text(st, 2, n.name);
            s.step_done(st);
            if (sqlite3_changes(s.db) == 0) raise(2289);
            s.exec("DELETE FROM _ora_objects WHERE namespace=1 AND owner=" + q_text(n.owner) +
                   " AND object_name=" + q_text(n.name));
        });
        return;
    }
    if (p.accept_kw("TRIGGER")) {
        name_ref n = p.qualified(s.user);
        p.end();
        s.require_on(n.owner, priv::drop_any_trigger);
        as_ddl(c, [&] {
            if (!s.object_exists(n.owner, n.name, 3)) raise(4080, n.name);
            s.exec("DELETE FROM _ora_triggers WHERE owner=" + q_text(n.owner) + " AND trigger_name=" + q_text(n.name));
            s.exec("DELETE FROM _ora_objects WHERE namespace=3 AND owner=" + q_text(n.owner) +
                   " AND object_name=" + q_text(n.name));
        });
        return;
    }
    if (p.accept_kw("INDEX")) {
        name_ref n = p.qualified(s.user);
        p.end();
        s.require_on(n.owner, priv::drop_any_index);
        as_ddl(c, [&] {
            if (!s.object_exists(n.owner, n.name, 2)) raise(1418);
            sqlite3_stmt* st = s.cached(
                "SELECT 1 FROM _ora_constraints WHERE index_owner=?1 AND index_name=?2 AND constraint_type IN "
                "('P','U')");
            bind_text(st, 1, n.owner);
            bind_text(st, 2, n.name);
            const bool enforces = sqlite3_step(st) == SQLITE_ROW;
            sqlite3_reset(st);
            if (enforces) raise(2429);
            st = s.cached("SELECT sqlite_name FROM _ora_indexes WHERE owner=?1 AND index_name=?2");
            bind_text(st, 1, n.owner);
            bind_text(st, 2, n.name);
            std::string sq = index_storage(n.owner, n.name);
            if (sqlite3_step(st) == SQLITE_ROW) sq = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_reset(st);
            s.exec("DROP INDEX " + q_ident(sq));
            s.exec("DROP INDEX IF EXISTS " + q_ident(partial_null_index(sq)));
            s.exec("DELETE FROM _ora_ind_columns WHERE index_owner=" + q_text(n.owner) +
                   " AND index_name=" + q_text(n.name));
            s.exec("DELETE FROM _ora_indexes WHERE owner=" + q_text(n.owner) + " AND index_name=" + q_text(n.name));
            s.exec("DELETE FROM _ora_objects WHERE namespace=2 AND owner=" + q_text(n.owner) +
                   " AND object_name=" + q_text(n.name));
        });
        return;
    }
    raise(900);
}

} // namespace eora::ddl

// CREATE TABLE: columns, defaults, NOT NULL, keys and tablespace.
#include "platform/eora/eora_ddl_internal.h"

#include "platform/eora/eora_type_parser.h"

namespace eora::ddl {

void create_table(ddl_ctx& c, parser& p)
{
    session::impl& s = c.s;
    name_ref tn = p.qualified(s.user);
    auto t = std::make_shared<table_meta>();
    t->owner = tn.owner;
    t->name = tn.name;
    t->sqlite = table_storage(tn.owner, tn.name);
    struct key_def {
        std::string name;
        bool primary;
        std::vector<std::string> cols;
    };
    std::vector<key_def> keys;
    std::vector<std::string> checks; // NOT NULL columns
    p.expect_op("(", 906);
    int longs = 0;
    do {
        if (p.peek().is_kw("CONSTRAINT") || p.peek().is_kw("PRIMARY") || p.peek().is_kw("UNIQUE")) {
            std::string cname;
            if (p.accept_kw("CONSTRAINT")) cname = p.name(904);
            bool primary = p.accept_kw("PRIMARY");
            if (primary)
                p.expect_kw("KEY");
            else
                p.expect_kw("UNIQUE");
            std::vector<std::string> cols;
            p.expect_op("(", 906);
            do {
                std::string col = p.name(904);
                if (t->find(col) < 0) raise(904, "\"" + col + "\"");
                cols.push_back(col);
            } while (p.accept_op(","));
            p.expect_op(")", 907);
            keys.push_back({cname, primary, cols});
            continue;
        }
        column_meta col;
        col.name = p.name(904);
        // The upper-case ROWID, quoted or not, is the pseudo-column's and never a column's name.
        if (col.name == "ROWID") raise(904);
        if (t->find(col.name) >= 0) raise(957);
        col.type = parse_type(p, s.settings->ncharset);
        if (col.type.is_long()) ++longs;
        for (;;) {
            if (p.accept_kw("DEFAULT")) {
                size_t b = p.peek().begin;
                std::vector<value> none;
                statement dummy;
                eval_default_expr(s, p, dummy, none);
                size_t e = p.peek().begin;
                col.default_text = c.st.sql.substr(b, e - b);
                col.has_default = true;
                continue;
            }
            std::string cname;
            if (p.accept_kw("CONSTRAINT")) cname = p.name(904);
            if (p.accept_kw("NOT")) {
                p.expect_kw("NULL", 908);
                col.nullable = false;
                checks.push_back(col.name);
                continue;
            }
            if (p.accept_kw("NULL")) continue;
            if (p.accept_kw("PRIMARY")) {
                p.expect_kw("KEY");
                keys.push_back({cname, true, {col.name}});
                continue;
            }
            if (p.accept_kw("UNIQUE")) {
                keys.push_back({cname, false, {col.name}});
                continue;
            }
            if (!cname.empty()) raise(905);
            break;
        }
        t->cols.push_back(std::move(col));
    } while (p.accept_op(","));
    p.expect_op(")", 907);
    if (p.accept_kw("TABLESPACE")) {
        std::string ts = p.name(959);
        if (!k_tablespaces.count(ts)) raise(959, ts);
    }
    p.end();
    if (longs > 1) raise(1754);
    if (t->cols.empty()) raise(904);
    s.require_create(t->owner, priv::create_table, priv::create_any_table);
    as_ddl(c, [&] {
        if (!s.user_exists(t->owner)) raise(1918, t->owner);
        t->object_id = s.new_object(t->owner, t->name, "TABLE", 1);
        sqlite3_stmt* st = s.cached(
            "INSERT INTO _ora_tables(owner, table_name, object_id, sqlite_name, kind) VALUES(?1,?2,?3,?4,'TABLE')");
        bind_text(st, 1, t->owner);
        bind_text(st, 2, t->name);
        sqlite3_bind_int64(st, 3, t->object_id);
        bind_text(st, 4, t->sqlite);
        s.step_done(st);
        std::string sql = "CREATE TABLE " + q_ident(t->sqlite) + " (";
        for (size_t i = 0; i < t->cols.size(); ++i) {
            const auto& col = t->cols[i];
            std::string decl = sqlite_decl(col.type);
            sql += (i ? ", " : "") + q_name(col.name) + (decl.empty() ? "" : " " + decl);
            insert_column(s, *t, col, static_cast<int>(i + 1));
        }
        sql += ")";
        s.exec(sql);
        for (const auto& col : checks)
            add_constraint_row(s, t->owner, s.next_sys_name(), "C", t->name, {col}, "\"" + col + "\" IS NOT NULL", "",
                               "", "", "", true);
        for (const auto& k : keys) {
            s.invalidate();
            auto fresh = s.table(t->owner, t->name);
            add_key(s, *fresh, k.name, k.primary, k.cols);
        }
    });
}

} // namespace eora::ddl

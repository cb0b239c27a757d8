// CREATE [OR REPLACE] TRIGGER.
#include "platform/eora/eora_ddl_internal.h"

namespace eora::ddl {

void create_trigger(ddl_ctx& c, parser& p, bool replace)
{
    session::impl& s = c.s;
    name_ref n = p.qualified(s.user);
    if (!p.accept_kw("BEFORE")) raise(4079);
    if (!p.accept_kw("INSERT")) raise(4079);
    p.expect_kw("ON", 4079);
    name_ref tn = p.qualified(s.user, 4079);
    // The body's names are those of the trigger's schema.
    std::string col, seq_owner = n.owner, seq;
    bool when_null = false;
    if (p.accept_kw("REFERENCING")) {
        while (p.accept_kw("NEW") || p.accept_kw("OLD")) {
            p.accept_kw("AS");
            p.name(4079);
        }
    }
    p.expect_kw("FOR", 4079);
    p.expect_kw("EACH", 4079);
    p.expect_kw("ROW", 4079);
    size_t body_begin = p.peek().begin;
    bool understood = false;
    // WHEN (new."ID" IS NULL) BEGIN select "SEQ".nextval into :new."ID" from dual; END;
    size_t save = p.pos();
    std::string when_col;
    try {
        if (p.accept_kw("WHEN")) {
            p.expect_op("(", 906);
            p.expect_kw("NEW");
            p.expect_op(".", 905);
            when_col = p.name();
            p.expect_kw("IS");
            p.expect_kw("NULL");
            p.expect_op(")", 907);
            when_null = true;
        }
        p.expect_kw("BEGIN");
        auto seq_ref = [&] {
            name_ref r{n.owner, p.name()};
            if (p.peek().is_op(".") && !p.peek(1).is_kw("NEXTVAL")) {
                p.next();
                r.owner = r.name;
                r.name = p.name();
            }
            p.expect_op(".", 905);
            p.expect_kw("NEXTVAL");
            return r;
        };
        if (p.accept_kw("SELECT")) {
            name_ref sq = seq_ref();
            p.expect_kw("INTO");
            if (!(p.peek().kind == tok::bind && p.peek().text == "NEW")) raise(905);
            p.next();
            p.expect_op(".", 905);
            col = p.name();
            p.expect_kw("FROM");
            p.expect_kw("DUAL");
            seq_owner = sq.owner;
            seq = sq.name;
        } else {
            if (!(p.peek().kind == tok::bind && p.peek().text == "NEW")) raise(905);
            p.next();
            p.expect_op(".", 905);
            col = p.name();
            p.expect_op(":=", 905);
            name_ref sq = seq_ref();
            seq_owner = sq.owner;
            seq = sq.name;
        }
        p.expect_op(";", 905);
        p.expect_kw("END");
        if (p.peek().is_name()) p.next();
        p.accept_op(";");
        if (p.peek().kind != tok::end) raise(905);
        understood = !when_null || when_col == col;
    } catch (const eora_error&) {
        understood = false;
        p.seek(save);
    }
    if (n.owner == s.user && tn.owner == s.user)
        s.require_create(n.owner, priv::create_trigger, priv::create_any_trigger);
    else
        s.require(priv::create_any_trigger);
    std::string body = c.st.sql.substr(body_begin);
    as_ddl(c, [&] {
        auto t = s.table(tn.owner, tn.name);
        if (!t || t->view) raise(942);
        if (understood && t->find(col) < 0) understood = false;
        if (s.object_exists(n.owner, n.name, 3)) {
            if (!replace) raise(4081, n.name);
            s.exec("DELETE FROM _ora_triggers WHERE owner=" + q_text(n.owner) + " AND trigger_name=" + q_text(n.name));
            s.exec("DELETE FROM _ora_objects WHERE namespace=3 AND owner=" + q_text(n.owner) +
                   " AND object_name=" + q_text(n.name));
        }
        s.new_object(n.owner, n.name, "TRIGGER", 3);
        sqlite3_stmt* st = s.cached("INSERT INTO _ora_triggers VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
        bind_text(st, 1, n.owner);
        bind_text(st, 2, n.name);
        bind_text(st, 3, tn.owner);
        bind_text(st, 4, tn.name);
        bind_text(st, 5, col);
        bind_text(st, 6, seq_owner);
        bind_text(st, 7, seq);
        sqlite3_bind_int(st, 8, understood ? 1 : 0);
        sqlite3_bind_int(st, 9, when_null ? 1 : 0);
        bind_text(st, 10, body);
        s.step_done(st);
        bool seq_ok = false;
        if (understood) {
            sqlite3_stmt* q = s.cached("SELECT 1 FROM _ora_sequences WHERE sequence_owner=?1 AND sequence_name=?2");
            bind_text(q, 1, seq_owner);
            bind_text(q, 2, seq);
            seq_ok = sqlite3_step(q) == SQLITE_ROW;
            sqlite3_reset(q);
        }
        if (!seq_ok) {
            c.result.info = 24344;
            c.result.info_text = ora_message(24344);
        }
    });
}

} // namespace eora::ddl

// CREATE [OR REPLACE] [FORCE] VIEW.
#include "platform/eora/eora_ddl_internal.h"

namespace eora::ddl {

void create_view(ddl_ctx& c, parser& p, bool replace)
{
    session::impl& s = c.s;
    name_ref n = p.qualified(s.user);
    if (p.peek().is_op("(")) raise(905);
    p.expect_kw("AS");
    s.require_create(n.owner, priv::create_view, priv::create_any_view);
    size_t b = p.pos();
    size_t e = c.st.toks.size() - 1;
    if (e > b && c.st.toks[e - 1].is_op(";")) --e;
    if (!c.st.toks[b].is_kw("SELECT") && !c.st.toks[b].is_op("(")) raise(928);
    statement inner;
    inner.sql = c.st.sql;
    inner.toks = c.st.toks;
    translation tr = translate_query(s, inner, b, e);
    std::string text = c.st.sql.substr(c.st.toks[b].begin, c.st.toks[e].begin - c.st.toks[b].begin);
    as_ddl(c, [&] {
        if (!s.user_exists(n.owner)) raise(1918, n.owner);
        auto old = s.table(n.owner, n.name);
        if (old) {
            if (!replace || !old->view) raise(955);
            s.exec("DROP VIEW " + q_ident(old->sqlite));
            s.exec("DELETE FROM _ora_tables WHERE owner=" + q_text(n.owner) + " AND table_name=" + q_text(n.name));
            s.exec("DELETE FROM _ora_objects WHERE namespace=1 AND owner=" + q_text(n.owner) +
                   " AND object_name=" + q_text(n.name));
        }
        int64_t id = s.new_object(n.owner, n.name, "VIEW", 1);
        std::string sq = table_storage(n.owner, n.name);
        s.exec("CREATE VIEW " + q_ident(sq) + " AS " + tr.sql);
        sqlite3_stmt* st = s.cached(
            "INSERT INTO _ora_tables(owner, table_name, object_id, sqlite_name, kind, view_text) "
            "VALUES(?1,?2,?3,?4,'VIEW',?5)");
        bind_text(st, 1, n.owner);
        bind_text(st, 2, n.name);
        sqlite3_bind_int64(st, 3, id);
        bind_text(st, 4, sq);
        bind_text(st, 5, text);
        s.step_done(st);
    });
}

} // namespace eora::ddl

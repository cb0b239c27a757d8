// COMMENT ON TABLE and COMMENT ON COLUMN.
#include "platform/eora/eora_ddl_internal.h"

namespace eora::ddl {

void comment(ddl_ctx& c, parser& p)
{
    session::impl& s = c.s;
    p.expect_kw("ON", 905);
    p.expect_kw("COLUMN", 905);
    std::string a = p.name(), b2, c3;
    p.expect_op(".", 905);
    b2 = p.name();
    std::string owner = s.user, table = a, col = b2;
    if (p.accept_op(".")) {
        owner = a;
        table = b2;
        col = p.name();
    }
    p.expect_kw("IS", 905);
    if (p.peek().kind != tok::string) raise(905);
    std::string text = p.next().text;
    p.end();
    as_ddl(c, [&] {
        auto t = s.table(owner, table);
        if (!t) raise(942);
        s.require_on(owner, priv::comment_any_table);
        if (t->find(col) < 0) raise(904, "\"" + col + "\"");
        sqlite3_stmt* st = s.cached("INSERT OR REPLACE INTO _ora_comments VALUES(?1,?2,?3,?4)");
        bind_text(st, 1, owner);
        bind_text(st, 2, table);
        bind_text(st, 3, col);
        if (!text.empty()) bind_text(st, 4, text);
        s.step_done(st);
    });
}

} // namespace eora::ddl

// CREATE SEQUENCE.
#include "platform/eora/eora_ddl_internal.h"

#include "platform/eora/eora_number.h"

namespace eora::ddl {

void create_sequence(ddl_ctx& c, parser& p)
{
    session::impl& s = c.s;
    name_ref n = p.qualified(s.user);
    std::string inc = "1", start, maxv = "1" + std::string(28, '0'), minv = "1", cycle = "N", order = "N";
    int cache = 20;
    bool min_given = false, max_given = false;
    auto num = [&]() -> std::string {
        bool neg = p.accept_op("-");
        if (p.peek().kind != tok::number) raise(905);
        auto d = parse_decimal(p.next().text);
        if (!d) raise(1722);
        if (neg) d->neg = !d->neg && !d->zero();
        return d->text();
    };
    while (!p.at_end()) {
        if (p.accept_kw("INCREMENT")) {
            p.expect_kw("BY", 924);
            inc = num();
        } else if (p.accept_kw("START")) {
            p.expect_kw("WITH");
            start = num();
        } else if (p.accept_kw("MAXVALUE")) {
            maxv = num();
            max_given = true;
        } else if (p.accept_kw("MINVALUE")) {
            minv = num();
            min_given = true;
        } else if (p.accept_kw("NOMAXVALUE")) {
            maxv = "1" + std::string(28, '0');
        } else if (p.accept_kw("NOMINVALUE")) {
            minv = "1";
        } else if (p.accept_kw("CYCLE"))
            cycle = "Y";
        else if (p.accept_kw("NOCYCLE"))
            cycle = "N";
        else if (p.accept_kw("CACHE"))
            cache = std::atoi(num().c_str());
        else if (p.accept_kw("NOCACHE"))
            cache = 0;
        else if (p.accept_kw("ORDER"))
            order = "Y";
        else if (p.accept_kw("NOORDER"))
            order = "N";
        else
            raise(933);
    }
    p.end();
    s.require_create(n.owner, priv::create_sequence, priv::create_any_sequence);
    (void)min_given;
    (void)max_given;
    if (start.empty()) start = inc[0] == '-' ? maxv : minv;
    as_ddl(c, [&] {
        if (!s.user_exists(n.owner)) raise(1918, n.owner);
        s.new_object(n.owner, n.name, "SEQUENCE", 1);
        sqlite3_stmt* st = s.cached("INSERT INTO _ora_sequences VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)");
        bind_text(st, 1, n.owner);
        bind_text(st, 2, n.name);
        bind_text(st, 3, minv);
        bind_text(st, 4, maxv);
        bind_text(st, 5, inc);
        bind_text(st, 6, cycle);
        bind_text(st, 7, order);
        sqlite3_bind_int(st, 8, cache);
        bind_text(st, 9, start);
        s.step_done(st);
    });
}

} // namespace eora::ddl

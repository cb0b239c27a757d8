// CREATE USER and ALTER USER.
#include "platform/eora/eora_ddl_internal.h"

namespace eora::ddl {

void create_user(ddl_ctx& c, parser& p)
{
    session::impl& s = c.s;
    std::string name = p.name(922);
    p.expect_kw("IDENTIFIED", 922);
    bool external = false;
    std::string password;
    if (p.accept_kw("EXTERNALLY")) {
        external = true;
    } else {
        p.expect_kw("BY", 924);
        if (!p.peek().is_name()) raise(922);
        // Passwords keep their case.
        const token& t = p.next();
        password = t.kind == tok::qident ? t.text : c.st.sql.substr(t.begin, t.end - t.begin);
    }
    std::string ts = "USERS";
    while (!p.at_end()) {
        if (p.accept_kw("DEFAULT") || p.accept_kw("TEMPORARY")) {
            p.expect_kw("TABLESPACE", 922);
            std::string x = p.name(959);
            if (!k_tablespaces.count(x)) raise(959, x);
            ts = x;
        } else if (p.accept_kw("QUOTA")) {
            if (!p.accept_kw("UNLIMITED")) {
                if (p.peek().kind != tok::number) raise(922);
                p.next();
                if (p.peek().kind == tok::ident &&
                    (p.peek().text == "K" || p.peek().text == "M" || p.peek().text == "G"))
                    p.next();
            }
            p.expect_kw("ON", 922);
            std::string x = p.name(959);
            if (!k_tablespaces.count(x)) raise(959, x);
        } else {
            raise(922);
        }
    }
    p.end();
    s.require(priv::create_user);
    as_ddl(c, [&] {
        if (s.user_exists(name)) raise(1920, name);
        sqlite3_stmt* st = s.cached(
            "INSERT INTO _ora_users(username, password, external, user_id, created, default_tablespace) "
            "VALUES(?1,?2,?3,(SELECT COALESCE(MAX(user_id),0)+1 FROM _ora_users),datetime('now'),?4)");
        bind_text(st, 1, name);
        if (!external) bind_text(st, 2, password);
        sqlite3_bind_int(st, 3, external ? 1 : 0);
        bind_text(st, 4, ts);
        s.step_done(st);
    });
}

void alter_user(ddl_ctx& c, parser& p)
{
    session::impl& s = c.s;
    std::string name = p.name(922);
    std::string password;
    bool set_pw = false, more = false;
    while (!p.at_end()) {
        if (p.peek().is_kw("QUOTA") || p.peek().is_kw("DEFAULT")) more = true;
        if (p.accept_kw("QUOTA")) {
            if (!p.accept_kw("UNLIMITED")) {
                if (p.peek().kind != tok::number) raise(922);
                p.next();
                if (p.peek().kind == tok::ident &&
                    (p.peek().text == "K" || p.peek().text == "M" || p.peek().text == "G"))
                    p.next();
            }
            p.expect_kw("ON", 922);
            std::string x = p.name(959);
            if (!k_tablespaces.count(x)) raise(959, x);
        } else if (p.accept_kw("IDENTIFIED")) {
            p.expect_kw("BY", 924);
            const token& t = p.next();
            if (!t.is_name()) raise(922);
            password = t.kind == tok::qident ? t.text : c.st.sql.substr(t.begin, t.end - t.begin);
            set_pw = true;
        } else if (p.accept_kw("DEFAULT")) {
            p.expect_kw("TABLESPACE", 922);
            std::string x = p.name(959);
            if (!k_tablespaces.count(x)) raise(959, x);
        } else {
            raise(922);
        }
    }
    p.end();
    // A user may change its own password, and nothing else of itself, without the privilege.
    if (name != s.user || more) s.require(priv::alter_user);
    as_ddl(c, [&] {
        if (!s.user_exists(name)) raise(1918, name);
        if (set_pw) {
            sqlite3_stmt* st = s.cached("UPDATE _ora_users SET password=?2, external=0 WHERE username=?1");
            bind_text(st, 1, name);
            bind_text(st, 2, password);
            s.step_done(st);
        }
    });
}

} // namespace eora::ddl

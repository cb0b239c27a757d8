// DDL of the embedded Oracle: each statement kind to the file that runs it.
// Each statement commits what came before it and itself.
#include "platform/eora/eora_ddl_internal.h"

namespace eora {

namespace ddl {

const std::set<std::string> k_tablespaces = {"USERS", "SYSTEM", "SYSAUX", "TEMP"};

} // namespace ddl

exec_result run_ddl(session::impl& s, const statement& st, const std::vector<value>& binds, bool parse_only)
{
    using namespace ddl;
    ddl_ctx c{s, st, binds, parse_only, {}};
    parser p(st.toks, 1);
    const std::string& v = st.verb;
    if (v == "CREATE") {
        bool replace = false;
        if (p.accept_kw("OR")) {
            p.expect_kw("REPLACE", 922);
            replace = true;
        }
        if (!replace && p.accept_kw("TABLE"))
            create_table(c, p);
        else if (!replace && p.accept_kw("SEQUENCE"))
            create_sequence(c, p);
        else if (p.accept_kw("TRIGGER"))
            create_trigger(c, p, replace);
        else if (!replace && p.accept_kw("UNIQUE")) {
            p.expect_kw("INDEX", 901);
            create_index(c, p, true);
        } else if (!replace && p.accept_kw("INDEX"))
            create_index(c, p, false);
        else if (p.accept_kw("VIEW"))
            create_view(c, p, replace);
        else if (p.accept_kw("FORCE") && p.accept_kw("VIEW"))
            create_view(c, p, replace);
        else if (!replace && p.accept_kw("USER"))
            create_user(c, p);
        else
            raise(901);
    } else if (v == "ALTER") {
        if (p.accept_kw("TABLE"))
            alter_table(c, p);
        else if (p.accept_kw("USER"))
            alter_user(c, p);
        else
            raise(940);
    } else if (v == "DROP") {
        drop(c, p);
    } else if (v == "COMMENT") {
        comment(c, p);
    } else if (v == "TRUNCATE") {
        p.expect_kw("TABLE", 905);
        name_ref n = p.qualified(s.user);
        p.end();
        as_ddl(c, [&] {
            auto t = s.table(n.owner, n.name);
            if (!t || t->view) raise(942);
            s.require_on(n.owner, priv::drop_any_table);
            truncate_table(s, *t);
        });
    } else if (v == "GRANT" || v == "REVOKE") {
        return run_grant(s, st, parse_only);
    } else {
        raise(900);
    }
    return std::move(c.result);
}

} // namespace eora

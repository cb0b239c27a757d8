// What the files of the embedded Oracle's DDL share: the statement context,
// the DDL transaction, and the dictionary and key steps more than one kind takes.
#pragma once
#include "platform/eora/eora_session_impl.h"

#include <set>
#include <string>
#include <vector>

namespace eora::ddl {

// The tablespaces a user or table may name (ORA-00959 for any other).
extern const std::set<std::string> k_tablespaces;

struct ddl_ctx {
    session::impl& s;
    const statement& st;
    const std::vector<value>& binds;
    bool parse_only;
    exec_result result;
};

// Runs `body` as one DDL transaction.
template <class F>
void as_ddl(ddl_ctx& c, F body)
{
    if (c.parse_only) return;
    c.s.commit();
    c.s.begin_write();
    try {
        body();
        c.s.commit();
    } catch (...) {
        c.s.rollback();
        throw;
    }
    c.s.invalidate();
}

// Dictionary rows (eora_ddl_catalog.cpp).
std::string sqlite_decl(const col_type& t);
void insert_column(session::impl& s, const table_meta& t, const column_meta& c, int id);
void add_constraint_row(session::impl& s, const std::string& owner, const std::string& name, const std::string& type,
                        const std::string& table, const std::vector<std::string>& cols, const std::string& search,
                        const std::string& r_owner, const std::string& r_name, const std::string& rule,
                        const std::string& index, bool generated);
void set_nullable(session::impl& s, const table_meta& t, const std::string& col, bool nullable);
bool has_nulls(session::impl& s, const table_meta& t, const std::string& col);

// Creates an index of the table on columns or on expressions (`expr_sql` joins the translated `expr_keys`).
void make_index(session::impl& s, const table_meta& t, const std::string& owner, const std::string& name, bool unique,
                const std::vector<std::string>& cols, const std::string& expr_sql, const std::string& expr_text,
                const std::string& constraint, int dup_error, const std::string& dup_owner, const std::string& dup_name,
                const std::vector<std::string>& expr_keys = {});

// Keys (eora_ddl_key.cpp).
void add_key(session::impl& s, const table_meta& t, std::string name, bool primary,
             const std::vector<std::string>& cols);
void add_foreign_key(session::impl& s, const table_meta& t, std::string name, const std::vector<std::string>& cols,
                     const table_meta& r, const std::vector<std::string>& rcols, const std::string& rule);
void drop_fk_triggers(session::impl& s, const std::string& owner, const std::string& name);

// Emptying and removing a table (eora_ddl_drop.cpp).
void truncate_table(session::impl& s, const table_meta& t);
void drop_table_objects(session::impl& s, const table_meta& t, bool cascade);

// The statements, each after its verb and object kind.
void create_table(ddl_ctx& c, parser& p);
void create_sequence(ddl_ctx& c, parser& p);
void create_trigger(ddl_ctx& c, parser& p, bool replace);
void create_index(ddl_ctx& c, parser& p, bool unique);
void create_view(ddl_ctx& c, parser& p, bool replace);
void alter_table(ddl_ctx& c, parser& p);
void create_user(ddl_ctx& c, parser& p);
void alter_user(ddl_ctx& c, parser& p);
void drop(ddl_ctx& c, parser& p);
void comment(ddl_ctx& c, parser& p);

} // namespace eora::ddl

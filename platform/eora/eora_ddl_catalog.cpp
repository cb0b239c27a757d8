// The dictionary rows DDL writes: columns, constraints, nullability.
#include "platform/eora/eora_ddl_internal.h"

namespace eora::ddl {

std::string sqlite_decl(const col_type& t)
{
    if (t.is_binary()) return "BLOB";
    if (t.is_numeric()) return "";
    return "TEXT";
}

void insert_column(session::impl& s, const table_meta& t, const column_meta& c, int id)
{
    sqlite3_stmt* st = s.cached(
        "INSERT INTO _ora_columns(owner, table_name, column_name, column_id, data_type, data_length, data_precision, "
        "data_scale, nullable, data_default, kind, length, precision, scale, has_precision) "
        "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)");
    bind_text(st, 1, t.owner);
    bind_text(st, 2, t.name);
    bind_text(st, 3, c.name);
    sqlite3_bind_int(st, 4, id);
    bind_text(st, 5, c.type.dict_name());
    sqlite3_bind_int(st, 6, c.type.dict_length());
    if (c.type.k == kind::number && c.type.has_precision) {
        sqlite3_bind_int(st, 7, c.type.precision);
        sqlite3_bind_int(st, 8, c.type.scale);
    } else if (c.type.k == kind::float_) {
        sqlite3_bind_int(st, 7, c.type.precision);
    } else if (c.type.k == kind::timestamp || c.type.k == kind::timestamp_tz || c.type.k == kind::timestamp_ltz) {
        sqlite3_bind_int(st, 8, c.type.scale);
    }
    bind_text(st, 9, c.nullable ? "Y" : "N");
    if (c.has_default) bind_text(st, 10, c.default_text);
    sqlite3_bind_int(st, 11, static_cast<int>(c.type.k));
    sqlite3_bind_int(st, 12, c.type.length);
    sqlite3_bind_int(st, 13, c.type.precision);
    sqlite3_bind_int(st, 14, c.type.scale);
    sqlite3_bind_int(st, 15, c.type.has_precision ? 1 : 0);
    s.step_done(st);
}

void add_constraint_row(session::impl& s, const std::string& owner, const std::string& name, const std::string& type,
                        const std::string& table, const std::vector<std::string>& cols, const std::string& search,
                        const std::string& r_owner, const std::string& r_name, const std::string& rule,
                        const std::string& index, bool generated)
{
    sqlite3_stmt* st = s.cached("SELECT 1 FROM _ora_constraints WHERE owner=?1 AND constraint_name=?2");
    bind_text(st, 1, owner);
    bind_text(st, 2, name);
    bool exists = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_reset(st);
    if (exists) raise(2264);
    st = s.cached("INSERT INTO _ora_constraints VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
    bind_text(st, 1, owner);
    bind_text(st, 2, name);
    bind_text(st, 3, type);
    bind_text(st, 4, table);
    if (!r_owner.empty()) bind_text(st, 5, r_owner);
    if (!r_name.empty()) bind_text(st, 6, r_name);
    if (!rule.empty()) bind_text(st, 7, rule);
    if (!index.empty()) {
        bind_text(st, 8, owner);
        bind_text(st, 9, index);
    }
    if (!search.empty()) bind_text(st, 10, search);
    bind_text(st, 11, generated ? "GENERATED NAME" : "USER NAME");
    s.step_done(st);
    int pos = 1;
    for (const auto& c : cols) {
        st = s.cached("INSERT INTO _ora_cons_columns VALUES(?1,?2,?3,?4,?5)");
        bind_text(st, 1, owner);
        bind_text(st, 2, name);
        bind_text(st, 3, table);
        bind_text(st, 4, c);
        if (type == "C")
            sqlite3_bind_null(st, 5);
        else
            sqlite3_bind_int(st, 5, pos++);
        s.step_done(st);
    }
}

void set_nullable(session::impl& s, const table_meta& t, const std::string& col, bool nullable)
{
    sqlite3_stmt* st =
        s.cached("UPDATE _ora_columns SET nullable=?4 WHERE owner=?1 AND table_name=?2 AND column_name=?3");
    bind_text(st, 1, t.owner);
    bind_text(st, 2, t.name);
    bind_text(st, 3, col);
    bind_text(st, 4, nullable ? "Y" : "N");
    s.step_done(st);
}

bool has_nulls(session::impl& s, const table_meta& t, const std::string& col)
{
    stmt_ptr q = s.prepare_once("SELECT 1 FROM " + q_ident(t.sqlite) + " WHERE " + q_name(col) + " IS NULL LIMIT 1");
    return sqlite3_step(q.get()) == SQLITE_ROW;
}

} // namespace eora::ddl

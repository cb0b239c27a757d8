// ALTER TABLE and ALTER DATABASE of the embedded server.
#include <algorithm>
#include "platform/mssx/mssx_alter_table.h"
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_rowversion.h"
#include "platform/mssx/mssx_table_builder.h"
#include "platform/mssx/mssx_table_storage.h"

namespace {

// Applies a parsed ALTER TABLE to a table of the catalog and its storage.
struct alter_table_applier {
    mssx_batch_runner& r;
    mssx_table_def& t;
    const mssx_alter_table& a;

    mssx_catalog& catalog() { return r.c.catalog(); }
    mssx_sqlite& db() { return r.s.db; }
    void save() { catalog().save_table(t, false); }

    // A column of the table by any case of its name; 1911 when there is none.
    std::string existing_column(const std::string& col)
    {
        int ci = t.column_index(col);
        if (ci < 0) mssx_raise(mssx_msg::column_not_in_target, {col});
        return t.columns[static_cast<size_t>(ci)].name;
    }

    void enable_constraints()
    {
        auto match = [&](const std::string& n) {
            return a.all || std::any_of(a.names.begin(), a.names.end(), [&](auto& x) { return mssx_iequal(x, n); });
        };
        for (auto& fk : t.fks)
            if (match(fk.name)) fk.disabled = !a.enable;
        for (auto& ck : t.checks)
            if (match(ck.name)) ck.disabled = !a.enable;
        save();
    }

    void alter_column()
    {
        int ci = t.column_index(a.column);
        if (ci < 0) mssx_raise(mssx_msg::alter_column_missing, {a.column, t.name});
        auto& d = t.columns[static_cast<size_t>(ci)];
        mssx_type nt = r.resolve_type(a.type.name, a.type.args);
        // as on the server: without NOT NULL the column becomes nullable
        bool nullable = a.nullable.value_or(true);
        // convert every stored value to the new type first
        auto st = db().prepare("SELECT rowid, " + mssx_sq_ident(d.name) + " FROM " + mssx_sq_ident(t.storage()));
        std::vector<std::pair<int64_t, mssx_value>> changed;
        while (st.step()) {
            mssx_value v = st.column(1);
            if (mssx_is_null(v) && !nullable)
                mssx_raise(mssx_msg::alter_column_null_update_fails, {d.name, r.c.database() + "." + t.storage()});
            mssx_value text_v =
                mssx_is_null(v) ? v : (std::holds_alternative<mssx_blob>(v) ? v : mssx_value(mssx_text(d.type, v)));
            if (d.type.name == "uniqueidentifier" && !mssx_is_null(v)) text_v = std::get<std::string>(v);
            changed.push_back({st.integer(0), mssx_convert(nt, text_v, r.s.dateformat)});
        }
        d.type = nt;
        d.xml_collection.clear(); // the new type names no XML schema collection
        d.nullable = nullable;
        if (!a.collation.empty()) d.collation = a.collation;
        auto up = db().prepare("UPDATE " + mssx_sq_ident(t.storage()) + " SET " + mssx_sq_ident(d.name) +
                               "=?1 WHERE rowid=?2");
        for (auto& [rowid, v] : changed) {
            up.reset();
            up.bind(1, v).bind(2, rowid);
            up.step();
        }
        mssx_rebuild_storage(db(), t);
        save();
        r.s.char_columns_valid = false;
    }

    // Every named constraint goes, or none when one of the names is no constraint.
    void drop_constraints()
    {
        auto named = [](const std::vector<std::string>& names, const std::string& n) {
            return std::any_of(names.begin(), names.end(), [&](auto& x) { return mssx_iequal(x, n); });
        };
        std::vector<std::string> found;
        for (auto& ix : t.indexes)
            if ((ix.primary || ix.constraint) && named(a.names, ix.name)) found.push_back(ix.name);
        for (auto& fk : t.fks)
            if (named(a.names, fk.name)) found.push_back(fk.name);
        for (auto& ck : t.checks)
            if (named(a.names, ck.name)) found.push_back(ck.name);
        for (auto& col : t.columns)
            if (!col.default_name.empty() && named(a.names, col.default_name)) found.push_back(col.default_name);
        for (auto& n : a.names)
            if (!named(found, n)) mssx_raise(mssx_msg::not_a_constraint, {n});
        for (auto it = t.indexes.begin(); it != t.indexes.end();) {
            if ((it->primary || it->constraint) && named(a.names, it->name)) {
                mssx_drop_storage_index(db(), t, it->name);
                it = t.indexes.erase(it);
            } else
                ++it;
        }
        std::erase_if(t.fks, [&](auto& fk) { return named(a.names, fk.name); });
        std::erase_if(t.checks, [&](auto& ck) { return named(a.names, ck.name); });
        for (auto& col : t.columns)
            if (!col.default_name.empty() && named(a.names, col.default_name)) {
                col.default_name.clear();
                col.default_text.clear();
            }
        save();
    }

    void add_key()
    {
        mssx_index_def ix;
        ix.primary = a.primary;
        ix.unique = true;
        ix.constraint = !a.primary;
        ix.clustered = a.clustered.value_or(a.primary);
        for (auto& col : a.columns) ix.columns.push_back(existing_column(col));
        ix.descending = a.descending;
        if (a.primary) {
            if (t.primary_key()) mssx_raise(mssx_msg::primary_key_exists, {t.name});
            for (auto& col : ix.columns)
                if (t.columns[static_cast<size_t>(t.column_index(col))].nullable)
                    mssx_raise(mssx_msg::primary_key_nullable_column, {t.name});
        }
        ix.name = a.constraint.empty() ? mssx_auto_name(a.primary ? "PK" : "UQ", t.name) : a.constraint;
        mssx_create_storage_index(db(), t, ix, "");
        t.indexes.push_back(ix);
        save();
    }

    void add_foreign_key()
    {
        mssx_fk_def fk;
        for (auto& col : a.columns) fk.columns.push_back(existing_column(col));
        mssx_split_object(a.ref_table, fk.ref_schema, fk.ref_table);
        auto ref = catalog().load_table(fk.ref_schema, fk.ref_table);
        fk.name = a.constraint.empty() ? mssx_auto_name("FK", t.name, fk.columns[0]) : a.constraint;
        if (!ref) mssx_raise(mssx_msg::foreign_key_invalid_table, {fk.name, fk.ref_schema + "." + fk.ref_table});
        fk.ref_columns = a.ref_columns;
        if (fk.ref_columns.empty() && ref->primary_key()) fk.ref_columns = ref->primary_key()->columns;
        // the referenced columns must carry a primary key or a unique key
        bool keyed = false;
        for (auto& ix : ref->indexes) {
            if (!ix.unique || ix.columns.size() != fk.ref_columns.size()) continue;
            bool same = true;
            for (auto& col : fk.ref_columns)
                if (std::none_of(ix.columns.begin(), ix.columns.end(), [&](auto& x) { return mssx_iequal(x, col); }))
                    same = false;
            keyed = keyed || same;
        }
        if (!keyed) mssx_raise(mssx_msg::no_candidate_keys, {ref->storage(), fk.name});
        if (!a.on_delete.empty()) fk.on_delete = a.on_delete;
        if (!a.on_update.empty()) fk.on_update = a.on_update;
        t.fks.push_back(fk);
        save();
    }

    void add_check()
    {
        t.checks.push_back({a.constraint.empty() ? mssx_auto_name("CK", t.name) : a.constraint, a.expression, false});
        save();
    }

    void add_default()
    {
        int ci = t.column_index(a.column);
        if (ci < 0) mssx_raise(mssx_msg::default_invalid_column, {a.column, t.name});
        auto& d = t.columns[static_cast<size_t>(ci)];
        if (!d.default_text.empty()) mssx_raise(mssx_msg::default_exists);
        d.default_text = a.expression;
        d.default_name = a.constraint.empty() ? mssx_auto_name("DF", t.name, d.name) : a.constraint;
        save();
    }

    // A column as CREATE TABLE defines it. The rows there take its identity, rowversion or computed value, and
    // its default when it is NOT NULL or the default says WITH VALUES; otherwise NULL.
    void add_column()
    {
        const mssx_column_spec& spec = *a.column_spec;
        size_t indexes_before = t.indexes.size();
        mssx_table_builder build{r, t};
        build.add_column(spec);
        build.check_columns();
        const mssx_column_def col = t.columns.back();
        auto cnt = db().prepare("SELECT COUNT(*) FROM " + mssx_sq_ident(t.storage()));
        cnt.step();
        bool has_rows = cnt.integer(0) > 0;
        bool fill_default = !col.default_text.empty() && (spec.with_values || !col.nullable);
        if (!col.nullable && has_rows && !fill_default && !col.identity && !mssx_is_rowversion(col.type) &&
            col.computed.empty())
            mssx_raise(mssx_msg::add_column_needs_empty_table, {col.name, t.name});
        db().exec("ALTER TABLE " + mssx_sq_ident(t.storage()) + " ADD COLUMN " + mssx_column_sql(col));
        if (has_rows) fill(col, fill_default);
        for (size_t i = indexes_before; i < t.indexes.size(); ++i) mssx_create_storage_index(db(), t, t.indexes[i], "");
        save();
        r.s.char_columns_valid = false;
    }

    // The values of a new column in the rows already there, row by row in the order they were written.
    void fill(const mssx_column_def& col, bool with_default)
    {
        if (!col.computed.empty()) return mssx_refresh_computed(r.c, t, std::string());
        if (mssx_is_rowversion(col.type)) {
            db().exec("UPDATE " + mssx_sq_ident(t.storage()) + " SET " + mssx_sq_ident(col.name) +
                      " = mssx_next_rowversion()");
            return;
        }
        if (!col.identity && !with_default) return;
        std::vector<int64_t> rowids;
        auto st = db().prepare("SELECT rowid FROM " + mssx_sq_ident(t.storage()) + " ORDER BY rowid");
        while (st.step()) rowids.push_back(st.integer(0));
        auto up = db().prepare("UPDATE " + mssx_sq_ident(t.storage()) + " SET " + mssx_sq_ident(col.name) +
                               " = ?1 WHERE rowid = ?2");
        int64_t next = col.seed;
        for (int64_t rowid : rowids) {
            mssx_value v;
            if (col.identity) {
                v = mssx_convert(col.type, next, r.s.dateformat);
                t.ident_last = next;
                next += col.increment;
            } else // each row evaluates the default (newid() differs from row to row)
                v = mssx_convert(col.type, mssx_eval_default(col.default_text, r.c), r.s.dateformat);
            up.reset();
            up.bind(1, v).bind(2, rowid);
            up.step();
        }
        if (col.identity && t.ident_last) catalog().set_ident_last(t, *t.ident_last);
    }
};

} // namespace

void mssx_batch_runner::alter_table(size_t p, size_t e)
{
    if (T[p + 1].is_word("DATABASE")) {
        // database options (recovery, compatibility, ANSI settings ...) change nothing the embedded server keeps
        size_t i = p + 2;
        if (i < e && T[i].is_name()) ++i;
        if (i < e && T[i].is_word("SET")) return;
        mssx_raise(mssx_msg::alter_database_not_supported, {}, T[p].line);
    }
    mssx_alter_table a = mssx_parse_alter_table(T, text, p, e);
    std::string sch, name;
    mssx_split_object(a.table, sch, name);
    auto t = c.catalog().load_table(sch, name);
    if (!t) {
        std::string shown;
        for (auto& x : a.table) shown += (shown.empty() ? "" : ".") + x;
        mssx_raise(mssx_msg::alter_object_not_found, {shown});
    }
    if (a.more.empty()) return alter_one(*t, a);
    // ADD a, b, ...: all of them or none
    s.db.exec("SAVEPOINT mssx_alter_table");
    try {
        alter_one(*t, a);
        for (auto& item : a.more) alter_one(*t, item);
    } catch (...) {
        s.db.exec("ROLLBACK TO mssx_alter_table");
        s.db.exec("RELEASE mssx_alter_table");
        // what the catalog kept of the table is gone with the rollback
        c.catalog().forget();
        s.char_columns_valid = false;
        throw;
    }
    s.db.exec("RELEASE mssx_alter_table");
}

void mssx_batch_runner::alter_one(mssx_table_def& t, const mssx_alter_table& a)
{
    if (!a.constraint.empty() && c.catalog().constraint_exists(t.schema, a.constraint))
        mssx_raise(mssx_msg::object_exists, {a.constraint});
    alter_table_applier apply{*this, t, a};
    switch (a.action) {
    case mssx_alter_action::enable_constraints:
        return apply.enable_constraints();
    case mssx_alter_action::alter_column:
        return apply.alter_column();
    case mssx_alter_action::drop_constraint:
        return apply.drop_constraints();
    case mssx_alter_action::drop_column:
        mssx_raise(mssx_msg::drop_column_not_supported);
    case mssx_alter_action::add_key:
        return apply.add_key();
    case mssx_alter_action::add_foreign_key:
        return apply.add_foreign_key();
    case mssx_alter_action::add_check:
        return apply.add_check();
    case mssx_alter_action::add_default:
        return apply.add_default();
    case mssx_alter_action::add_column:
        return apply.add_column();
    }
}

// DROP of the embedded server: databases, indexes, schemas, tables, views, modules and XML schema collections.
#include <algorithm>
#include <cctype>
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_table_storage.h"

void mssx_batch_runner::drop(size_t p, size_t e)
{
    size_t k = p + 1;
    std::string what = mssx_upper(ident_text(k++));
    if (what == "PROC") what = "PROCEDURE";
    if (what == "XML") {
        // DROP XML SCHEMA COLLECTION [schema.]name
        expect_word(k++, "SCHEMA");
        expect_word(k++, "COLLECTION");
        std::vector<std::string> parts = name_parts(k, e);
        if (k < e) mssx_syntax_error(T[k]);
        std::string sch, name;
        mssx_split_object(parts, sch, name);
        if (!c.catalog().xml_schema_collection_exists(sch, name))
            mssx_raise(mssx_msg::drop_target_missing, {"XML schema collection", name});
        c.catalog().drop_xml_schema_collection(sch, name);
        return;
    }
    bool if_exists = false;
    if (T[k].is_word("IF") && T[k + 1].is_word("EXISTS")) {
        if_exists = true;
        k += 2;
    }
    if (what == "DATABASE") {
        std::string name = ident_text(k);
        if (mssx_iequal(name, c.database())) mssx_raise(mssx_msg::drop_database_in_use, {name});
        if (!c.server().database_exists(name)) {
            if (if_exists) return;
            mssx_raise(mssx_msg::drop_target_missing, {"database", name});
        }
        c.server().drop_database(name);
        return;
    }
    if (what == "INDEX") {
        std::string iname = ident_text(k++);
        expect_word(k++, "ON");
        std::vector<std::string> parts = name_parts(k, e);
        std::string sch, name;
        mssx_split_object(parts, sch, name);
        auto t = c.catalog().load_table(sch, name);
        auto it =
            t ? std::find_if(t->indexes.begin(), t->indexes.end(), [&](auto& x) { return mssx_iequal(x.name, iname); })
              : std::vector<mssx_index_def>::iterator{};
        if (!t || it == t->indexes.end()) {
            if (if_exists) return;
            mssx_raise(mssx_msg::drop_target_missing, {"index", name + "." + iname});
        }
        if (it->primary || it->constraint) mssx_raise(mssx_msg::drop_index_of_constraint, {t->storage() + "." + iname});
        mssx_drop_storage_index(s.db, *t, it->name);
        t->indexes.erase(it);
        c.catalog().save_table(*t, false);
        return;
    }
    if (what != "TABLE" && what != "VIEW" && what != "PROCEDURE" && what != "SCHEMA" && what != "FUNCTION" &&
        what != "TRIGGER")
        mssx_syntax_error(T[p + 1]);
    while (k < e) {
        std::vector<std::string> parts = name_parts(k, e);
        std::string sch, name;
        mssx_split_object(parts, sch, name);
        std::string label = what;
        for (auto& ch : label) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (what == "SCHEMA") {
            if (!c.catalog().schema_exists(name)) {
                if (if_exists) return;
                mssx_raise(mssx_msg::drop_target_missing, {"schema", name});
            }
            auto st = s.db.prepare("DELETE FROM mssx_schemas WHERE name=?1");
            st.bind(1, name);
            st.step();
            return;
        }
        auto obj = c.catalog().find_object(sch, name);
        char want = what == "TABLE"      ? 'U'
                    : what == "VIEW"     ? 'V'
                    : what == "FUNCTION" ? 'F'
                    : what == "TRIGGER"  ? 'T'
                                         : 'P';
        if (!obj || obj->type != want) {
            if (!if_exists) mssx_raise(mssx_msg::drop_target_missing, {label, name});
        } else {
            if (want == 'U') {
                // a table referenced by another table's foreign key stays
                for (auto& other : c.catalog().objects('U')) {
                    if (other.object_id == obj->object_id) continue;
                    auto ot = c.catalog().load_table(other.schema, other.name);
                    for (auto& fk : ot->fks)
                        if (mssx_iequal(fk.ref_schema, sch) && mssx_iequal(fk.ref_table, name))
                            mssx_raise(mssx_msg::drop_table_referenced, {sch + "." + name});
                }
                s.db.exec("DROP TABLE " + mssx_sq_ident(obj->schema + "." + obj->name));
                if (mssx_iequal(s.identity_insert, obj->schema + "." + obj->name)) s.identity_insert.clear();
            } else if (want == 'V')
                s.db.exec("DROP VIEW IF EXISTS " + mssx_sq_ident(obj->schema + "." + obj->name));
            c.catalog().drop_object(*obj);
            s.char_columns_valid = false;
        }
        if (k < e && T[k].is_op(","))
            ++k;
        else
            break;
    }
}

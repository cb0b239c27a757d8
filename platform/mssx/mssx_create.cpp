// CREATE of the embedded server: databases, schemas, tables, views, modules and XML schema collections.
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_create_table.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_table_builder.h"
#include "platform/mssx/mssx_table_storage.h"
#include "platform/mssx/mssx_xml_schema.h"

void mssx_batch_runner::create(size_t p, size_t e)
{
    size_t k = p + 1;
    if (T[k].is_word("TABLE")) return create_table(p, e);
    if (T[k].is_word("VIEW")) return create_module(p, e, 'V');
    if (T[k].is_word("PROC") || T[k].is_word("PROCEDURE")) return create_module(p, e, 'P');
    // kept in the catalog; their bodies do not run on the embedded server
    if (T[k].is_word("FUNCTION")) return create_module(p, e, 'F');
    if (T[k].is_word("TRIGGER")) return create_module(p, e, 'T');
    if (T[k].is_word("TYPE")) return create_type(p, e);
    if (T[k].is_word("XML")) return create_xml_schema_collection(p, e);
    if (T[k].is_word("INDEX") || T[k].is_word("UNIQUE") || T[k].is_word("CLUSTERED") || T[k].is_word("NONCLUSTERED"))
        return create_index(p, e);
    if (T[k].is_word("DATABASE")) {
        std::string name = ident_text(k + 1);
        c.server().create_database(name);
        c.server().grant_access(c.login(), name);
        return;
    }
    if (T[k].is_word("SCHEMA")) {
        std::string name = ident_text(k + 1);
        if (c.catalog().schema_exists(name)) mssx_raise(mssx_msg::object_exists, {name});
        c.catalog().create_schema(name);
        return;
    }
    mssx_syntax_error(T[k]);
}

void mssx_batch_runner::create_xml_schema_collection(size_t p, size_t e)
{
    // CREATE XML SCHEMA COLLECTION [schema.]name AS expression
    size_t k = p + 2;
    expect_word(k++, "SCHEMA");
    expect_word(k++, "COLLECTION");
    std::vector<std::string> parts = name_parts(k, e);
    expect_word(k++, "AS");
    if (k >= e) mssx_syntax_error(T[e]);
    std::string sch, name;
    mssx_split_object(parts, sch, name);
    if (!c.catalog().schema_exists(sch)) mssx_raise(mssx_msg::schema_not_found, {sch});
    if (c.catalog().xml_schema_collection_exists(sch, name)) mssx_raise(mssx_msg::object_exists, {name});
    std::string definition = mssx_text(mssx_make_type("nvarchar", {"max"}), eval(k, e));
    mssx_xml_check_schema(definition);
    c.catalog().create_xml_schema_collection(sch, name, definition);
}

void mssx_batch_runner::create_table(size_t p, size_t e)
{
    mssx_create_table spec = mssx_parse_create_table(T, text, p, e);
    mssx_table_def t;
    mssx_split_object(spec.table, t.schema, t.name);
    if (!c.catalog().schema_exists(t.schema)) mssx_raise(mssx_msg::schema_not_found, {t.schema});
    if (c.catalog().find_object(t.schema, t.name)) mssx_raise(mssx_msg::object_exists, {t.name});
    mssx_table_builder build{*this, t};
    for (auto& item : spec.elements) {
        if (item.column)
            build.add_column(*item.column);
        else
            build.add_constraint(item.constraint, "");
    }
    build.check_columns();
    std::string cols;
    for (auto& col : t.columns) cols += (cols.empty() ? "" : ", ") + mssx_column_sql(col);
    s.db.exec("CREATE TABLE " + mssx_sq_ident(t.storage()) + "(" + cols + ")");
    c.catalog().save_table(t, true);
    for (auto& ix : t.indexes) mssx_create_storage_index(s.db, t, ix, "");
    s.char_columns_valid = false;
}

void mssx_batch_runner::create_module(size_t p, size_t e, char type)
{
    size_t k = p + 2;
    std::vector<std::string> parts = name_parts(k, e);
    std::string sch, name;
    mssx_split_object(parts, sch, name);
    if (c.catalog().find_object(sch, name)) mssx_raise(mssx_msg::object_exists, {name});
    std::string definition = text.substr(T[p].begin, T[e - 1].end - T[p].begin);
    if (type == 'V') {
        std::string cols;
        if (T[k].is_op("(")) {
            size_t m = mssx_match_paren(T, k, e);
            for (size_t j = k + 1; j < m; ++j)
                if (!T[j].is_op(",")) cols += (cols.empty() ? "" : ", ") + mssx_sq_ident(ident_text(j));
            k = m + 1;
        }
        if (T[k].is_word("WITH")) {
            k += 2;
            while (T[k].is_op(",")) k += 2;
        }
        expect_word(k++, "AS");
        std::string sql = mssx_translate(T, k, e, env());
        std::string storage = sch + "." + name;
        try {
            s.db.exec("CREATE VIEW " + mssx_sq_ident(storage) + (cols.empty() ? "" : "(" + cols + ")") + " AS " + sql);
            // compile it once so that a view the engine cannot run is refused now
            s.db.prepare("SELECT * FROM " + mssx_sq_ident(storage) + " LIMIT 0");
        } catch (const mssx_error& err) {
            s.db.exec("DROP VIEW IF EXISTS " + mssx_sq_ident(storage));
            mssx_rethrow_sqlite(err, sql);
        }
    }
    c.catalog().create_module(sch, name, type, definition);
}

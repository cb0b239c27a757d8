#include "platform/mssx/mssx_table_storage.h"
#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_xml_schema.h"

std::string mssx_column_sql(const mssx_column_def& d)
{
    return mssx_sq_ident(d.name) + " " + d.type.storage_decl() + mssx_collate_clause(d.type, d.collation) +
           mssx_xml_check_clause(d);
}

void mssx_create_storage_index(mssx_sqlite& db, const mssx_table_def& t, const mssx_index_def& ix,
                               const std::string& filter_sql)
{
    std::string cols;
    for (auto& c : ix.columns) cols += (cols.empty() ? "" : ", ") + mssx_sq_ident(c);
    std::string sql = std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX " +
                      mssx_sq_ident(t.storage() + "." + ix.name) + " ON " + mssx_sq_ident(t.storage()) + "(" + cols +
                      ")";
    if (!filter_sql.empty()) sql += " WHERE " + filter_sql;
    try {
        db.exec(sql);
    } catch (const mssx_error& e) {
        if (std::string(e.what()).find("UNIQUE") != std::string::npos)
            mssx_raise(mssx_msg::unique_index_duplicate_key, {t.storage(), ix.name});
        throw;
    }
}

void mssx_drop_storage_index(mssx_sqlite& db, const mssx_table_def& t, const std::string& name)
{
    db.exec("DROP INDEX IF EXISTS " + mssx_sq_ident(t.storage() + "." + name));
}

void mssx_rebuild_storage(mssx_sqlite& db, const mssx_table_def& t)
{
    std::string tmp = t.storage() + ".mssx_old";
    db.exec("ALTER TABLE " + mssx_sq_ident(t.storage()) + " RENAME TO " + mssx_sq_ident(tmp));
    std::string cols, names;
    for (auto& c : t.columns) {
        cols += (cols.empty() ? "" : ", ") + mssx_column_sql(c);
        names += (names.empty() ? "" : ", ") + mssx_sq_ident(c.name);
    }
    db.exec("CREATE TABLE " + mssx_sq_ident(t.storage()) + "(" + cols + ")");
    db.exec("INSERT INTO " + mssx_sq_ident(t.storage()) + " SELECT " + names + " FROM " + mssx_sq_ident(tmp));
    db.exec("DROP TABLE " + mssx_sq_ident(tmp));
    for (auto& ix : t.indexes) mssx_create_storage_index(db, t, ix, "");
}

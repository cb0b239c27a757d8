// Tags the plain sql_variant values of older files and gives their columns
// sql_variant's collation (mssx_variant_upgrade.h).
#include "platform/mssx/mssx_variant_upgrade.h"

#include <vector>

#include "platform/mssx/mssx_expr_functions.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_variant.h"

namespace {

struct old_table {
    std::string storage;
    std::vector<std::string> columns; // quoted, as the table's SQL writes them
};

const std::string& collate_text()
{
    static const std::string text = std::string(" COLLATE ") + k_mssx_variant_collation;
    return text;
}

// Where the definition of column q (quoted) ends in a storage table's SQL,
// which writes each column as q, its type and its collation; npos when absent.
size_t column_end(const std::string& sql, const std::string& q)
{
    for (size_t at = sql.find(q); at != std::string::npos; at = sql.find(q, at + 1)) {
        const bool starts = at > 0 && (sql[at - 1] == '(' || sql[at - 1] == ' ');
        size_t end = sql.find_first_of(",)", at + q.size());
        if (starts && end != std::string::npos) return end;
    }
    return std::string::npos;
}

// The sql_variant columns of storage tables that still lack the collation.
std::vector<old_table> old_tables(mssx_sqlite& db)
{
    std::vector<old_table> out;
    auto dictionary = db.prepare(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
        "('mssx_columns', 'mssx_objects')");
    const bool present = dictionary.step() && dictionary.integer(0) == 2;
    dictionary.reset();
    if (!present) return out;
    auto cols = db.prepare(
        "SELECT o.schema_name || '.' || o.name, c.name, m.sql FROM mssx_columns c "
        "JOIN mssx_objects o ON o.object_id = c.object_id JOIN sqlite_master m "
        "ON m.type = 'table' AND m.name = o.schema_name || '.' || o.name "
        "WHERE o.type = 'U' AND c.type_name = 'sql_variant' ORDER BY 1");
    while (cols.step()) {
        const std::string q = mssx_sq_ident(cols.text(1)), sql = cols.text(2);
        const size_t end = column_end(sql, q);
        if (end == std::string::npos || sql.substr(0, end).ends_with(collate_text())) continue;
        if (out.empty() || out.back().storage != cols.text(0)) out.push_back({cols.text(0), {}});
        out.back().columns.push_back(q);
    }
    cols.reset();
    return out;
}

// A stored value of the column q in its current form: tagged with its base type.
std::string tagged(const std::string& q) { return "mssx_cast(" + q + ", 'sql_variant', NULL, '', 'ymd')"; }

// Raises when a unique index of t holds two keys that sql_variant's comparison finds equal.
void refuse_duplicate_keys(mssx_sqlite& db, const old_table& t)
{
    auto ix = db.prepare("SELECT name FROM pragma_index_list(?1) WHERE \"unique\" = 1");
    ix.bind(1, t.storage);
    std::vector<std::string> indexes;
    while (ix.step()) indexes.push_back(ix.text(0));
    ix.reset();
    for (auto& i : indexes) {
        auto cols = db.prepare("SELECT name FROM pragma_index_xinfo(?1) WHERE key = 1 AND name IS NOT NULL");
        cols.bind(1, i);
        std::string group, present;
        while (cols.step()) {
            const std::string c = mssx_sq_ident(cols.text(0));
            bool variant = false;
            for (auto& v : t.columns) variant = variant || v == c;
            group += (group.empty() ? "" : ", ") + (variant ? tagged(c) + collate_text() : c);
            present += (present.empty() ? "" : " AND ") + c + " IS NOT NULL";
        }
        cols.reset();
        if (group.empty()) continue;
        auto dup = db.prepare("SELECT 1 FROM " + mssx_sq_ident(t.storage) + " WHERE " + present + " GROUP BY " + group +
                              " HAVING COUNT(*) > 1 LIMIT 1");
        const bool duplicated = dup.step();
        dup.reset();
        if (duplicated) mssx_raise(mssx_msg::variant_old_build_duplicate_keys, {t.storage});
    }
}

void rewrite(mssx_sqlite& edit, const std::vector<old_table>& tables)
{
    auto v = edit.prepare("PRAGMA schema_version");
    const int64_t version = v.step() ? v.integer(0) : 0;
    v.reset();
    for (const auto& t : tables) {
        std::string sets;
        for (auto& c : t.columns) sets += (sets.empty() ? "" : ", ") + c + " = " + tagged(c);
        edit.exec("UPDATE " + mssx_sq_ident(t.storage) + " SET " + sets);
    }
    edit.exec("PRAGMA writable_schema = ON");
    for (const auto& t : tables) {
        auto get = edit.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1");
        get.bind(1, t.storage);
        std::string sql = get.step() ? get.text(0) : std::string();
        get.reset();
        for (auto& c : t.columns) {
            const size_t end = column_end(sql, c);
            // another session may have moved the table while this one waited
            if (end == std::string::npos || sql.substr(0, end).ends_with(collate_text())) continue;
            size_t at = end;
            while (at > 0 && sql[at - 1] == ' ') --at;
            sql.insert(at, collate_text());
        }
        auto put = edit.prepare("UPDATE sqlite_master SET sql = ?1 WHERE type = 'table' AND name = ?2");
        put.bind(1, sql);
        put.bind(2, t.storage);
        put.step();
        put.reset();
    }
    edit.exec("PRAGMA schema_version = " + std::to_string(version + 1));
    edit.exec("PRAGMA writable_schema = OFF");
}

} // namespace

void mssx_variant_upgrade(mssx_sqlite& db)
{
    std::vector<old_table> tables = old_tables(db);
    if (tables.empty()) return;
    // a handle reads a schema it rewrote itself only once reopened: the work is done on handles of its own
    const std::string file = sqlite3_db_filename(db.get(), "main");
    mssx_sqlite edit;
    edit.open(file, false);
    mssx_register_expression_functions(edit.get());
    for (const auto& t : tables) refuse_duplicate_keys(edit, t);
    edit.exec("BEGIN IMMEDIATE");
    try {
        rewrite(edit, tables);
        edit.exec("COMMIT");
    } catch (const mssx_error&) {
        edit.exec("PRAGMA writable_schema = OFF");
        edit.exec("ROLLBACK");
        throw;
    }
    // keys are ordered by the new comparison from here on
    mssx_reindex_collation(file, k_mssx_variant_collation);
}

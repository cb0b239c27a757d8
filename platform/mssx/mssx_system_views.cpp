// The catalog views of a connection (sys.*, INFORMATION_SCHEMA.*, sysobjects
// ...): TEMP tables filled from the database's dictionary.
#include <algorithm>
#include <map>
#include "platform/mssx/mssx_catalog.h"
#include "platform/mssx/mssx_connection_impl.h"

namespace {

// What the system views depend on: this connection's own writes, other
// connections' commits, the schema, and the server's database list. Equal keys
// mean the views built last time still hold, so a catalog query costs nothing
// per table of the database.
std::string system_views_key(mssx_connection& c)
{
    auto& db = c.state().db;
    auto& cat = c.catalog();
    std::string key = cat.pragma_text("PRAGMA main.data_version") + "/" +
                      cat.pragma_text("PRAGMA main.schema_version") + "/" +
                      std::to_string(sqlite3_total_changes64(db.get()));
    for (auto& d : c.server().databases()) key += "/" + d;
    return key;
}

// The views' tables, made anew and empty.
constexpr const char* k_view_tables = R"SQL(
DROP TABLE IF EXISTS temp."sys.databases"; DROP TABLE IF EXISTS temp."sys.sysdatabases"; DROP TABLE IF EXISTS temp.sysdatabases;
DROP TABLE IF EXISTS temp.sysaltfiles; DROP TABLE IF EXISTS temp."sys.schemas"; DROP TABLE IF EXISTS temp."sys.tables";
DROP TABLE IF EXISTS temp."sys.views"; DROP TABLE IF EXISTS temp."sys.objects"; DROP TABLE IF EXISTS temp."sys.columns";
DROP TABLE IF EXISTS temp."sys.indexes"; DROP TABLE IF EXISTS temp."sys.index_columns"; DROP TABLE IF EXISTS temp."sys.foreign_keys";
DROP TABLE IF EXISTS temp."sys.foreign_key_columns"; DROP TABLE IF EXISTS temp."sys.identity_columns"; DROP TABLE IF EXISTS temp.sysobjects;
DROP TABLE IF EXISTS temp."INFORMATION_SCHEMA.TABLES"; DROP TABLE IF EXISTS temp."INFORMATION_SCHEMA.COLUMNS";
DROP TABLE IF EXISTS temp."INFORMATION_SCHEMA.VIEWS"; DROP TABLE IF EXISTS temp."INFORMATION_SCHEMA.SCHEMATA"; DROP TABLE IF EXISTS temp."sys.types";
DROP TABLE IF EXISTS temp."sys.check_constraints"; DROP TABLE IF EXISTS temp."sys.default_constraints";
CREATE TEMP TABLE "sys.check_constraints"(object_id int, name "nvarchar(128)" COLLATE NOCASE, schema_id int, parent_object_id int, type "char(2)",
  is_disabled bit, definition "nvarchar(4000)");
CREATE TEMP TABLE "sys.default_constraints"(object_id int, name "nvarchar(128)" COLLATE NOCASE, schema_id int, parent_object_id int, type "char(2)",
  parent_column_id int, definition "nvarchar(4000)");
CREATE TEMP TABLE "sys.types"(name "nvarchar(128)" COLLATE NOCASE, system_type_id tinyint, user_type_id int, schema_id int, max_length smallint,
  precision tinyint, scale tinyint, is_nullable bit, is_user_defined bit);
CREATE TEMP TABLE "sys.databases"(name "nvarchar(128)" COLLATE NOCASE, database_id int, dbid smallint, create_date datetime);
CREATE TEMP TABLE "sys.sysdatabases"(name "nvarchar(128)" COLLATE NOCASE, dbid smallint, crdate datetime);
CREATE TEMP TABLE sysdatabases(name "nvarchar(128)" COLLATE NOCASE, dbid smallint, crdate datetime);
CREATE TEMP TABLE sysaltfiles(dbid smallint, fileid smallint, name "nvarchar(128)" COLLATE NOCASE, filename "nvarchar(260)" COLLATE NOCASE);
CREATE TEMP TABLE "sys.schemas"(name "nvarchar(128)" COLLATE NOCASE, schema_id int, principal_id int);
CREATE TEMP TABLE "sys.tables"(object_id int, name "nvarchar(128)" COLLATE NOCASE, schema_id int, type "char(2)" COLLATE NOCASE, is_ms_shipped bit, create_date datetime);
CREATE TEMP TABLE "sys.views"(object_id int, name "nvarchar(128)" COLLATE NOCASE, schema_id int, type "char(2)" COLLATE NOCASE, is_ms_shipped bit);
CREATE TEMP TABLE "sys.objects"(object_id int, name "nvarchar(128)" COLLATE NOCASE, schema_id int, parent_object_id int, type "char(2)" COLLATE NOCASE, is_ms_shipped bit);
CREATE TEMP TABLE "sys.columns"(object_id int, column_id int, name "nvarchar(128)" COLLATE NOCASE, max_length smallint, precision tinyint, scale tinyint, is_nullable bit, is_identity bit);
CREATE TEMP TABLE "sys.indexes"(object_id int, index_id int, name "nvarchar(128)" COLLATE NOCASE, type tinyint, is_unique bit, is_primary_key bit, is_unique_constraint bit,
  has_filter bit, filter_definition "nvarchar(max)");
CREATE TEMP TABLE "sys.index_columns"(object_id int, index_id int, index_column_id int, column_id int, key_ordinal tinyint, is_descending_key bit, is_included_column bit);
CREATE TEMP TABLE "sys.foreign_keys"(object_id int, name "nvarchar(128)" COLLATE NOCASE, schema_id int, parent_object_id int, referenced_object_id int,
  delete_referential_action tinyint, delete_referential_action_desc "nvarchar(60)", update_referential_action tinyint, update_referential_action_desc "nvarchar(60)", is_disabled bit);
CREATE TEMP TABLE "sys.foreign_key_columns"(constraint_object_id int, constraint_column_id int, parent_object_id int, parent_column_id int, referenced_object_id int, referenced_column_id int);
CREATE TEMP TABLE "sys.identity_columns"(object_id int, column_id int, name "nvarchar(128)" COLLATE NOCASE, seed_value int, increment_value int, last_value int);
CREATE TEMP TABLE sysobjects(id int, name "nvarchar(128)" COLLATE NOCASE, xtype "char(2)" COLLATE NOCASE, type "char(2)" COLLATE NOCASE, uid smallint, sysstat smallint, parent_obj int);
CREATE TEMP TABLE "INFORMATION_SCHEMA.TABLES"(TABLE_CATALOG "nvarchar(128)" COLLATE NOCASE, TABLE_SCHEMA "nvarchar(128)" COLLATE NOCASE, TABLE_NAME "nvarchar(128)" COLLATE NOCASE, TABLE_TYPE "varchar(10)" COLLATE NOCASE);
CREATE TEMP TABLE "INFORMATION_SCHEMA.COLUMNS"(TABLE_CATALOG "nvarchar(128)" COLLATE NOCASE, TABLE_SCHEMA "nvarchar(128)" COLLATE NOCASE, TABLE_NAME "nvarchar(128)" COLLATE NOCASE, COLUMN_NAME "nvarchar(128)" COLLATE NOCASE,
  ORDINAL_POSITION int, COLUMN_DEFAULT "nvarchar(4000)", IS_NULLABLE "varchar(3)", DATA_TYPE "nvarchar(128)" COLLATE NOCASE, CHARACTER_MAXIMUM_LENGTH int,
  NUMERIC_PRECISION tinyint, NUMERIC_SCALE int, DATETIME_PRECISION smallint);
CREATE TEMP TABLE "INFORMATION_SCHEMA.VIEWS"(TABLE_CATALOG "nvarchar(128)" COLLATE NOCASE, TABLE_SCHEMA "nvarchar(128)" COLLATE NOCASE, TABLE_NAME "nvarchar(128)" COLLATE NOCASE, VIEW_DEFINITION "nvarchar(4000)", CHECK_OPTION "varchar(7)", IS_UPDATABLE "varchar(2)");
CREATE TEMP TABLE "INFORMATION_SCHEMA.SCHEMATA"(CATALOG_NAME "nvarchar(128)" COLLATE NOCASE, SCHEMA_NAME "nvarchar(128)" COLLATE NOCASE, SCHEMA_OWNER "nvarchar(128)" COLLATE NOCASE);
)SQL";

// Ids of the constraints, above any object id of the dictionary.
constexpr int64_t k_first_constraint_id = 1000000;
// Ids of the fixed schemas; the others are numbered from k_first_user_schema_id.
constexpr int64_t k_dbo_schema_id = 1;
constexpr int64_t k_guest_schema_id = 2;
constexpr int64_t k_information_schema_id = 3;
constexpr int64_t k_sys_schema_id = 4;
constexpr int64_t k_first_user_schema_id = 5;
// The most of a view's definition INFORMATION_SCHEMA.VIEWS shows.
constexpr size_t k_view_definition_shown = 4000;
// sysname's user type id; the alias types of the database follow it.
constexpr int64_t k_sysname_user_type_id = 256;

// Fills the views of one connection, family by family.
class system_view_filler {
public:
    explicit system_view_filler(mssx_connection& c)
        : c_(c),
          db_(c.state().db),
          cat_(c.catalog()),
          ins_obj_(db_.prepare(R"SQL(INSERT INTO temp."sys.objects" VALUES(?1, ?2, ?3, ?4, ?5, 0))SQL")),
          ins_sysobj_(db_.prepare("INSERT INTO temp.sysobjects VALUES(?1, ?2, ?3, ?3, 1, ?4, ?5)")),
          ins_itab_(db_.prepare(R"SQL(INSERT INTO temp."INFORMATION_SCHEMA.TABLES" VALUES(?1, ?2, ?3, ?4))SQL")),
          ins_icol_(db_.prepare(
              R"SQL(INSERT INTO temp."INFORMATION_SCHEMA.COLUMNS" VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12))SQL")),
          ins_col_(db_.prepare(R"SQL(INSERT INTO temp."sys.columns" VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8))SQL")),
          ins_ident_(db_.prepare(R"SQL(INSERT INTO temp."sys.identity_columns" VALUES(?1, ?2, ?3, ?4, ?5, ?6))SQL")),
          ins_df_(
              db_.prepare(R"SQL(INSERT INTO temp."sys.default_constraints" VALUES(?1, ?2, ?3, ?4, 'D', ?5, ?6))SQL")),
          ins_idx_(db_.prepare(R"SQL(INSERT INTO temp."sys.indexes" VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))SQL")),
          ins_ic_(db_.prepare(R"SQL(INSERT INTO temp."sys.index_columns" VALUES(?1, ?2, ?3, ?4, ?3, ?5, 0))SQL")),
          ins_fk_(db_.prepare(
              R"SQL(INSERT INTO temp."sys.foreign_keys" VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10))SQL")),
          ins_fkc_(db_.prepare(R"SQL(INSERT INTO temp."sys.foreign_key_columns" VALUES(?1, ?2, ?3, ?4, ?5, ?6))SQL")),
          ins_ck_(db_.prepare(R"SQL(INSERT INTO temp."sys.check_constraints" VALUES(?1, ?2, ?3, ?4, 'C', ?5, ?6))SQL"))
    {}

    void databases();
    void schemas();
    void tables();
    void views();
    // Procedures, functions and triggers: in sys.objects and sysobjects only.
    void modules();
    void types();

private:
    int64_t sid(const std::string& s) const
    {
        auto it = schema_ids_.find(mssx_upper(s));
        return it == schema_ids_.end() ? k_dbo_schema_id : it->second;
    }
    // One row of sys.objects and one of sysobjects.
    void object(int64_t id, const std::string& name, const std::string& schema, int64_t parent, const std::string& type,
                int64_t sysstat);
    // One row of INFORMATION_SCHEMA.TABLES.
    void table_row(const std::string& schema, const std::string& name, const char* type);
    // One row of INFORMATION_SCHEMA.COLUMNS.
    void column_info(const std::string& schema, const std::string& table, int64_t ord, const std::string& name,
                     const mssx_type& t, bool nullable, const std::string& def);
    // A table's columns, identities and defaults.
    void table_columns(const mssx_table_def& t);
    void table_indexes(const mssx_table_def& t);
    void table_foreign_keys(const mssx_table_def& t, const std::vector<mssx_table_def>& defs,
                            const std::map<std::string, int64_t>& table_ids);
    void table_checks(const mssx_table_def& t);

    mssx_connection& c_;
    mssx_sqlite& db_;
    mssx_catalog& cat_;
    std::map<std::string, int64_t> schema_ids_; // by upper-case name
    int64_t constraint_id_ = k_first_constraint_id;
    mssx_stmt ins_obj_, ins_sysobj_, ins_itab_, ins_icol_;
    mssx_stmt ins_col_, ins_ident_, ins_df_, ins_idx_, ins_ic_, ins_fk_, ins_fkc_, ins_ck_;
};

void system_view_filler::databases()
{
    auto ins1 = db_.prepare(R"SQL(INSERT INTO temp."sys.databases" VALUES(?1, ?2, ?2, NULL))SQL");
    auto ins2 = db_.prepare(R"SQL(INSERT INTO temp."sys.sysdatabases" VALUES(?1, ?2, NULL))SQL");
    auto ins3 = db_.prepare(R"SQL(INSERT INTO temp.sysdatabases VALUES(?1, ?2, NULL))SQL");
    int64_t id = 0;
    for (auto& d : c_.server().databases()) {
        ++id;
        for (auto* st : {&ins1, &ins2, &ins3}) {
            st->reset();
            st->bind(1, d).bind(2, id);
            st->step();
        }
    }
    auto f = db_.prepare("INSERT INTO temp.sysaltfiles VALUES(1, 1, 'master', ?1)");
    f.bind(1, c_.server().dir() + "/master.mdf");
    f.step();
}

void system_view_filler::schemas()
{
    auto ins = db_.prepare(R"SQL(INSERT INTO temp."sys.schemas" VALUES(?1, ?2, 1))SQL");
    auto sch = db_.prepare(R"SQL(INSERT INTO temp."INFORMATION_SCHEMA.SCHEMATA" VALUES(?1, ?2, 'dbo'))SQL");
    int64_t next = k_first_user_schema_id;
    for (auto& name : cat_.schemas()) {
        int64_t id = mssx_iequal(name, "dbo")                  ? k_dbo_schema_id
                     : mssx_iequal(name, "guest")              ? k_guest_schema_id
                     : mssx_iequal(name, "INFORMATION_SCHEMA") ? k_information_schema_id
                     : mssx_iequal(name, "sys")                ? k_sys_schema_id
                                                               : next++;
        schema_ids_[mssx_upper(name)] = id;
        ins.reset();
        ins.bind(1, name).bind(2, id);
        ins.step();
        sch.reset();
        sch.bind(1, c_.database()).bind(2, name);
        sch.step();
    }
}

void system_view_filler::object(int64_t id, const std::string& name, const std::string& schema, int64_t parent,
                                const std::string& type, int64_t sysstat)
{
    ins_obj_.reset();
    ins_obj_.bind(1, id).bind(2, name).bind(3, sid(schema)).bind(4, parent).bind(5, type);
    ins_obj_.step();
    ins_sysobj_.reset();
    ins_sysobj_.bind(1, id).bind(2, name).bind(3, type).bind(4, sysstat).bind(5, parent);
    ins_sysobj_.step();
}

void system_view_filler::table_row(const std::string& schema, const std::string& name, const char* type)
{
    ins_itab_.reset();
    ins_itab_.bind(1, c_.database()).bind(2, schema).bind(3, name).bind(4, std::string(type));
    ins_itab_.step();
}

void system_view_filler::column_info(const std::string& schema, const std::string& table, int64_t ord,
                                     const std::string& name, const mssx_type& t, bool nullable, const std::string& def)
{
    ins_icol_.reset();
    ins_icol_.bind(1, c_.database())
        .bind(2, schema)
        .bind(3, table)
        .bind(4, name)
        .bind(5, ord)
        .bind(6, def.empty() ? mssx_value() : mssx_value(def))
        .bind(7, std::string(nullable ? "YES" : "NO"))
        .bind(8, t.name);
    if (t.is_string() || t.is_binary())
        ins_icol_.bind(9, t.length < 0 ? int64_t(-1) : int64_t(t.length)); // characters, for n types too
    if (t.is_integer() || t.is_exact_decimal() || t.is_float()) {
        int p = t.name == "int"        ? 10
                : t.name == "bigint"   ? 19
                : t.name == "smallint" ? 5
                : t.name == "tinyint"  ? 3
                                       : t.precision;
        if (t.name != "bit") ins_icol_.bind(10, int64_t(p)).bind(11, int64_t(t.is_float() ? 0 : t.scale));
    }
    if (t.is_datetime() && t.name != "date") ins_icol_.bind(12, int64_t(t.scale));
    ins_icol_.step();
}

void system_view_filler::tables()
{
    std::map<std::string, int64_t> table_ids;
    std::vector<mssx_table_def> defs;
    for (auto& o : cat_.objects('U')) {
        auto t = cat_.load_table(o.schema, o.name);
        if (!t) continue;
        table_ids[mssx_upper(t->schema + "." + t->name)] = t->object_id;
        defs.push_back(std::move(*t));
    }
    auto ins_tab = db_.prepare(R"SQL(INSERT INTO temp."sys.tables" VALUES(?1, ?2, ?3, 'U', 0, ?4))SQL");
    for (auto& t : defs) {
        object(t.object_id, t.name, t.schema, 0, "U", 3);
        ins_tab.reset();
        ins_tab.bind(1, t.object_id).bind(2, t.name).bind(3, sid(t.schema)).bind(4, t.created);
        ins_tab.step();
        table_row(t.schema, t.name, "BASE TABLE");
        table_columns(t);
        table_indexes(t);
        table_foreign_keys(t, defs, table_ids);
        table_checks(t);
    }
}

void system_view_filler::table_columns(const mssx_table_def& t)
{
    for (size_t i = 0; i < t.columns.size(); ++i) {
        auto& d = t.columns[i];
        ins_col_.reset();
        int64_t maxlen = d.type.length < 0 ? -1 : d.type.is_nchar() ? d.type.length * 2 : d.type.length;
        ins_col_.bind(1, t.object_id)
            .bind(2, static_cast<int64_t>(i + 1))
            .bind(3, d.name)
            .bind(4, maxlen)
            .bind(5, static_cast<int64_t>(d.type.precision))
            .bind(6, static_cast<int64_t>(d.type.scale))
            .bind(7, static_cast<int64_t>(d.nullable))
            .bind(8, static_cast<int64_t>(d.identity));
        ins_col_.step();
        column_info(t.schema, t.name, static_cast<int64_t>(i + 1), d.name, d.type, d.nullable, d.default_text);
        if (d.identity) {
            ins_ident_.reset();
            ins_ident_.bind(1, t.object_id)
                .bind(2, static_cast<int64_t>(i + 1))
                .bind(3, d.name)
                .bind(4, d.seed)
                .bind(5, d.increment)
                .bind(6, t.ident_last ? mssx_value(*t.ident_last) : mssx_value());
            ins_ident_.step();
        }
        if (!d.default_name.empty()) {
            object(++constraint_id_, d.default_name, t.schema, t.object_id, "D", 0);
            ins_df_.reset();
            ins_df_.bind(1, constraint_id_)
                .bind(2, d.default_name)
                .bind(3, sid(t.schema))
                .bind(4, t.object_id)
                .bind(5, static_cast<int64_t>(i + 1))
                .bind(6, d.default_text);
            ins_df_.step();
        }
    }
}

void system_view_filler::table_indexes(const mssx_table_def& t)
{
    int64_t index_id = 1;
    for (auto& ix : t.indexes) {
        int64_t id = ix.clustered ? 1 : ++index_id;
        ins_idx_.reset();
        ins_idx_.bind(1, t.object_id)
            .bind(2, id)
            .bind(3, ix.name)
            .bind(4, int64_t(ix.clustered ? 1 : 2))
            .bind(5, static_cast<int64_t>(ix.unique))
            .bind(6, static_cast<int64_t>(ix.primary))
            .bind(7, static_cast<int64_t>(ix.constraint))
            .bind(8, static_cast<int64_t>(!ix.filter.empty()))
            .bind(9, ix.filter.empty() ? mssx_value() : mssx_value(ix.filter));
        ins_idx_.step();
        for (size_t k = 0; k < ix.columns.size(); ++k) {
            ins_ic_.reset();
            ins_ic_.bind(1, t.object_id)
                .bind(2, id)
                .bind(3, static_cast<int64_t>(k + 1))
                .bind(4, static_cast<int64_t>(t.column_index(ix.columns[k]) + 1))
                .bind(5, static_cast<int64_t>(ix.is_descending(k)));
            ins_ic_.step();
        }
        if (ix.primary || ix.constraint)
            object(++constraint_id_, ix.name, t.schema, t.object_id, ix.primary ? "PK" : "UQ", 0);
    }
}

void system_view_filler::table_foreign_keys(const mssx_table_def& t, const std::vector<mssx_table_def>& defs,
                                            const std::map<std::string, int64_t>& table_ids)
{
    auto code = [](const std::string& a) {
        return int64_t(a == "CASCADE" ? 1 : a == "SET NULL" ? 2 : a == "SET DEFAULT" ? 3 : 0);
    };
    auto desc = [](std::string a) {
        std::replace(a.begin(), a.end(), ' ', '_');
        return a;
    };
    for (auto& fk : t.fks) {
        int64_t id = ++constraint_id_;
        object(id, fk.name, t.schema, t.object_id, "F", 0);
        auto rit = table_ids.find(mssx_upper(fk.ref_schema + "." + fk.ref_table));
        int64_t ref_id = rit == table_ids.end() ? 0 : rit->second;
        ins_fk_.reset();
        ins_fk_.bind(1, id)
            .bind(2, fk.name)
            .bind(3, sid(t.schema))
            .bind(4, t.object_id)
            .bind(5, ref_id)
            .bind(6, code(fk.on_delete))
            .bind(7, desc(fk.on_delete))
            .bind(8, code(fk.on_update))
            .bind(9, desc(fk.on_update))
            .bind(10, static_cast<int64_t>(fk.disabled));
        ins_fk_.step();
        const mssx_table_def* ref = nullptr;
        for (auto& d : defs)
            if (d.object_id == ref_id) ref = &d;
        for (size_t k = 0; k < fk.columns.size(); ++k) {
            ins_fkc_.reset();
            ins_fkc_.bind(1, id)
                .bind(2, static_cast<int64_t>(k + 1))
                .bind(3, t.object_id)
                .bind(4, static_cast<int64_t>(t.column_index(fk.columns[k]) + 1))
                .bind(5, ref_id)
                .bind(6, static_cast<int64_t>(ref ? ref->column_index(fk.ref_columns[k]) + 1 : 0));
            ins_fkc_.step();
        }
    }
}

void system_view_filler::table_checks(const mssx_table_def& t)
{
    for (auto& ck : t.checks) {
        object(++constraint_id_, ck.name, t.schema, t.object_id, "C", 0);
        ins_ck_.reset();
        ins_ck_.bind(1, constraint_id_)
            .bind(2, ck.name)
            .bind(3, sid(t.schema))
            .bind(4, t.object_id)
            .bind(5, static_cast<int64_t>(ck.disabled))
            .bind(6, ck.text);
        ins_ck_.step();
    }
}

void system_view_filler::views()
{
    auto ins_view = db_.prepare(R"SQL(INSERT INTO temp."sys.views" VALUES(?1, ?2, ?3, 'V', 0))SQL");
    auto ins_iview =
        db_.prepare(R"SQL(INSERT INTO temp."INFORMATION_SCHEMA.VIEWS" VALUES(?1, ?2, ?3, ?4, 'NONE', 'NO'))SQL");
    for (auto& v : cat_.objects('V')) {
        object(v.object_id, v.name, v.schema, 0, "V", 2);
        ins_view.reset();
        ins_view.bind(1, v.object_id).bind(2, v.name).bind(3, sid(v.schema));
        ins_view.step();
        std::string def = cat_.module_text(v.schema, v.name);
        ins_iview.reset();
        ins_iview.bind(1, c_.database())
            .bind(2, v.schema)
            .bind(3, v.name)
            .bind(4, def.size() > k_view_definition_shown ? def.substr(0, k_view_definition_shown) : def);
        ins_iview.step();
        table_row(v.schema, v.name, "VIEW");
        try {
            mssx_result r = mssx_run_query(c_, "SELECT * FROM " + mssx_sq_ident(v.schema + "." + v.name) + " LIMIT 0");
            for (size_t i = 0; i < r.columns.size(); ++i)
                column_info(v.schema, v.name, static_cast<int64_t>(i + 1), r.columns[i].name, r.columns[i].type,
                            r.columns[i].nullable, "");
        } catch (const mssx_error&) {
            // a view that no longer compiles has no column list
        }
    }
}

void system_view_filler::modules()
{
    for (auto& p : cat_.objects('P')) object(p.object_id, p.name, p.schema, 0, "P", 4);
    for (auto& f : cat_.objects('F')) object(f.object_id, f.name, f.schema, 0, "FN", 0);
    for (auto& tr : cat_.objects('T')) object(tr.object_id, tr.name, tr.schema, 0, "TR", 0);
}

// The built-in types (schema sys) and the alias types of the database.
void system_view_filler::types()
{
    static const std::pair<const char*, int> builtin[] = {{"image", 34},
                                                          {"text", 35},
                                                          {"uniqueidentifier", 36},
                                                          {"date", 40},
                                                          {"time", 41},
                                                          {"datetime2", 42},
                                                          {"datetimeoffset", 43},
                                                          {"tinyint", 48},
                                                          {"smallint", 52},
                                                          {"int", 56},
                                                          {"smalldatetime", 58},
                                                          {"real", 59},
                                                          {"money", 60},
                                                          {"datetime", 61},
                                                          {"float", 62},
                                                          {"sql_variant", 98},
                                                          {"ntext", 99},
                                                          {"bit", 104},
                                                          {"decimal", 106},
                                                          {"numeric", 108},
                                                          {"smallmoney", 122},
                                                          {"bigint", 127},
                                                          {"varbinary", 165},
                                                          {"varchar", 167},
                                                          {"binary", 173},
                                                          {"char", 175},
                                                          {"timestamp", 189},
                                                          {"nvarchar", 231},
                                                          {"nchar", 239},
                                                          {"xml", 241},
                                                          {"sysname", 231}};
    auto ins = db_.prepare(R"SQL(INSERT INTO temp."sys.types" VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))SQL");
    std::map<std::string, int64_t> ids;
    int64_t user_id = k_sysname_user_type_id;
    for (auto& [name, id] : builtin) {
        mssx_type t = mssx_make_type(name, {});
        int64_t uid = std::string(name) == "sysname" ? k_sysname_user_type_id : id;
        ids[name] = id;
        ins.reset();
        ins.bind(1, std::string(name))
            .bind(2, int64_t(id))
            .bind(3, uid)
            .bind(4, sid("sys"))
            .bind(5, t.length < 0   ? int64_t(-1)
                     : t.is_nchar() ? t.length * 2
                                    : t.length)
            .bind(6, int64_t(t.precision))
            .bind(7, int64_t(t.scale))
            .bind(8, int64_t(1))
            .bind(9, int64_t(0));
        ins.step();
    }
    for (auto& a : cat_.alias_types()) {
        mssx_type t = mssx_col("", a.base).type;
        ins.reset();
        ins.bind(1, a.name)
            .bind(2, ids.count(t.name) ? ids[t.name] : int64_t(0))
            .bind(3, ++user_id)
            .bind(4, sid(a.schema))
            .bind(5, t.length < 0   ? int64_t(-1)
                     : t.is_nchar() ? t.length * 2
                                    : t.length)
            .bind(6, int64_t(t.precision))
            .bind(7, int64_t(t.scale))
            .bind(8, int64_t(a.nullable))
            .bind(9, int64_t(1));
        ins.step();
    }
}

} // namespace

void mssx_refresh_system_views(mssx_connection& c)
{
    if (!c.state().system_views_key.empty() && c.state().system_views_key == system_views_key(c)) return;
    c.state().system_views_key.clear();
    c.state().db.exec(k_view_tables);
    system_view_filler fill(c);
    fill.databases();
    fill.schemas();
    fill.tables();
    fill.views();
    fill.modules();
    fill.types();
    c.state().system_views_key = system_views_key(c);
}

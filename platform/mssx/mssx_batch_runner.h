// The runner of one batch: walks its statements, first to compile them, then to run them.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "platform/mssx/mssx_alter_table.h"
#include "platform/mssx/mssx_connection.h"
#include "platform/mssx/mssx_lexer.h"
#include "platform/mssx/mssx_statement.h"
#include "platform/mssx/mssx_translator.h"
#include "platform/mssx/mssx_write_lock.h"

// Severities: up to this one a message, not an error.
constexpr int k_mssx_severity_message = 10;
// From this severity on the error ends the session.
constexpr int k_mssx_severity_fatal = 20;

// Runs the statements of one batch.
struct mssx_batch_runner {
    mssx_connection& c;
    mssx_connection::impl& s;
    std::vector<mssx_token> T;
    std::string text;
    mssx_outcome& out;
    bool stream = false;                 // the last result may stay on the server
    bool writes = true;                  // the batch may change the database: it takes the write lock when it begins
    std::optional<mssx_write_lock> turn; // the write lock, while the batch holds it
    // Begins the batch's transaction on the current database: a write transaction in turn, or a read.
    void begin();

    mssx_batch_runner(mssx_connection& conn, const std::string& batch, mssx_outcome& o);
    void run();
    // Walks the statement at p (not past limit), running it when exec; the token after it.
    size_t statement(size_t p, size_t limit, bool exec);
    // The statements the walks found, by first token: the first walk parses each, the second finds it here.
    std::map<size_t, mssx_statement> statements;
    const mssx_statement& parsed(size_t p, size_t limit);
    // Runs a simple statement and keeps its @@ERROR and @@ROWCOUNT.
    void run_statement(const mssx_statement& st);
    // Runs a simple statement by its kind.
    void dispatch(const mssx_statement& st);
    // Runs a statement that writes rows so that it changes all of them or none: a failure on a later
    // row takes back the rows before it, as SQL Server's statements do.
    void all_or_nothing(const std::function<void()>& run);
    // A label at p, while compiling: it must be new to the batch.
    void declare_label(size_t p);

    // statements
    void use(size_t p, size_t e);
    void set(size_t p, size_t e);
    void create(size_t p, size_t e);
    void create_table(size_t p, size_t e);
    void create_index(size_t p, size_t e);
    void create_module(size_t p, size_t e, char type);
    void drop(size_t p, size_t e);
    void alter_table(size_t p, size_t e);
    // One action of ALTER TABLE on the table t.
    void alter_one(mssx_table_def& t, const mssx_alter_table& a);
    void insert(size_t p, size_t e);
    void bulk_insert(size_t p, size_t e);
    void update_delete(size_t p, size_t e);
    void select(size_t p, size_t e);
    void declare(size_t p, size_t e);
    void create_type(size_t p, size_t e);
    void create_xml_schema_collection(size_t p, size_t e);
    void raiserror(size_t p, size_t e);
    size_t try_catch(const mssx_statement& st, size_t limit, bool exec);
    void declare_cursor(size_t p, size_t e);
    void cursor_statement(size_t p, size_t e);
    void fetch(size_t p, size_t e);
    void go_to(size_t p, size_t e);
    // An error of a statement: to the CATCH block around it, or to the client.
    void report(const mssx_error& err);
    void throw_statement(size_t p, size_t e);
    void add_type(const std::vector<std::pair<std::string, std::string>>& params);
    void add_extended_property(const std::vector<std::pair<std::string, std::string>>& params);
    void exec(size_t p, size_t e);
    // EXEC sp_executesql, its arguments from k: the statement run with its parameters.
    void execute_sql(size_t k, size_t e);
    size_t if_statement(const mssx_statement& st, size_t limit, bool exec);
    size_t while_statement(const mssx_statement& st, size_t limit, bool exec);
    size_t block(const mssx_statement& st, bool exec);
    // Errors the server finds when it compiles a statement (BREAK outside a loop, a variable declared twice).
    void compile_check(const mssx_statement& st);

    // control flow
    enum class flow_kind : uint8_t { normal, leave_loop, next_iteration, leave_batch, to_catch, jump };
    flow_kind flow = flow_kind::normal;
    int tries = 0;                                     // TRY blocks around the statement being run
    std::optional<mssx_error> pending;                 // the error on its way to the CATCH block
    std::vector<mssx_error> catching;                  // the errors of the CATCH blocks being run, innermost last
    std::map<std::string, size_t> labels;              // upper-case label name: the token after it
    std::set<std::string> nested_labels;               // labels inside a block, which GOTO does not reach
    std::vector<std::pair<std::string, size_t>> gotos; // while compiling: each GOTO's label and token
    std::string jump_target;                           // the label of the GOTO being followed
    int blocks = 0;                                    // BEGIN ... END, IF, WHILE and TRY around the statement walked
    bool compiling = false;                            // the first walk: statements are checked, not run
    int loops = 0;                                     // WHILE loops around the statement being walked
    uint64_t iterations = 0;                           // WHILE iterations the batch ran
    std::set<std::string> declared;                    // upper-case names of the variables declared, while compiling
    // @@ERROR and @@ROWCOUNT
    static constexpr size_t k_no_result = ~size_t{0};
    int last_error = 0;
    int64_t last_rowcount = 0;
    int64_t statement_rowcount = 0;      // set by a statement that counts other than by rows affected or a result
    size_t counted_result = k_no_result; // the result whose rows @@ROWCOUNT counts

    // helpers
    std::set<std::string> ctes;   // upper-case names of the common table expressions of the statement
    bool catalog_changed = false; // a statement of the batch created, altered or dropped something
    // Brings the catalog views up to date before a statement that reads them.
    void refresh_views_for(const std::string& statement_text);
    // A column or variable type: a built-in type or an alias type (its base);
    // not_null tells whether the alias type was made NOT NULL.
    mssx_type resolve_type(const std::string& name, const std::vector<std::string>& args, bool* not_null = nullptr);
    // The type SQL Server gives a computed column's expression over the table's columns.
    mssx_type computed_type(const mssx_table_def& t, const std::string& expression);
    std::vector<std::string> name_parts(size_t& k, size_t e);
    std::string ident_text(size_t k);
    mssx_translate_env env();
    mssx_value eval(size_t a, size_t b);
    // The value of T[a, b) as a sql_variant column stores it: with the type
    // SQL Server gives the expression.
    mssx_value eval_variant(size_t a, size_t b);
    // The type SQL Server gives the expression T[a, b), when it is known.
    std::optional<mssx_type> expression_type(size_t a, size_t b);
    bool eval_condition(size_t a, size_t b);
    void expect_word(size_t k, const char* w);
};

// Errors found while the batch is compiled: the batch runs none of its statements.
bool mssx_is_syntax_error(int number);
// A value as a variable of type `t` holds it: text and binary are cut to the variable's length without
// a word, as CAST cuts them; other types convert as a column's would. An xml value of type `from` xml is
// taken as it is, not checked again.
mssx_value mssx_variable_value(const mssx_type& t, const mssx_value& v, const std::string& dateformat,
                               const std::optional<mssx_type>& from = std::nullopt);

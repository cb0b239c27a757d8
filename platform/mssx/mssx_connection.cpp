// The connection: its login and current database, USE, and running a batch.
#include "platform/mssx/mssx_connection.h"
#include <algorithm>
#include "platform/mssx/mssx_connection_impl.h"
#include "platform/mssx/mssx_message.h"
#include "platform/mssx/mssx_rowversion.h"

mssx_result_column mssx_col(const std::string& name, const std::string& type_text, bool nullable)
{
    std::string base = type_text;
    std::vector<std::string> args;
    size_t p = type_text.find('(');
    if (p != std::string::npos) {
        base = type_text.substr(0, p);
        std::string inner = type_text.substr(p + 1, type_text.size() - p - 2);
        size_t b = 0;
        for (size_t i = 0; i <= inner.size(); ++i)
            if (i == inner.size() || inner[i] == ',') {
                args.push_back(inner.substr(b, i - b));
                b = i + 1;
            }
    }
    return {name, mssx_make_type(base, args), nullable};
}

mssx_connection::mssx_connection(const std::string& dir, const mssx_login& login)
    : dir_(dir), impl_(std::make_unique<impl>())
{
    server_ = std::make_unique<mssx_server>(dir);
    if (login.integrated)
        login_ = server_->integrated_login();
    else {
        server_->authenticate(login.user, login.password);
        login_ = login.user;
    }
    std::string db = login.database.empty() ? std::string("master") : login.database;
    std::string real = server_->database_name(db);
    if (real.empty() || !server_->has_access(login_, real)) mssx_raise(mssx_msg::login_database_unavailable, {db});
    use_database(real);
}

mssx_connection::~mssx_connection()
{
    // The catalog lets go of the handle while it is still open.
    if (catalog_) catalog_->forget();
}

void mssx_connection::use_database(const std::string& name)
{
    std::string file = server_->database_file(name);
    mssx_sqlite fresh;
    fresh.open(file, true);
    mssx_catalog(fresh).ensure_dictionary();
    // The session state stays the same object: a batch that runs USE keeps
    // references to it for its remaining statements.
    if (catalog_) catalog_->forget();
    impl_->db = std::move(fresh);
    impl_->identity_insert.clear();
    impl_->char_columns.clear();
    impl_->char_columns_valid = false;
    if (!catalog_) catalog_ = std::make_unique<mssx_catalog>(impl_->db);
    database_ = name;
    mssx_register_functions(*this);
    mssx_register_rowversion(*this);
    mssx_refresh_system_views(*this);
}

void mssx_drain(mssx_result& r)
{
    if (!r.rest) return;
    std::shared_ptr<mssx_row_source> src = std::move(r.rest);
    std::vector<mssx_value> row;
    while (src->next(row)) r.rows.push_back(std::move(row));
}

mssx_outcome mssx_connection::execute(const std::string& batch) { return run_batch(batch, false, {}); }

void mssx_connection::set_loop_limit(uint64_t iterations) { impl_->loop_limit = iterations; }
void mssx_connection::set_data_dir(const std::string& dir) { impl_->data_dir = dir; }
const std::string& mssx_connection::data_dir() const { return impl_->data_dir; }
bool mssx_connection::closed() const { return impl_->closed; }

mssx_outcome mssx_connection::execute(const std::string& batch, const std::vector<mssx_parameter>& params)
{
    return run_batch(batch, false, params);
}

mssx_outcome mssx_connection::execute_streaming(const std::string& batch) { return run_batch(batch, true, {}); }

mssx_outcome mssx_connection::run_batch(const std::string& batch, bool stream,
                                        const std::vector<mssx_parameter>& params)
{
    mssx_outcome out;
    if (impl_->closed) mssx_raise(mssx_msg::session_ended);
    for (auto& p : params) impl_->variables[mssx_upper(p.name)] = mssx_variable{p.type, p.value};
    std::string up = mssx_upper(batch);
    if (up.find("SYS") != std::string::npos || up.find("INFORMATION_SCHEMA") != std::string::npos)
        mssx_refresh_system_views(*this);
    try {
        mssx_batch_runner r(*this, batch, out);
        r.stream = stream;
        r.run();
    } catch (const mssx_error& e) {
        out.errors.push_back(e);
    }
    // only the last result may stay on the server, and only when asked
    for (size_t i = 0; i < out.results.size(); ++i) {
        if (stream && i + 1 == out.results.size()) break;
        try {
            mssx_drain(out.results[i]);
        } catch (const mssx_error& e) {
            out.errors.push_back(e);
        }
    }
    impl_->variables.clear();
    return out;
}

void mssx_batch_runner::use(size_t p, size_t e)
{
    if (p + 2 != e) mssx_syntax_error(T[std::min(p + 2, e)]);
    std::string name = ident_text(p + 1);
    std::string real = c.server().database_name(name);
    if (real.empty()) mssx_raise(mssx_msg::database_missing, {name});
    if (!c.server().has_access(c.login(), real)) mssx_raise(mssx_msg::database_not_accessible, {c.login(), real});
    if (sqlite3_get_autocommit(c.state().db.get()) == 0) c.state().db.exec("COMMIT");
    turn.reset();
    c.use_database(real);
    out.messages.push_back(mssx_message_text(mssx_msg::database_changed, {real}));
    if (sqlite3_get_autocommit(c.state().db.get()) != 0) begin();
}

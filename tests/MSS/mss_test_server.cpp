#include "mss_test_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/mssx/mssx_connection.h"
#include "platform/mssx/mssx_lexer.h"

namespace fs = std::filesystem;

mss_test_server mss_test_server::fresh()
{
    mss_test_server s;
    s.scratch = std::make_shared<tvx_test::scratch_dir>("tvx_mss");
    s.dir = s.scratch->file("server");
    mssx_server::create(s.dir, s.sa_password);
    s.host = L"file:" + std::wstring(s.dir.begin(), s.dir.end());
    return s;
}

void mss_test_server::run(const std::string& script, const std::string& database) const
{
    mssx_login login;
    login.user = "sa";
    login.password = sa_password;
    login.database = database;
    mssx_connection conn(dir, login);
    for (const mssx_batch& b : mssx_split_batches(script))
        for (int i = 0; i < b.repeat; ++i) {
            const mssx_outcome out = conn.execute(b.text);
            if (!out.errors.empty())
                throw std::runtime_error("line " + std::to_string(b.first_line) + ": " + out.errors.front().what());
        }
}

namespace {

// Removes the shared server's folder when the tests end, before the check
// that nothing is left behind; the server object itself lives to exit.
class shared_server_cleanup : public ::testing::Environment {
public:
    explicit shared_server_cleanup(mss_test_server& server) : server_(server) {}
    void TearDown() override { server_.scratch.reset(); }

private:
    mss_test_server& server_;
};

} // namespace

mss_test_server& mss_test_server::shared()
{
    static mss_test_server server = [] {
        mss_test_server s = fresh();
        const char* fixtures = std::getenv("TVX_FIXTURES");
        const fs::path script = fs::path(fixtures ? fixtures : "/work/shared/fixtures") / "northwind" / "instnwnd.sql";
        std::ifstream in(script, std::ios::binary);
        if (!in) return s;
        std::stringstream text;
        text << in.rdbuf();
        s.run(text.str());
        s.northwind = true;
        return s;
    }();
    static const bool cleanup_registered = [] {
        ::testing::AddGlobalTestEnvironment(new shared_server_cleanup(server)); // gtest owns it
        return true;
    }();
    (void)cleanup_registered;
    return server;
}

// A service of the embedded Oracle in a scratch folder of one test, with the
// statement helpers the tests of the service share.
#pragma once
#include "platform/eora/eora_error.h"
#include "platform/eora/eora_session.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tvx_test {

inline constexpr const char* k_eora_null_text = "<null>";

// The rows of a statement, each value as text (k_eora_null_text for NULL).
inline std::vector<std::vector<std::string>> eora_rows(eora::session& on, const std::string& sql,
                                                       const std::vector<eora::value>& binds = {})
{
    auto st = on.prepare(sql);
    auto r = on.execute(*st, binds);
    std::vector<std::vector<std::string>> rows;
    if (!r.cur) return rows;
    while (r.cur->next()) {
        std::vector<std::string> row;
        for (const auto& v : r.cur->row()) row.push_back(v.is_null() ? k_eora_null_text : v.s);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The rows of a statement, each as its values joined by '|' (one after each value).
inline std::vector<std::string> eora_joined_rows(eora::session& on, const std::string& sql,
                                                 const std::vector<eora::value>& binds = {})
{
    std::vector<std::string> out;
    for (const auto& row : eora_rows(on, sql, binds)) {
        std::string line;
        for (const auto& v : row) line += v + "|";
        out.push_back(std::move(line));
    }
    return out;
}

// The ORA number a statement fails with, 0 when it succeeds.
inline int eora_error_number(eora::session& on, const std::string& sql)
{
    try {
        eora_rows(on, sql);
    } catch (const eora::eora_error& e) {
        return e.number();
    }
    return 0;
}

class eora_scratch_service : public ::testing::Test {
protected:
    static constexpr const char* k_system_password = "manager";

    // A folder of the test's own, without a service in it yet.
    void make_folder()
    {
        scratch_.emplace("eora");
        dir = scratch_->path();
        file = (dir / "ORCL.db").string();
    }
    void SetUp() override
    {
        make_folder();
        eora::session::create_service(file, k_system_password);
        s = std::make_unique<eora::session>(file, "SYSTEM", k_system_password);
    }
    void TearDown() override
    {
        s.reset();
        scratch_.reset();
    }

    static std::vector<std::string> run_on(eora::session& on, const std::string& sql,
                                           const std::vector<eora::value>& binds = {})
    {
        return eora_joined_rows(on, sql, binds);
    }
    std::vector<std::string> run(const std::string& sql, const std::vector<eora::value>& binds = {})
    {
        return run_on(*s, sql, binds);
    }
    std::vector<std::vector<std::string>> rows_of(const std::string& sql) { return eora_rows(*s, sql); }
    static int error_on(eora::session& on, const std::string& sql) { return eora_error_number(on, sql); }
    int error_of(const std::string& sql) { return error_on(*s, sql); }

    std::filesystem::path dir;
    std::string file;
    std::unique_ptr<eora::session> s;

private:
    std::optional<scratch_dir> scratch_;
};

} // namespace tvx_test

// The catalog procedures refuse a call without the table they need as SQL
// Server does, by RPC and named in a batch alike.
#include <gtest/gtest.h>
#include "platform/mssx/tds/tds_catalog_procs.h"
#include "tests/support/scratch_dir.h"

namespace {

std::string shown(const mssx_outcome& out)
{
    if (out.errors.size() != 1) return "errors: " + std::to_string(out.errors.size());
    const mssx_error& e = out.errors.front();
    return std::to_string(e.number) + " " + std::to_string(e.severity) + ": " + e.what();
}

} // namespace

TEST(TdsCatalogRefusals, CallsWithoutTheirTableGiveTheServersNumberAndText)
{
    tvx_test::scratch_dir dir("tds_catalog");
    std::string server = dir.file("server");
    mssx_server::create(server, "secret");
    mssx_connection c(server, mssx_login{"sa", "secret", false, ""});
    struct refusal {
        const char* procedure;
        const char* expected;
    };
    const refusal refusals[] = {
        {"sp_pkeys",
         "201 16: Procedure or function 'sp_pkeys' expects parameter '@table_name', which was not supplied."},
        {"sp_statistics",
         "201 16: Procedure or function 'sp_statistics' expects parameter '@table_name', which was not supplied."},
        {"sp_special_columns",
         "201 16: Procedure or function 'sp_special_columns' expects parameter '@table_name', which was not "
         "supplied."},
        {"sp_fkeys", "15250 16: Must specify either the primary key table or the foreign key table."},
    };
    for (const refusal& r : refusals) {
        mssx_outcome by_rpc;
        ASSERT_TRUE(tds_catalog_procedure(c, r.procedure, {}, by_rpc)) << r.procedure;
        EXPECT_EQ(shown(by_rpc), r.expected) << r.procedure;
        mssx_outcome in_batch;
        ASSERT_TRUE(tds_catalog_batch(c, std::string("EXEC ") + r.procedure, in_batch)) << r.procedure;
        EXPECT_EQ(shown(in_batch), r.expected) << r.procedure;
    }
}

// Finding and loading the client library: the search order, and a library
// that cannot be loaded or lacks a function is reported by name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/oci/oci_client_library.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class ClientFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch.emplace("tvx_oci_lib");
        root = scratch->path();
        fs::create_directories(root / "home" / "lib");
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
    }
    void TearDown() override { scratch.reset(); }
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
    std::optional<tvx_test::scratch_dir> scratch;
    fs::path root;
};

} // namespace

TEST_F(ClientFolders, ANamedLibraryIsTheOnlyCandidate)
{
    auto c = oci_client_candidates("/opt/x/libclntsh.so.19.1", (root / "home").c_str(), (root / "a").c_str());
    EXPECT_EQ(c, std::vector<std::string>{"/opt/x/libclntsh.so.19.1"});
}

TEST_F(ClientFolders, OracleHomeThenLibraryPathThenTheLoadersOwnSearch)
{
    touch(root / "home" / "lib" / "libclntsh.so.12.1");
    touch(root / "home" / "lib" / "libclntsh.so.19.1");
    touch(root / "home" / "lib" / "libclntsh.so.9.2");
    touch(root / "home" / "lib" / "libclntshcore.so.19.1"); // not the client
    touch(root / "b" / "libclntsh.so.21.1");
    const std::string path = (root / "a").string() + "::" + (root / "b").string();
    auto c = oci_client_candidates(nullptr, (root / "home").c_str(), path.c_str());
    const std::string h = (root / "home" / "lib").string() + "/";
    const std::string a = (root / "a").string() + "/";
    const std::string b = (root / "b").string() + "/";
    std::vector<std::string> want{h + "libclntsh.so",      h + "libclntsh.so.19.1", h + "libclntsh.so.12.1",
                                  h + "libclntsh.so.9.2",  a + "libclntsh.so",      b + "libclntsh.so",
                                  b + "libclntsh.so.21.1", "libclntsh.so",          "libclntsh.so.23.1",
                                  "libclntsh.so.21.1",     "libclntsh.so.19.1",     "libclntsh.so.18.1",
                                  "libclntsh.so.12.1",     "libclntsh.so.11.1"};
    EXPECT_EQ(c, want);
    // An empty name counts as unset, as do missing variables.
    auto d = oci_client_candidates("", nullptr, nullptr);
    EXPECT_EQ(d.front(), "libclntsh.so");
    EXPECT_EQ(d.size(), 7u);
}

TEST(ClientLibrary, EveryFunctionOfTheStandInIsFound)
{
    std::string problem;
    auto lib = oci_client_library::open(TVX_OCI_STANDIN, problem);
    ASSERT_TRUE(lib) << problem;
    EXPECT_EQ(problem, "");
    EXPECT_EQ(lib->path(), TVX_OCI_STANDIN);
    // The library's own functions, not the program's.
    EXPECT_NE(reinterpret_cast<void*>(lib->api().OCIStmtExecute), reinterpret_cast<void*>(&::OCIStmtExecute));
    EXPECT_NE(reinterpret_cast<void*>(lib->api().OCIStmtExecute),
              reinterpret_cast<void*>(oci_embedded_api().OCIStmtExecute));
#define TVX_EXPECT_FOUND(name) EXPECT_NE(lib->api().name, nullptr) << #name;
    TVX_OCI_FUNCTIONS(TVX_EXPECT_FOUND)
#undef TVX_EXPECT_FOUND
}

TEST(ClientLibrary, ALibraryWithoutAFunctionIsNamedAsUnusable)
{
    std::string problem;
    auto lib = oci_client_library::open(TVX_OCI_STANDIN_PARTIAL, problem);
    EXPECT_FALSE(lib);
    EXPECT_EQ(problem, std::string("The Oracle client library ") + TVX_OCI_STANDIN_PARTIAL +
                           " cannot be used: it has no function OCILobWrite.");
}

TEST(ClientLibrary, AFileThatDoesNotLoadIsNamedWithTheReason)
{
    const tvx_test::scratch_dir scratch("tvx_oci_bad");
    const fs::path bad = scratch.path() / "libbad.so";
    std::ofstream(bad) << "not a library";
    std::string problem;
    EXPECT_FALSE(oci_client_library::open(bad.string(), problem));
    EXPECT_EQ(problem.rfind("The Oracle client library " + bad.string() + " cannot be loaded: ", 0), 0u) << problem;
    EXPECT_FALSE(oci_client_library::open("/nonexistent/libclntsh.so", problem));
    EXPECT_NE(problem.find("/nonexistent/libclntsh.so cannot be loaded: "), std::string::npos) << problem;
}

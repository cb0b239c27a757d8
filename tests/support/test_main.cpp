#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Every scratch file of the tests, and of the programs they start, goes into
// one folder of this process, removed when the tests end. The temporary
// folder proper is checked to be empty then: a test removes what it made.
class scratch_temp_dir {
public:
    scratch_temp_dir()
    {
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        std::string tmpl = ((ec ? fs::path("/tmp") : base) / "tvx_test_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        root_ = tmpl;
        tmp_ = root_ / "tmp";
        // The toolkit's per-user runtime folder, else made in the temporary one.
        const fs::path run = root_ / "run";
        fs::create_directory(tmp_, ec);
        fs::create_directory(run, ec);
        fs::permissions(run, fs::perms::owner_all, ec);
        setenv("TMPDIR", tmp_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    }
    ~scratch_temp_dir()
    {
        if (root_.empty()) return;
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    scratch_temp_dir(const scratch_temp_dir&) = delete;
    scratch_temp_dir& operator=(const scratch_temp_dir&) = delete;

    // What the tests left in the temporary folder, one entry a line.
    std::string leftovers() const
    {
        std::string out;
        if (tmp_.empty()) return out;
        // The FreeTDS configuration of the ODBC test client lives as long as
        // the process that points FREETDSCONF at it.
        const std::string process_long = "tvx_tds_freetds_" + std::to_string(::getpid()) + ".conf";
        std::error_code ec;
        for (auto it = fs::directory_iterator(tmp_, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->path().filename() != process_long) out += "  " + it->path().filename().string() + "\n";
        return out;
    }

private:
    fs::path root_;
    fs::path tmp_;
};

} // namespace

int main(int argc, char** argv)
{
    // Wide/narrow conversions inside printf need a UTF-8 character type;
    // numbers keep the "C" decimal point.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
    // Where the test data and the shared fixtures are, unless the caller says
    // otherwise; a test program started by hand finds them too.
    setenv("TVX_TEST_DATA", TVX_TEST_DATA_DIR, 0);
    setenv("TVX_FIXTURES", TVX_FIXTURES_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    int status = 0;
    {
        scratch_temp_dir scratch;
        status = RUN_ALL_TESTS();
        const std::string left = scratch.leftovers();
        if (!left.empty()) {
            std::fprintf(stderr, "The tests left these in the temporary folder:\n%s", left.c_str());
            if (status == 0) status = 1;
        }
    }
    return status;
}

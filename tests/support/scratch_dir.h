// A folder of a test's own under the temporary directory, removed with
// everything in it when the object goes.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace tvx_test {

class scratch_dir {
public:
    explicit scratch_dir(const std::string& prefix = "tvx")
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a scratch folder from " + tmpl);
        path_ = tmpl;
    }
    ~scratch_dir() { remove(); }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    scratch_dir(scratch_dir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    scratch_dir& operator=(scratch_dir&& other) noexcept
    {
        if (this != &other) {
            remove();
            path_ = std::exchange(other.path_, {});
        }
        return *this;
    }

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // The path of an entry of the folder (not created).
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    // A test may have taken rights away to provoke a failure; they are given
    // back so that the folder can go.
    void remove() noexcept
    {
        if (path_.empty()) return;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
        path_.clear();
    }

    std::filesystem::path path_;
};

} // namespace tvx_test

// A scratch folder holding service ORCL of the embedded Oracle, removed with
// the object; for fixtures that reach the service by its data source.
#pragma once
#include "platform/eora/eora_session.h"
#include "tests/support/scratch_dir.h"

#include <filesystem>
#include <string>

namespace tvx_test {

class eora_service_folder {
public:
    static constexpr const char* k_service = "ORCL";
    static constexpr const char* k_system_password = "manager";
    static constexpr const char* k_default_charset = "AL32UTF8";

    explicit eora_service_folder(const std::string& charset = k_default_charset) : scratch_("eora_service")
    {
        dir = scratch_.path();
        eora::session::create_service(file(), k_system_password, charset);
    }

    // The service's database file.
    std::string file() const { return (dir / (std::string(k_service) + ".db")).string(); }
    // The connect descriptor of the OCI face.
    std::string ds() const { return "//file:" + dir.string() + ":1521/" + k_service; }

    std::filesystem::path dir;

private:
    scratch_dir scratch_;
};

} // namespace tvx_test

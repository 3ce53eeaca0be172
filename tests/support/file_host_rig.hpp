#pragma once
// A network namespace of the process's own whose only interface is lo: public-looking and private
// addresses all live there, names resolve only through its hosts file, and a file host serves
// https on :443 of every address, logging which address each request reached. Needs root; the
// process must make it before it starts any thread.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

namespace testing_support {

// Each name of the hosts file with its addresses, in the order the resolver answers them.
extern const std::vector<std::pair<std::string, std::vector<std::string>>> file_host_names;
// A plain listener that only logs who connects, to catch a proxy being used.
extern const std::string file_host_proxy_address;

class FileHostRig {
  public:
    FileHostRig() { failure_ = set_up(); }

    // Empty when everything is in place, else what failed.
    const std::string& failure() const { return failure_; }
    const std::filesystem::path& ca_file() const { return ca_file_; }
    std::filesystem::path log_path() const { return folder_.path() / "requests.log"; }
    std::vector<nlohmann::json> requests() const;
    void clear_log() const { std::filesystem::remove(log_path()); }

  private:
    std::string set_up();

    TempFolder folder_;
    std::string failure_;
    std::filesystem::path ca_file_;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace testing_support

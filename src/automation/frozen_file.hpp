#pragma once
// A ready source frozen into the spool: the copy that everything after freezing works on.
#include <string>

#include "automation/stamp.hpp"

namespace automation {

struct FrozenFile {
    std::string id;  // "auto-…", the journal entry's id and the spool copy's stem
    std::string source_path;
    std::string sha256;     // of the copied bytes, lowercase hexadecimal
    std::string extension;  // "pdf" or "png"
    std::string spool_path;
    Stamp stamp;  // equal before and after copying
};

}  // namespace automation

#pragma once
// What the hot-folder loop prints through: where the next file goes, its inspection and its one
// submission. The loop never talks to the print engine itself.
#include <cstdint>
#include <string>

#include "native/records/document_info.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace automation {

struct SubmitOutcome {
    enum class Kind { Submitted, NotSubmitted, Uncertain };
    Kind kind = Kind::Submitted;
    std::string message;  // why, for the two failing kinds
};

struct Destination {
    std::string preset_id;
    std::string preset_name;
    std::string printer_name;
};

struct Details {
    std::string printer_name;
    std::uint32_t copies = 1;
};

class PrintAdapter {
  public:
    virtual ~PrintAdapter() = default;
    virtual bool allows_clipping() const = 0;
    virtual void select_turn(std::uint64_t turn) = 0;
    virtual Destination destination() const = 0;
    virtual std::size_t count() const = 0;
    virtual Details details() const = 0;
    virtual platform::Task<Result<native::DocumentInfo>> inspect(std::string path) = 0;
    virtual platform::Task<SubmitOutcome> submit(std::string path) = 0;
};

}  // namespace automation

#pragma once
// A source file held open for reading while it is sized. Writers that lock the file (as saving
// programs do while they write), and writers that merely have one of the user's own files open for
// writing, keep it from being held; locking writers cannot lock it while it is held.
#include <cstdint>
#include <filesystem>

#include "platform/result.hpp"

namespace platform {

class HeldSource {
  public:
    // The system error text when the file cannot be opened or is locked or seen open for writing.
    static Result<HeldSource> open(const std::filesystem::path& path);

    HeldSource(HeldSource&& other) noexcept;
    HeldSource& operator=(HeldSource&& other) noexcept;
    HeldSource(const HeldSource&) = delete;
    HeldSource& operator=(const HeldSource&) = delete;
    ~HeldSource();

    int descriptor() const { return descriptor_; }
    // The length of the open file.
    Result<std::uint64_t> size() const;

  private:
    explicit HeldSource(int descriptor) : descriptor_(descriptor) {}
    void close();

    int descriptor_ = -1;
};

}  // namespace platform

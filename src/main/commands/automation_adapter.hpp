#pragma once
// The hot folder's way to the print engine: one adapter per preset of the run, and the group that
// rotates over them by the journal's turn.
#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

#include "automation/controller.hpp"
#include "automation/folder_guard.hpp"
#include "automation/print_adapter.hpp"
#include "native/bridge.hpp"
#include "state/preset.hpp"

namespace app {

class NativeAdapter {
  public:
    NativeAdapter(native::Bridge bridge, state::StoredPreset preset, std::filesystem::path data_dir,
                  std::filesystem::path helper, automation::FolderGuard guard,
                  automation::CancelFlag cancel);

    const state::StoredPreset& preset() const { return preset_; }
    platform::Task<Result<native::DocumentInfo>> inspect(std::string path) const;
    platform::Task<automation::SubmitOutcome> submit(std::string path) const;

  private:
    native::Bridge bridge_;
    state::StoredPreset preset_;  // names the run's frozen copy of the driver settings
    std::filesystem::path data_dir_;
    std::filesystem::path helper_;
    automation::FolderGuard guard_;
    automation::CancelFlag cancel_;
};

class GroupAdapter final : public automation::PrintAdapter {
  public:
    explicit GroupAdapter(std::vector<NativeAdapter> adapters);

    bool allows_clipping() const override;
    void select_turn(std::uint64_t turn) override;
    automation::Destination destination() const override;
    std::size_t count() const override;
    automation::Details details() const override;
    platform::Task<Result<native::DocumentInfo>> inspect(std::string path) override;
    platform::Task<automation::SubmitOutcome> submit(std::string path) override;

  private:
    const NativeAdapter& current() const;

    std::vector<NativeAdapter> adapters_;
    std::atomic<std::size_t> current_{0};
};

}  // namespace app

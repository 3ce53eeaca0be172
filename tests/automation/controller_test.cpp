// The controller's states and what it refuses in each: idle, running, stopping, and after a run.
#include "automation/controller.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "scratch.hpp"

namespace {

using automation_test::Scratch;

// A fixture takes one controller through its life: idle, begun, asked to stop, finished and begun
// again. After each move the tests read a copy of the state and ask the two guards,
// ensure_inactive and ensure_preset_editable, whether a change would be allowed. The controller
// starts no work here; the test plays the run's part by calling begin, current and finish itself.
// The cancel flag is shared between test and controller, which makes the stop request visible.
const std::string kInactive = "Stop automated printing before changing its configuration.";
const std::string kInUse =
    "This preset is in use by automated printing. Stop automation before editing its settings or "
    "deleting it.";

// An accepted Status gives the empty string, so a guard that wrongly lets a change through shows
// up as a text mismatch.
std::string error_of(const Status& status) {
    return status ? std::string() : status.error();
}

class ControllerStates : public ::testing::Test {
  protected:
    void begin() {
        state::StoredPreset primary;
        primary.preset.id = "p1";
        primary.preset.name = "Glossy";
        // The active name comes from the stored preset and the active ids from the configuration's
        // list, so the two arguments must describe the same primary preset.
        controller.begin(automation::AutomationConfig{.preset_id = "p1",
                                                      .preset_ids = {"p1", "p2"},
                                                      .incoming_folder = "/hot/in",
                                                      .sent_folder = "/hot/sent",
                                                      .include_existing = false},
                         primary, cancel);
    }

    Scratch scratch;
    // The controller is built on a folder inside scratch, so scratch must be declared before it;
    // it is then also destroyed after it.
    automation::Controller controller{scratch.folder("data")};
    automation::CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(ControllerStates, AnIdleControllerRefusesNothingAndStoppingChangesNothing) {
    const std::string idle = json::to_compact(controller.state());
    EXPECT_EQ(idle,
              R"({"config":null,"running":false,"stopping":false,"activePresetId":null,)"
              R"("activePresetIds":[],"nextPrinter":0,"activePresetName":null,"currentFile":null,)"
              R"("activity":[],"error":null})");
    // With no run to stop, the returned state must equal the idle one in every field, "stopping"
    // included.
    EXPECT_EQ(json::to_compact(controller.stop()), idle);
    EXPECT_TRUE(controller.ensure_inactive());
    EXPECT_TRUE(controller.ensure_preset_editable("p1"));
}

TEST_F(ControllerStates, ARunRefusesItsPresetsUntilItHasFinished) {
    begin();
    controller.current("a.pdf");
    automation::AutomationState running = controller.state();
    EXPECT_TRUE(running.running);
    EXPECT_EQ(running.active_preset_ids, (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(running.active_preset_name, "Glossy");
    EXPECT_EQ(running.current_file, "a.pdf");
    EXPECT_EQ(error_of(controller.ensure_inactive()), kInactive);
    // The second preset of the rotation is locked just like the primary one, while p3, which is
    // not in the rotation, stays editable.
    EXPECT_EQ(error_of(controller.ensure_preset_editable("p2")), kInUse);
    EXPECT_TRUE(controller.ensure_preset_editable("p3"));

    // Stopping is only a request: it sets the flag and marks the state, but the run counts as
    // running, and its presets stay locked, until finish is called.
    const automation::AutomationState stopping = controller.stop();
    EXPECT_TRUE(stopping.running);
    EXPECT_TRUE(stopping.stopping);
    EXPECT_TRUE(cancel->load());
    EXPECT_EQ(error_of(controller.ensure_preset_editable("p1")), kInUse);

    controller.finish("The printer went away.");
    const automation::AutomationState ended = controller.state();
    EXPECT_FALSE(ended.running);
    EXPECT_FALSE(ended.stopping);
    EXPECT_FALSE(ended.current_file);
    EXPECT_FALSE(ended.active_preset_id);
    EXPECT_FALSE(ended.active_preset_name);
    EXPECT_TRUE(ended.active_preset_ids.empty());
    // What belonged to the run is cleared, but the configuration and the error remain, so a user
    // can still see what ran and why it ended.
    ASSERT_TRUE(ended.config);
    EXPECT_EQ(ended.config->incoming_folder, "/hot/in");
    EXPECT_EQ(ended.error, "The printer went away.");
    EXPECT_TRUE(controller.ensure_inactive());
    EXPECT_TRUE(controller.ensure_preset_editable("p1"));

    begin();
    // A new run starts with a clean slate: the error of the last one must not be shown against it.
    EXPECT_FALSE(controller.state().error);
}

}  // namespace

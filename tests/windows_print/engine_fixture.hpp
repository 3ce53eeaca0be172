/*
 * Serves as the common base for tests that drive the engine against real queues. A test builds a
 * request with request_for, stores a ticket for it with save_ticket where the operation needs one,
 * and sends it with run, or with print to get the resulting job back. These steps share one
 * folder, dialog, spooler and set of sinks, which googletest creates anew for each test.
 */
#pragma once
// The engine on the test printers: the real spooler and document sinks (wrapped so a test can make
// a step fail), a folder of the test's own, saved tickets, and requests for a queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "json/tree.hpp"
#include "native/records/helper_request.hpp"
#include "platform/cups_devmode.hpp"
#include "platform/cups_document_sink.hpp"
#include "platform/cups_spooler.hpp"
#include "scripted_dialog.hpp"
#include "scripted_document_sink.hpp"
#include "support/received_jobs.hpp"
#include "support/temp_folder.hpp"
#include "windows_print/engine.hpp"
#include "windows_print/printers.hpp"
#include "windows_print/tickets.hpp"

class EngineTest : public testing::Test {
  protected:
    void SetUp() override { received::use_rig(); }

    // A request of the queue's preset for this artwork, its ticket path in the test's folder.
    native::HelperRequest request_for(const std::string& queue,
                                      const std::filesystem::path& file) const {
        native::HelperRequest request;
        request.file_path = file.string();
        request.printer_name = queue;
        request.printer_id = windows_print::printer_id(queue);
        // This only names the ticket; the file exists once save_ticket has run.
        request.snapshot_path = (folder / (queue + ".plist")).string();
        return request;
    }

    // Saves the queue's default settings, changed by `changes`, as the request's ticket.
    void save_ticket(const native::HelperRequest& request,
                     const platform::CupsOptions& changes = {}) {
        auto handle = windows_print::open(*spooler, request.printer_name);
        // A failed ASSERT leaves this helper, not the calling test, and it requires the function
        // to return void.
        ASSERT_TRUE(handle) << handle.error();
        auto defaults = windows_print::default_mode(*handle);
        ASSERT_TRUE(defaults) << defaults.error();
        auto options = platform::decode_devmode(*defaults);
        ASSERT_TRUE(options) << options.error();
        for (const auto& [name, value] : changes)
            (*options)[name] = value;
        // The driver version is carried over from the default mode, while the colour choice is
        // marked present only if the merged options contain print-color-mode.
        const auto bytes =
            platform::encode_devmode({.driver_version = platform::devmode::read_u16(
                                          *defaults, platform::devmode::driver_version),
                                      .color_choice = options->contains("print-color-mode"),
                                      .options = *options});
        ASSERT_TRUE(bytes) << bytes.error();
        const auto driver = windows_print::driver(*handle);
        ASSERT_TRUE(driver) << driver.error();
        testing_support::write_file(
            request.snapshot_path,
            json::to_compact(windows_print::make_ticket(request.printer_name, *driver, *bytes)));
    }

    // Prints and answers the job the scheduler holds for it.
    received::Job print(const native::HelperRequest& request) {
        // The queue may still hold earlier jobs, so the new one is found by comparing before and
        // after: exactly one more must appear, and the last is taken as the answer.
        const auto before = received::jobs(request.printer_name);
        const auto reply = run("print", request);
        EXPECT_TRUE(reply) << reply.error();
        // EXPECT records a failure and goes on, so this return keeps the lines below from reading
        // a reply that is not there.
        if (!reply)
            return {};
        EXPECT_EQ((*reply)["ok"], true);
        EXPECT_EQ((*reply)["submitted"], true);
        EXPECT_TRUE(reply->contains("document"));
        const auto after = received::jobs(request.printer_name);
        EXPECT_EQ(after.size(), before.size() + 1);
        if (after.size() != before.size() + 1)
            return {};
        EXPECT_EQ((*reply)["spoolJobId"], after.back().id);
        return after.back();
    }

    // A request that cannot be turned into JSON comes back as a failed result, just like an error
    // of the engine.
    Result<json::Tree> run(std::string_view operation, const native::HelperRequest& request) {
        auto payload = native::to_json(request);
        if (!payload)
            return fail(payload.error());
        return windows_print::run(services, "/usr/bin/corvanta-print", operation,
                                  std::move(payload).take());
    }

    // Members are built in the order of declaration: the spooler takes the dialog, and services
    // takes the spooler and the sinks, so each must stand before its user. The dialog is shared
    // with the spooler, which lets a test queue answers and read what was asked.
    testing_support::TempFolder folder;
    std::shared_ptr<scripted::Dialog> dialog = std::make_shared<scripted::Dialog>();
    std::unique_ptr<platform::Spooler> spooler = platform::cups_spooler(dialog);
    scripted::Sinks sinks{platform::cups_document_sinks()};
    windows_print::EngineServices services{*spooler, sinks};
};

// The print-job flow against an engine double: the job record at every save, every outcome, the
// spool copy, calibration trials and prints waiting for each other.
#include "main/commands/print_job_flow.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include "assistant/preset_signature.hpp"
#include "flow_fixtures.hpp"
#include "native/fake_engine.hpp"
#include "native/preview_fixtures.hpp"
#include "platform/crypto_sha256.hpp"
#include "support/await_task.hpp"
#include "support/file_system_double.hpp"
#include "support/plain_writer.hpp"

namespace {

using flow_fixtures::saved_jobs;
using flow_fixtures::spool_files;
using testing_support::FakeEngine;

// The bytes need not be a printable PDF, because the engine double answers both "inspect" and
// "print". They only have to be known, for comparing with the spool copy and for the digest of a
// trial.
constexpr std::string_view artwork_bytes = "%PDF-1.4\n% the artwork\n%%EOF\n";
constexpr std::string_view submitted_message =
    "Accepted by the system print queue. Physical printing is not confirmed.";
// Expected when the engine answers without an error but its answer does not prove a submission.
constexpr std::string_view not_verified =
    "Submission could not be verified. Check the system print queue before retrying.";

// The answer of a print that went well: "submitted" is true and there is no "cancelled". The
// outcome cases below change these two fields to make an answer doubtful.
Result<json::Tree> accepted(const json::Tree&) {
    return json::Tree{{"ok", true},
                      {"submitted", true},
                      {"document", json::to_tree(testing_support::one_page_document())},
                      {"spoolJobId", 12}};
}

// Runs print_file on a temporary data folder with one ready preset and one artwork file. The
// engine double stands in for the printer, state_file records or fails the saves, and files lets a
// test act just before a file call. Tests change one of these, print, then check the answer, the
// saved jobs, the engine calls and the files left in the spool.
class PrintFlow : public testing::Test {
  protected:
    void SetUp() override {
        // The preset is kept as well as saved, so that tests can sign exactly what the backend has
        // in its state.
        stored = flow_fixtures::ready_preset(data.path(), "photo", "win-photo", "{}");
        flow_fixtures::save_presets(data.path(), {stored});
        testing_support::write_file(artwork, artwork_bytes);
        engine->install({{"win-photo", "photo", "idle", {}}});
        // The file is read while the engine handles the call, because the spool copy is deleted
        // once the job is submitted and a test could not read it afterwards.
        engine->answer("print", [this](const json::Tree& payload) {
            printed_files.push_back(payload.at("filePath").get<std::string>());
            printed_bytes = testing_support::read_file(printed_files.back());
            return accepted(payload);
        });
        backend = flow_fixtures::start_backend(data.path());
    }

    // The value returned holds plain pointers to state_file and files, so the fixture must outlive
    // any print started with it. Some tests replace state_file in their copy to begin a new count
    // of saves.
    app::PrintApplication application() {
        app::PrintApplication application;
        application.bridge = native::Bridge{runtime, engine};
        application.job_sources = sources;
        application.state_file = &state_file;
        application.files = &files;
        return application;
    }
    // An empty path means the fixture's own artwork. "preset-1" is the id of the preset SetUp
    // saves.
    app::PrintArguments arguments(std::string file_path = {}) {
        app::PrintArguments arguments;
        arguments.file_path = file_path.empty() ? artwork.string() : file_path;
        arguments.preset_id = "preset-1";
        return arguments;
    }
    // Gives back the task without waiting for it, so that a test can have several prints under
    // way; print() is the waiting form.
    platform::Task<Result<state::Job>> start(app::PrintArguments arguments) {
        return app::print_file(application(), backend, std::move(arguments));
    }
    Result<state::Job> print(app::PrintArguments arguments) {
        return testing_support::await_task(*runtime, start(std::move(arguments)));
    }
    // A trial also calls "inspect", so the whole operation log would not show whether anything was
    // printed.
    std::vector<std::string> print_calls() const {
        std::vector<std::string> prints;
        for (const std::string& operation : engine->operations()) {
            if (operation == "print")
                prints.push_back(operation);
        }
        return prints;
    }

    // Declared first because artwork is built from it, and because the folder then outlives every
    // member that uses it.
    testing_support::TempFolder data;
    std::filesystem::path artwork = data / "art" / "poster.pdf";
    state::StoredPreset stored;
    // With a single worker, a print that blocked it would stall all other tasks, which the
    // arrival-order test relies on.
    std::shared_ptr<platform::AsyncRuntime> runtime =
        std::make_shared<platform::AsyncRuntime>(1, 4);
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<flow_fixtures::IdleSources> sources =
        std::make_shared<flow_fixtures::IdleSources>();
    // One record for all prints a test makes through application(): its events and its count of
    // saves run on from print to print.
    flow_fixtures::RecordingStateFile state_file;
    testing_support::FileSystemDouble files;
    std::shared_ptr<app::Backend> backend;
    // Filled only by the default "print" answer; a test that installs its own answer gets nothing
    // added here.
    std::vector<std::string> printed_files;
    std::string printed_bytes;
};

TEST_F(PrintFlow, ASubmittedJobIsSavedAtEveryStepAndItsSpoolCopyRemoved) {
    const auto job = print(arguments());
    ASSERT_TRUE(job) << job.error();
    EXPECT_EQ(job->status, "submitted");
    EXPECT_EQ(job->message, submitted_message);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(job->id.rfind("job-", 0), 0u);
    EXPECT_EQ(job->printer_name, "photo");
    EXPECT_EQ(job->copies, 3u);  // the preset's summary
    EXPECT_EQ(job->file_path, artwork.string());
    EXPECT_EQ(job->source, "manual");
    EXPECT_EQ(job->file_name, "poster.pdf");
    EXPECT_EQ(job->preset_name, "Photo 6x8");

    // The order is the guarantee: the job is on disk as "preparing" first and as "submitting"
    // before the outcome is known, so an interrupted print leaves a trace.
    EXPECT_EQ(state_file.events(), (std::vector<std::string>{"load", "save preparing",
                                                             "save submitting", "save submitted"}));
    const auto jobs = saved_jobs(data.path());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(json::to_compact(jobs[0]), json::to_compact(*job));

    ASSERT_EQ(printed_files.size(), 1u);
    // The engine is given the copy, named after the job id, and not the path of the artwork.
    EXPECT_EQ(printed_files[0], (data / "manual-spool" / (job->id + ".pdf")).string());
    EXPECT_EQ(printed_bytes, artwork_bytes);
    EXPECT_EQ(spool_files(data.path()), 0u);
    const json::Tree request = engine->calls().back().payload;
    // The job reports the preset's 3 copies, but the request carries a count only if the caller
    // asked for one.
    EXPECT_FALSE(request.contains("copies"));
    EXPECT_EQ(request["acceptMarginClipping"], false);
    EXPECT_EQ(request["snapshotPath"], state::snapshot_path(data.path(), "snapshot-1").string());
}

TEST_F(PrintFlow, CopiesOutsideOneToNinetyNineAreRefusedBeforeTheLock) {
    // The test holds the backend lock itself. A print that waited for it could not finish, so
    // getting the refusal back shows that the count is checked first.
    auto held = backend->backend_lock->try_once();
    ASSERT_TRUE(held);
    for (std::uint32_t copies : {0u, 100u}) {
        auto asked = arguments();
        asked.copies = copies;
        const auto job = print(asked);
        ASSERT_FALSE(job);
        EXPECT_EQ(job.error(), "Choose between 1 and 99 copies.");
    }
    // The valid counts do need the lock, so it has to be free before they are printed.
    held->release();
    // 1 and 99 are the ends of the allowed range, next to the refused 0 and 100. An explicit count
    // reaches both the job and the engine request.
    for (std::uint32_t copies : {1u, 99u}) {
        auto asked = arguments();
        asked.copies = copies;
        const auto job = print(asked);
        ASSERT_TRUE(job) << job.error();
        EXPECT_EQ(job->copies, copies);
        EXPECT_EQ(engine->calls().back().payload["copies"], copies);
    }
    // Only the two accepted prints left a record; the refused ones were not saved.
    EXPECT_EQ(saved_jobs(data.path()).size(), 2u);
}

TEST_F(PrintFlow, AChangedPresetIsRefusedWithoutAJob) {
    auto asked = arguments();
    // One extra character is enough to make the signature differ from that of the stored preset.
    asked.expected_preset = assistant::preset_signature(stored) + "0";
    const auto job = print(asked);
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error(), "The printer preset changed. Review the artwork before retrying.");
    EXPECT_TRUE(saved_jobs(data.path()).empty());
    EXPECT_TRUE(engine->calls().empty());

    // The same arguments with the exact signature print, so the refusal above came from the
    // signature and nothing else.
    asked.expected_preset = assistant::preset_signature(stored);
    EXPECT_TRUE(print(asked));
}

TEST_F(PrintFlow, AnUnknownPresetIsRefusedWithoutAJob) {
    auto asked = arguments();
    asked.preset_id = "preset-2";
    const auto job = print(asked);
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error(), "That preset no longer exists. Choose or create a preset.");
    EXPECT_TRUE(saved_jobs(data.path()).empty());
}

// An engine answer with the job it must lead to. spool_files_left is 1 for an uncertain job, whose
// copy is kept, and 0 for a failed one.
struct Outcome {
    const char* name;
    FakeEngine::Answer answer;
    std::string status;
    std::string message;
    std::size_t spool_files_left;
};

TEST_F(PrintFlow, EachEngineOutcomeEndsTheJobAndUncertainOnesKeepTheirCopy) {
    // This text and the refusal in the last case both come back as plain errors, yet one ends
    // "uncertain" and the other "failed": what the error says about the submission decides the
    // status.
    const std::string may =
        "EndPage failed. Submission may be incomplete. Check the Windows print queue before "
        "retrying; do not automatically resubmit.";
    const Outcome cases[] = {
        {"submitted false",
         [](const json::Tree&) -> Result<json::Tree> {
             // The call itself succeeded, but without a submission to confirm, so the job may not
             // be called submitted.
             return json::Tree{{"ok", true}, {"submitted", false}};
         },
         "uncertain", std::string(not_verified), 1},
        {"cancelled",
         [](const json::Tree&) -> Result<json::Tree> {
             // "cancelled" outweighs "submitted": with both true the job still ends uncertain.
             return json::Tree{{"ok", true}, {"cancelled", true}, {"submitted", true}};
         },
         "uncertain", std::string(not_verified), 1},
        {"incomplete submission",
         [&](const json::Tree&) -> Result<json::Tree> { return fail(may); }, "uncertain", may, 1},
        {"engine crashed",
         [](const json::Tree&) -> Result<json::Tree> { throw std::runtime_error("gone"); },
         "uncertain",
         "The background task failed: gone Submission could not be verified. Check Print Center "
         "before retrying to avoid printing a duplicate.",
         1},
        {"refused before the document",
         [](const json::Tree&) -> Result<json::Tree> {
             // The document was turned down as a whole, so nothing can be in the queue; the job is
             // failed and its copy goes.
             return fail(
                 "Windows did not accept the print document. Check the queue before retrying.");
         },
         "failed", "Windows did not accept the print document. Check the queue before retrying.",
         0},
    };
    for (const Outcome& each : cases) {
        // An uncertain case leaves its copy behind, which would spoil the next count. The saved
        // jobs are not cleared, so front() picks the newest.
        std::filesystem::remove_all(data / "manual-spool");
        engine->answer("print", each.answer);
        const auto job = print(arguments());
        ASSERT_FALSE(job) << each.name;
        EXPECT_EQ(job.error(), each.message) << each.name;
        const auto jobs = saved_jobs(data.path());
        EXPECT_EQ(jobs.front().status, each.status) << each.name;
        EXPECT_EQ(jobs.front().message, each.message) << each.name;
        EXPECT_EQ(spool_files(data.path()), each.spool_files_left) << each.name;
    }
    // Uncertain jobs stay as they are: nothing prints them again.
    EXPECT_EQ(print_calls().size(), std::size(cases));
    // One job and one print call for each case, so no outcome led to a second attempt.
    EXPECT_EQ(saved_jobs(data.path()).size(), std::size(cases));
}

TEST_F(PrintFlow, AFailedSaveAtEachPointIsReportedAndNeverPrintsUnrecorded) {
    const std::string failure = state_file.failure;
    {
        // The first save creates the job record. Without it nothing may go to the engine, so there
        // is neither a job nor any engine call.
        state_file.fail_save_number = 1;  // the new job
        const auto job = print(arguments());
        ASSERT_FALSE(job);
        EXPECT_EQ(job.error(), failure);
        EXPECT_TRUE(saved_jobs(data.path()).empty());
        EXPECT_TRUE(engine->calls().empty());
    }
    {
        // A new recorder counts from one again; the fixture's has already counted the save above.
        flow_fixtures::RecordingStateFile second;
        second.fail_save_number = 2;  // "submitting"
        // The local variable hides the method of the same name, so the call needs this->.
        auto application = this->application();
        application.state_file = &second;
        auto asked = arguments();
        const auto job =
            testing_support::await_task(*runtime, app::print_file(application, backend, asked));
        ASSERT_FALSE(job);
        EXPECT_EQ(job.error(), failure);
        // The job could not be recorded as submitting, so it was not printed. Only save number 2
        // fails, which lets the next save store the job as "failed" with the reason.
        EXPECT_TRUE(print_calls().empty());
        EXPECT_EQ(saved_jobs(data.path()).front().status, "failed");
        EXPECT_EQ(saved_jobs(data.path()).front().message, failure);
        EXPECT_EQ(spool_files(data.path()), 0u);
    }
    {
        flow_fixtures::RecordingStateFile third;
        // Saves 1 and 2 pass and the engine accepts the document, so only the record of the
        // success is lost.
        third.fail_save_number = 3;  // the outcome of a submitted job
        auto application = this->application();
        application.state_file = &third;
        auto asked = arguments();
        const auto job =
            testing_support::await_task(*runtime, app::print_file(application, backend, asked));
        // The print did go through, so the answer is still a success; the lost record is told in
        // the message instead.
        ASSERT_TRUE(job) << job.error();
        EXPECT_EQ(job->status, "submitted");
        EXPECT_EQ(job->message, std::string(submitted_message) + " History save failed: " +
                                    failure + ". Do not automatically repeat this job.");
        // The disk keeps the last state that could be saved, and the spool copy stays with it,
        // unlike after a normal submission.
        EXPECT_EQ(saved_jobs(data.path()).front().status, "submitting");
        EXPECT_EQ(spool_files(data.path()), 1u);
    }
    {
        // Removes the copy the block above left, so that the count of 1 below is this print's own.
        std::filesystem::remove_all(data / "manual-spool");
        flow_fixtures::RecordingStateFile third;
        third.fail_save_number = 3;  // the outcome of a failed job
        auto application = this->application();
        application.state_file = &third;
        engine->answer("print", [](const json::Tree&) -> Result<json::Tree> {
            return fail("The printer driver could not create a print context.");
        });
        auto asked = arguments();
        const auto job =
            testing_support::await_task(*runtime, app::print_file(application, backend, asked));
        ASSERT_FALSE(job);
        // Both failures are reported, the engine's first and then that of the save.
        EXPECT_EQ(job.error(),
                  "The printer driver could not create a print context. History save "
                  "failed: " +
                      failure);
        // A failed job normally loses its copy; here it stays, because the outcome was not saved.
        EXPECT_EQ(spool_files(data.path()), 1u);
    }
}

TEST_F(PrintFlow, ASourceChangedDuringTheCopyIsRefusedAndNothingIsSubmitted) {
    struct Change {
        const char* name;
        std::function<void()> change;
    };
    // Each change touches one property: appending alters the length, while setting the time leaves
    // length and content as they were.
    const Change cases[] = {
        {"length", [&] { std::ofstream(artwork, std::ios::app) << "more"; }},
        {"modification time",
         [&] {
             // UTIME_OMIT leaves the access time alone; only the second entry, the modification
             // time, is set to a fixed past value.
             const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, artwork.c_str(), times, 0), 0);
         }},
    };
    for (const Change& each : cases) {
        // Undoes the change of the previous case, so each starts from the original bytes.
        testing_support::write_file(artwork, artwork_bytes);
        bool changed = false;
        // The hook runs just before the copy is written, when the print has already begun with the
        // source. std::exchange returns the old flag, so the change is made at the first write
        // only.
        files.before(testing_support::FileCall::WriteAll, [&](const std::filesystem::path&) {
            if (!std::exchange(changed, true))
                each.change();
        });
        const auto job = print(arguments());
        ASSERT_FALSE(job) << each.name;
        EXPECT_EQ(job.error(), "Artwork changed during preparation. No job was submitted.")
            << each.name;
        EXPECT_EQ(saved_jobs(data.path()).front().status, "failed") << each.name;
        EXPECT_EQ(spool_files(data.path()), 0u) << each.name;
    }
    // The hook refers to variables of the loop body, which are gone by now, so it is taken out.
    files.before(testing_support::FileCall::WriteAll, nullptr);
    EXPECT_TRUE(print_calls().empty());
}

TEST_F(PrintFlow, ASourceStillBeingWrittenIsRefused) {
    // The ASSERT inside ends only this lambda, not the test, and name tells which writer was not
    // noticed.
    const auto refused = [&](const char* name) {
        const auto job = print(arguments());
        ASSERT_FALSE(job) << name;
        EXPECT_EQ(job.error(),
                  "Artwork is unavailable or still being written: Resource temporarily "
                  "unavailable (os error 11)")
            << name;
        EXPECT_EQ(saved_jobs(data.path()).front().status, "failed") << name;
        EXPECT_EQ(spool_files(data.path()), 0u) << name;
    };
    {
        // flock locks belong to the open file, not the process, so a second descriptor in this
        // same process is enough to conflict with the print. Closing it releases the lock.
        const int writer = ::open(artwork.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::flock(writer, LOCK_EX), 0);
        refused("a locking writer");
        ::close(writer);
    }
    {
        // This writer takes no lock, so trying the file's lock would not reveal it; it must be
        // noticed in another way. It lives in its own scope to be gone before the last print.
        testing_support::PlainWriter writer(artwork);
        refused("a writer without a lock in another process");
    }
    EXPECT_TRUE(print_calls().empty());
    // The same artwork prints once both writers are gone, so the refusals were due to them alone.
    const auto job = print(arguments());
    ASSERT_TRUE(job) << job.error();
    EXPECT_EQ(job->status, "submitted");
}

TEST_F(PrintFlow, AnExistingFileOfTheSpoolNameIsNeitherUsedNorDeleted) {
    // The spool name contains the job id, which the test cannot know beforehand. The hook receives
    // the path just before the exclusive create and puts a file there, so the create fails with
    // error 17.
    files.before(testing_support::FileCall::CreateNew, [](const std::filesystem::path& path) {
        testing_support::write_file(path, "someone else's");
    });
    const auto job = print(arguments());
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error(), "File exists (os error 17)");
    EXPECT_EQ(saved_jobs(data.path()).front().status, "failed");
    // Clean-up after the failure must spare a file the print did not create. The assertion also
    // makes sure the directory iterator below has an entry to read.
    ASSERT_EQ(spool_files(data.path()), 1u);
    const auto left = *std::filesystem::directory_iterator(data / "manual-spool");
    EXPECT_EQ(testing_support::read_file(left.path()), "someone else's");
    EXPECT_TRUE(print_calls().empty());
}

TEST_F(PrintFlow, FailuresBeforeTheCopyAreSavedAsFailedJobs) {
    // arrange breaks one thing after SetUp has made everything valid; expected is both the answer
    // and the message of the saved job.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string expected;
    };
    const Case cases[] = {
        {"missing artwork", [&] { std::filesystem::remove(artwork); },
         "The artwork file is unavailable: No such file or directory (os error 2)"},
        {"printer gone",
         [&] {
             // The new list no longer has "win-photo", the printer the preset was saved with.
             engine->install({{"win-other", "other", "idle", {}}});
         },
         "The printer saved in this preset is no longer installed. Choose a printer and save its "
         "print settings again."},
        {"queue paused",
         [&] {
             // The reason given for the queue, "Queue paused", must come back inside the error
             // text.
             engine->install({{"win-photo", "photo", "stopped", {"Queue paused"}}});
         },
         "Cannot submit to photo: Queue paused Check the printer and Print Center, then try "
         "again."},
        {"ticket gone",
         [&] { std::filesystem::remove(state::snapshot_path(data.path(), "snapshot-1")); },
         "Save Print Settings for this preset before previewing or printing."},
    };
    for (const Case& each : cases) {
        // The old backend is released before SetUp starts another on the same folder. SetUp writes
        // the artwork, the presets and the printer list again, which repairs what the last case
        // broke.
        backend.reset();
        SetUp();
        each.arrange();
        const auto job = print(arguments());
        ASSERT_FALSE(job) << each.name;
        EXPECT_EQ(job.error(), each.expected) << each.name;
        const auto saved = saved_jobs(data.path()).front();
        EXPECT_EQ(saved.status, "failed") << each.name;
        EXPECT_EQ(saved.message, each.expected) << each.name;
        EXPECT_EQ(spool_files(data.path()), 0u) << each.name;
    }
    // The engine double is the same for all cases, so one check at the end covers them all.
    EXPECT_TRUE(print_calls().empty());
}

TEST_F(PrintFlow, AFileDirectlyInTheAssistantSpoolIsAnAssistantJob) {
    // Only the folder directly above the file counts: job-7.pdf lies in assistant-spool itself,
    // job-8.pdf one level deeper and is therefore "manual".
    const auto direct = data / "assistant-spool" / "job-7.pdf";
    const auto nested = data / "assistant-spool" / "device" / "job-8.pdf";
    testing_support::write_file(direct, artwork_bytes);
    testing_support::write_file(nested, artwork_bytes);
    EXPECT_EQ(print(arguments(direct.string()))->source, "assistant");
    EXPECT_EQ(print(arguments(nested.string()))->source, "manual");
    // Printing removes its own spool copy, not the file it was given.
    EXPECT_TRUE(std::filesystem::exists(direct));
}

// Three prints started together on a run time of one worker: each waits for the one before, in
// the order they arrived, without holding the worker while it waits.
TEST_F(PrintFlow, PrintsStartedTogetherRunOneAfterTheOtherInArrivalOrder) {
    std::promise<void> release;
    // A shared future can be copied into the answer and waited on by each of the three calls;
    // setting the promise once opens it for all.
    auto gate = release.get_future().share();
    std::mutex order_mutex;
    std::vector<std::string> order;
    engine->answer("print", [&, gate](const json::Tree& payload) {
        {
            // The mutex is held only for the push. Keeping it during the wait on the gate would
            // block any other print call instead of letting it show up in order.
            std::lock_guard hold(order_mutex);
            order.push_back(payload.at("filePath").get<std::string>());
        }
        gate.wait();
        return accepted(payload);
    });
    std::vector<std::filesystem::path> artworks;
    std::vector<std::future<std::optional<Result<state::Job>>>> prints;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
        artworks.push_back(data / "art" / name);
        testing_support::write_file(artworks.back(), artwork_bytes);
        // The tasks are started one by one without waiting for a result, and this sequence is the
        // arrival order checked below.
        prints.push_back(testing_support::start_task(*runtime, start(arguments(artworks.back()))));
    }
    // Waits until the first print is inside the engine, stopped at the gate; only then do the
    // checks below mean anything.
    while (print_calls().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The first print holds a pool thread; the worker still answers.
    auto on_worker = []() -> platform::Task<int> { co_return 7; };
    // The run time has one worker, so this small task could not finish if the waiting prints
    // occupied it.
    EXPECT_EQ(testing_support::await_task(*runtime, on_worker()), 7);
    // Gives the second and third print time to get ahead wrongly, if nothing held them back.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(print_calls().size(), 1u);
    // These are the first print's events alone: the others have not even loaded the state.
    EXPECT_EQ(state_file.events(),
              (std::vector<std::string>{"load", "save preparing", "save submitting"}));

    release.set_value();
    std::vector<state::Job> jobs;
    for (auto& print : prints) {
        // Results are collected in starting order, so jobs[0] belongs to a.pdf.
        auto job = testing_support::finished(print);
        ASSERT_TRUE(job) << job.error();
        jobs.push_back(*job);
    }
    ASSERT_EQ(order.size(), 3u);
    // Each spool file is named after its job, which ties the order of engine calls to the order of
    // starting.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::filesystem::path(order[i]).filename(), jobs[i].id + ".pdf");
    const std::vector<std::string> one_print{"load", "save preparing", "save submitting",
                                             "save submitted"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), one_print.begin(), one_print.end());
    // Twelve events in three unbroken groups of four: a print loads the state only after the one
    // before has saved its outcome.
    EXPECT_EQ(state_file.events(), expected);
    const auto saved = saved_jobs(data.path());
    ASSERT_EQ(saved.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The saved list is newest first, so the first print is at index 2 and the last at index
        // 0.
        EXPECT_EQ(saved[2 - i].id, jobs[i].id);
        EXPECT_EQ(saved[2 - i].status, "submitted");
    }
}

// Adds a calibration trial that is valid for the stored preset and the artwork, and an "inspect"
// answer. Tests alter trial or inspected after SetUp to make one thing wrong.
class TrialPrint : public PrintFlow {
  protected:
    void SetUp() override {
        PrintFlow::SetUp();
        trial.adjustment = calibration::Adjustment{98.5, -1.25, 2};
        trial.expected_preset = assistant::preset_signature(stored);
        // Taken over the same bytes SetUp wrote to the artwork file, so the digest check passes
        // unless a test changes it.
        trial.artwork_sha256 = platform::sha256_hex(artwork_bytes);
        inspected = testing_support::one_page_document();
        // The answer reads inspected when it is called, so a test can change the document after
        // this line and still be served the change.
        engine->answer("inspect", [this](const json::Tree&) -> Result<json::Tree> {
            return json::Tree{{"ok", true}, {"document", json::to_tree(inspected)}};
        });
    }
    // Copies trial at this moment; changes to it must be made before the call.
    app::PrintArguments trial_arguments() {
        auto asked = arguments();
        asked.calibration = trial;
        return asked;
    }

    calibration::Trial trial;
    native::DocumentInfo inspected;
};

TEST_F(TrialPrint, PrintsOneCopyOfTheAdjustedPresetAndWritesItsReceipt) {
    // The page needs clipping and the caller accepts it below; the receipt has to record that
    // consent.
    inspected.requires_clipping = true;
    auto asked = trial_arguments();
    // A trial prints a single sheet whatever was asked, so the 5 must turn into 1 in both the job
    // and the request.
    asked.copies = 5;
    asked.accept_margin_clipping = true;
    const auto job = print(asked);
    ASSERT_TRUE(job) << job.error();
    EXPECT_EQ(job->source, "calibration");
    EXPECT_EQ(job->copies, 1u);
    // The document is inspected before it is printed, which is how an unsuitable template can be
    // stopped in time.
    EXPECT_EQ(engine->operations(), (std::vector<std::string>{"inspect", "print"}));
    const json::Tree request = engine->calls().back().payload;
    EXPECT_EQ(request["copies"], 1);
    // The adjustment of the trial replaces the preset's own scale and offset in the request.
    EXPECT_EQ(request["scalePercent"], 98.5);
    EXPECT_EQ(request["offsetXMm"], -1.25);
    EXPECT_EQ(request["allowPaperClipping"], true);
    EXPECT_EQ(request["acceptMarginClipping"], true);

    // The receipt is named after the job id, which links it to the job in the history.
    const auto receipt = json::from_text<calibration::Receipt>(
        testing_support::read_file(data / "calibration-receipts" / (job->id + ".json")));
    ASSERT_TRUE(receipt) << receipt.error();
    EXPECT_EQ(receipt->source_preset_id, "preset-1");
    EXPECT_EQ(receipt->job_id, job->id);
    EXPECT_TRUE(receipt->clipping_accepted);
}

TEST_F(TrialPrint, IsRefusedBeforePrintingWhenStaleOrUnsuitable) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string expected;
        // Tells on which side of the first save the refusal falls: a wrong signature or a running
        // job source leaves no job, a wrong digest or page count leaves a failed one.
        bool job_recorded;
        // The exact engine calls expected. A wrong digest stops the trial before "inspect", while
        // the page count can be known only after it.
        std::vector<std::string> operations;
    };
    const Case cases[] = {
        {"wrong signature",
         [&] { trial.expected_preset = std::string(64, 'a'); },
         "The source preset changed. Close calibration and start again with its new settings.",
         false,
         {}},
        {"wrong digest",
         [&] { trial.artwork_sha256 = std::string(64, 'b'); },
         "The template changed after preview. Prepare a fresh preview before printing.",
         true,
         {}},
        {"two pages",
         [&] {
             // The count and the page list are changed together, so the document stays consistent
             // with itself.
             inspected.page_count = 2;
             inspected.pages.push_back(inspected.pages.front());
         },
         "Choose a one-page template for calibration. Export one page from a multi-page PDF "
         "first.",
         true,
         {"inspect"}},
        {"job source running",
         [&] { sources->live_events = true; },
         "Stop monitoring and Assistant before calibration tests.",
         false,
         {}},
    };
    for (const Case& each : cases) {
        backend.reset();
        // A new double starts with an empty operation log, which the exact comparison below needs.
        engine = std::make_shared<FakeEngine>();
        // SetUp does not touch the sources, so the flag is cleared here to keep one case from
        // affecting the next.
        sources->live_events = false;
        // Runs the TrialPrint version, which restores trial and inspected as well as the files.
        // The expected job counts of 0, 1, 1 and 0 also depend on the history starting empty each
        // time.
        SetUp();
        each.arrange();
        const auto job = print(trial_arguments());
        ASSERT_FALSE(job) << each.name;
        EXPECT_EQ(job.error(), each.expected) << each.name;
        EXPECT_EQ(engine->operations(), each.operations) << each.name;
        const auto jobs = saved_jobs(data.path());
        EXPECT_EQ(jobs.size(), each.job_recorded ? 1u : 0u) << each.name;
        if (each.job_recorded) {
            EXPECT_EQ(jobs.front().status, "failed") << each.name;
        }
    }
}

TEST_F(TrialPrint, AReceiptThatCannotBeWrittenLeavesTheJobUncertain) {
    // A plain file takes the name of the receipts folder, so no receipt can be written into it.
    testing_support::write_file(data / "calibration-receipts", "in the way");
    const auto job = print(trial_arguments());
    ASSERT_FALSE(job);
    // Only the beginning is compared, since the text after the colon is the detail of the failed
    // write.
    EXPECT_EQ(job.error().rfind("Submission could not be verified for saving calibration. Check "
                                "the system print queue before retrying: ",
                                0),
              0u)
        << job.error();
    // The job is left for the user to check rather than marked failed, and like other uncertain
    // jobs it keeps its spool copy.
    EXPECT_EQ(saved_jobs(data.path()).front().status, "uncertain");
    EXPECT_EQ(spool_files(data.path()), 1u);
}

}  // namespace

// The back-end lock around artwork_source_prepare: the preparation waits for it and gives it back
// on every path, also soon after a hostile file; artwork_source_info does not take it and answers
// while a print holds it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "artwork/source_sizing.hpp"
#include "artwork/support_sizing_host.hpp"
#include "main/startup.hpp"
#include "support/file_content.hpp"
#include "support/hostile_pdf.hpp"
#include "support/test_host.hpp"

namespace {

using namespace std::chrono_literals;

// Bridges a coroutine to the test's own thread: it awaits the task on the runtime and puts the
// result into a promise, whose future the test can wait for with a time limit. The task is taken
// by value so that the coroutine owns it. The promise is only pointed to and must outlive the
// answer.
template <class T>
platform::Task<void> deliver(platform::Task<Result<T>> task, std::promise<Result<T>>* answered) {
    answered->set_value(co_await std::move(task));
}

class SizingLock : public ::testing::Test {
  protected:
    void SetUp() override {
        auto started = app::start_backend({"com.corvanta.assist", folder.path() / "data"});
        ASSERT_TRUE(started) << started.error();
        backend = std::move(started).take();
    }
    // Stops the runtime while the back end and the folder still exist. Members are destroyed in
    // reverse order, so the runtime goes first, then the back end, then the folder.
    void TearDown() override { runtime->stop(); }

    testing_support::TempDir folder;
    std::shared_ptr<app::Backend> backend;
    std::shared_ptr<platform::AsyncRuntime> runtime = std::make_shared<platform::AsyncRuntime>();
};

TEST_F(SizingLock, PreparationWaitsForTheLockAndGivesItBackWhenItRefuses) {
    // The test plays the running print by holding the lock itself.
    auto print = backend->backend_lock->try_once();
    ASSERT_TRUE(print);

    std::promise<Result<artwork::SizedArtwork>> answered;
    auto answer = answered.get_future();
    // The mode "fit" is refused without a look at the file, so the path need not exist and the
    // refusal has almost no work to do.
    artwork::PrepareArguments arguments{"/nowhere/letter.pdf", std::nullopt, "fit", std::nullopt};
    runtime->spawn(deliver(
        artwork::artwork_source_prepare(artwork::sizing_engine(runtime, app::cups_print_system),
                                        backend, std::move(arguments)),
        &answered));
    // Silence for 300 ms therefore points to the wait for the lock, which comes even before the
    // check of the mode.
    EXPECT_EQ(answer.wait_for(300ms), std::future_status::timeout);

    // Giving up the guard releases the lock, and the waiting preparation goes on.
    print.reset();
    ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(answer.get().error(), "Choose paper, printable area, or sheet width.");
    // The lock must be free again once the refusal has been delivered. The guard taken here is a
    // temporary and ends with the statement.
    EXPECT_TRUE(backend->backend_lock->try_once());
}

TEST_F(SizingLock, InfoAnswersWhileThePrintHoldsTheLock) {
    const auto source = folder.path() / "letter.pdf";
    testing_support::write_file(source, sizing_commands_test::letter_pdf());
    // Held until the end of the test, so an answer can only come if the command does not wait for
    // it.
    auto print = backend->backend_lock->try_once();
    ASSERT_TRUE(print);

    std::promise<Result<native::DocumentInfo>> answered;
    auto answer = answered.get_future();
    runtime->spawn(deliver(artwork::artwork_source_info(runtime, source.string()), &answered));
    ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
    const Result<native::DocumentInfo> info = answer.get();
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->page_count, 1u);
}

TEST_F(SizingLock, AHostileFileGivesTheLockBackForTheNextPreparation) {
    const auto hostile = folder.path() / "doubling.pdf";
    testing_support::write_file(hostile, testing_support::doubling_contents_pdf(60));
    const auto letter = folder.path() / "letter.pdf";
    testing_support::write_file(letter, sizing_commands_test::letter_pdf());

    std::promise<Result<artwork::SizedArtwork>> hostile_answer;
    std::promise<Result<artwork::SizedArtwork>> letter_answer;
    // Both preparations are started before either answer is awaited, so they compete for the same
    // lock. Width mode needs no preset here.
    for (const auto& [file, answer] :
         {std::pair{hostile, &hostile_answer}, {letter, &letter_answer}}) {
        artwork::PrepareArguments arguments{file.string(), std::nullopt, "width", 100.0};
        runtime->spawn(deliver(
            artwork::artwork_source_prepare(artwork::sizing_engine(runtime, app::cups_print_system),
                                            backend, std::move(arguments)),
            answer));
    }
    // The future may be fetched after the start: a result that is already set stays in the
    // promise's shared state.
    auto refused = hostile_answer.get_future();
    auto sized = letter_answer.get_future();
    ASSERT_EQ(refused.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(refused.get().error(), "PDF page content exceeds the safe limit.");
    // Had the refused preparation kept the lock, this wait would run out.
    ASSERT_EQ(sized.wait_for(20s), std::future_status::ready);
    const auto letter_sized = sized.get();
    EXPECT_TRUE(letter_sized) << letter_sized.error();
}

}  // namespace

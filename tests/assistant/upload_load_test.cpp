// Sixteen paired clients upload four one-page jobs each while the worker prints them, some sent
// again after dropping the answer, some reused with other artwork: every job answered 202 prints
// exactly once. Bounded; it prints the figures it saw (uploads/s, latency, memory, disk).
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "assistant/support_receiver.hpp"
#include "platform/crypto_sha256.hpp"
#include "support/file_content.hpp"

namespace {

using receiver_test::Json;
using receiver_test::Receiver;
using receiver_test::Reply;

// Starts one receiver, gives every client its own thread for its uploads, and merges what each
// upload was answered into one list under a mutex. Once the threads are joined, the answers are
// checked and the receiver is polled until its jobs are submitted. The accepted IDs are then
// followed through the job list, the saved history and the documents received for "office", which
// all have to agree on 16 * 4 = 64 jobs. The closing figures are printed and not checked.
constexpr int clients = 16;
constexpr int uploads_per_client = 4;

// The result of one upload whose answer was kept. A deliberate reuse of an ID carries the suffix "
// again" in id, and the test picks the expected status by that suffix.
struct Outcome {
    std::string id;
    std::string status_line;
    double seconds = 0;
};

// If the head has no line break, find returns npos and substr yields the whole head, so an odd
// answer still shows up in the failure text.
std::string status_line(const Reply& reply) {
    return reply.head.substr(0, reply.head.find("\r\n"));
}

// Adds up the regular files directly inside the folder; subfolders count as 0 and are not entered.
// A folder that cannot be opened yields an empty iteration through the error_code overload, so the
// sum is 0 and nothing is thrown.
std::uintmax_t folder_bytes(const std::filesystem::path& folder) {
    std::uintmax_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        total += entry.is_regular_file(error) ? entry.file_size(error) : 0;
    return total;
}

// VmHWM of this process's test host, the child running corvanta-test-host.
std::string host_peak_rss() {
    const std::unique_ptr<DIR, int (*)(DIR*)> processes(::opendir("/proc"), ::closedir);
    while (const dirent* entry = ::readdir(processes.get())) {
        const std::filesystem::path folder = std::filesystem::path("/proc") / entry->d_name;
        // Where no status file opens, the loop below reads nothing, the strings stay empty and the
        // entry is passed over.
        std::ifstream status(folder / "status");
        std::string line;
        std::string name;
        std::string parent;
        std::string peak;
        while (std::getline(status, line)) {
            if (line.starts_with("Name:"))
                name = line;
            if (line.starts_with("PPid:"))
                parent = line.substr(5);
            if (line.starts_with("VmHWM:"))
                peak = line.substr(6);
        }
        // Linux cuts the name in status to 15 characters, so corvanta-test-host appears as
        // corvanta-test-h. The parent check leaves out hosts started by other test processes, and
        // the empty check keeps stol from throwing.
        if (name.find("corvanta-test-h") != std::string::npos && !parent.empty() &&
            std::stol(parent) == ::getpid())
            return peak;
    }
    return "?";
}

// Sorts its own copy, so the caller's order is kept. With 64 values a share of 0.5 picks index 32
// and 0.99 picks index 63 (63.36 cut down); min keeps a share of 1 inside the vector. An empty
// vector makes at throw.
double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, static_cast<std::size_t>(share * values.size())));
}

class UploadLoad : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(receiver.start().contains("ok")); }

    // The file name holds both numbers, so threads writing at the same time do not share a file:
    // client 5, upload 2 writes c5-2.pdf with the values 105 and 102.
    std::string sheet(int client, int upload) {
        const auto path = receiver.data().parent_path() /
                          ("c" + std::to_string(client) + "-" + std::to_string(upload) + ".pdf");
        manual::write_pdf(path, 1, 100 + client, 100 + upload);
        return testing_support::read_file(path);
    }

    // The length and the hash are taken from the body being sent, so a repeat with the same ID and
    // sheet is the same request, while another sheet under that ID brings another hash.
    Reply upload(const std::string& id, const std::string& body, bool drop_answer = false) {
        const std::string query =
            "?presetId=" + receiver.preset_ids().at(0) + "&widthMm=210&heightMm=297";
        std::vector<std::pair<std::string, std::string>> headers{
            {"Authorization", receiver.bearer()},
            {"Content-Length", std::to_string(body.size())},
            {"x-artwork-sha256", platform::sha256_hex(body)}};
        const std::string raw =
            receiver_test::request_text("POST", "/v1/jobs/" + id + query, headers, body);
        return receiver.send(raw, drop_answer ? Json{{"reset", true}} : Json::object());
    }

    // One client's four jobs: the first sent twice after dropping the answer on even clients,
    // the second's ID reused with other artwork on every fourth.
    std::vector<Outcome> client_run(int client) {
        std::vector<Outcome> outcomes;
        for (int k = 0; k < uploads_per_client; ++k) {
            const std::string id = "c" + std::to_string(client) + "-u" + std::to_string(k);
            const std::string body = sheet(client, k);
            // This reply is thrown away, as a client that lost the answer would know nothing of
            // it. The repeat below must still be answered 202 and must not add a second print.
            if (k == 0 && client % 2 == 0)
                upload(id, body, true);
            const Reply reply = upload(id, body);
            outcomes.push_back({id, status_line(reply), reply.seconds});
            // Clients 1, 5, 9 and 13 come here, so the full run yields 64 + 4 = 68 outcomes.
            // Upload number 9 lies outside 0 to 3, which gives the conflicting sheet a file of its
            // own.
            if (k == 1 && client % 4 == 1) {
                const Reply conflict = upload(id, sheet(client, 9));
                outcomes.push_back({id + " again", status_line(conflict), conflict.seconds});
            }
        }
        return outcomes;
    }

    // Shared by all client threads, which call send on it at the same time.
    Receiver receiver;
};

TEST_F(UploadLoad, EveryAcceptedJobPrintsOnce) {
    // Taken before any upload, so that the comparison at the end counts only what this test added.
    const std::size_t documents_before = manual::received_documents("office").size();
    std::vector<Outcome> outcomes;
    std::mutex guard;
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
        threads.emplace_back([this, client, &outcomes, &guard] {
            // Runs outside the lock so that the uploads of different clients overlap; only the
            // merge is serialized.
            std::vector<Outcome> mine = client_run(client);
            const std::lock_guard lock(guard);
            outcomes.insert(outcomes.end(), mine.begin(), mine.end());
        });
    }
    // After the joins outcomes can be read without the mutex, and the references held by the
    // threads are no longer in use.
    for (std::thread& thread : threads)
        thread.join();
    const double upload_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::set<std::string> accepted;
    std::vector<double> latencies;
    for (const Outcome& outcome : outcomes) {
        const bool reused = outcome.id.ends_with(" again");
        EXPECT_EQ(outcome.status_line, reused ? "HTTP/1.1 409 Conflict" : "HTTP/1.1 202 Accepted")
            << outcome.id;
        if (!reused && outcome.status_line == "HTTP/1.1 202 Accepted") {
            accepted.insert(outcome.id);
            latencies.push_back(outcome.seconds);
        }
    }
    // A refused upload or a repeated ID would leave the set short of 64. Stopping here avoids
    // waiting for jobs that cannot all arrive.
    ASSERT_EQ(accepted.size(), std::size_t{clients * uploads_per_client});

    Json jobs;
    // When the time runs out the loop just ends, and the checks below name the jobs in the last
    // list that are not submitted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    while (std::chrono::steady_clock::now() < deadline) {
        jobs = receiver.session().ok("assistant_jobs", Json::object());
        // An empty list also satisfies all_of and ends the wait; the comparison with accepted then
        // fails.
        if (std::all_of(jobs.begin(), jobs.end(),
                        [](const Json& job) { return job.value("status", "") == "submitted"; }))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::set<std::string> submitted;
    // Each job has two IDs: id is the one the client chose, jobId the one under which the saved
    // history lists it.
    std::set<std::string> job_ids;
    for (const Json& job : jobs) {
        EXPECT_EQ(job.at("status"), "submitted") << job.dump();
        submitted.insert(job.at("id").get<std::string>());
        job_ids.insert(job.at("jobId").get<std::string>());
    }
    EXPECT_EQ(submitted, accepted);
    std::set<std::string> history;
    // Counted beside the set because a set hides repeats: a job saved twice under one ID would
    // leave history at 64 entries but make this 65.
    std::size_t from_assistant = 0;
    const Json saved = receiver.session().saved_state();
    for (const Json& job : saved.at("jobs")) {
        if (job.at("source") == "assistant") {
            ++from_assistant;
            history.insert(job.at("id").get<std::string>());
        }
    }
    EXPECT_EQ(from_assistant, accepted.size());
    EXPECT_EQ(history, job_ids);
    EXPECT_EQ(manual::received_documents("office").size() - documents_before, accepted.size());

    // The time also covers writing the sheets, the repeats and the conflicts, while the rate
    // counts just the 64 accepted answers.
    std::cout << "uploads/s " << static_cast<double>(latencies.size()) / upload_seconds
              << ", latency p50 " << percentile(latencies, 0.5) * 1000 << " ms, p99 "
              << percentile(latencies, 0.99) * 1000 << " ms, host peak RSS" << host_peak_rss()
              << ", journal " << folder_bytes(receiver.data() / "assistant-journal")
              << " bytes, spool " << folder_bytes(receiver.data() / "assistant-spool")
              << " bytes\n";
}

}  // namespace

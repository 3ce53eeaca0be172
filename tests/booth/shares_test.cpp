// booth_share_artwork and booth_ack_share through the test host: every attempt leaves a share
// record, an unconfirmed one blocks the same file and service only, and the recipient reaches no
// file of the data folder.
#include <gtest/gtest.h>

#include <string>

#include "booth/support_frames.hpp"
#include "booth/support_library.hpp"
#include "support/file_content.hpp"

namespace {

using booth_test::Json;
using testing_support::read_file;

// Sends share and acknowledge requests for one seeded session and checks both the answers and the
// session record on disk. A share that passes validation ends in the helper's refusal and is
// stored with status review, which blocks the same file and service until it is acknowledged. A
// request that fails validation leaves the record untouched. The seed therefore mixes usable files
// with a missing one, one outside the data folder and an entry without a path.
constexpr const char* kId = "booth-18f0-share";
constexpr const char* kRecipient = "guest+4711@example.org";
constexpr const char* kRefusal =
    "This feature is not available in the Windows preview yet. Original photos are preserved "
    "locally.";

class Shares : public ::testing::Test {
  protected:
    // Photos 0 and 1 exist, while photo 2 names a file that is never written. Media 0 points
    // beside the data folder and media 1 has no filePath, so each bad index leads to a different
    // error.
    static void seed(const std::filesystem::path& data) {
        const auto store = data / "booth-photos" / kId;
        testing_support::write_file(store / "photo-1.jpg", "one");
        testing_support::write_file(store / "photo-2.jpg", "two");
        testing_support::write_file(data / "booth" / kId / "strip.pdf", "%PDF");
        testing_support::write_file(data.parent_path() / "elsewhere.mp4", "video");
        testing_support::write_file(
            data / "booth" / kId / "session.json",
            Json{{"id", kId},
                 {"photos",
                  {(store / "photo-1.jpg").string(), (store / "photo-2.jpg").string(),
                   (store / "gone.jpg").string()}},
                 {"products", {{{"filePath", (data / "booth" / kId / "strip.pdf").string()}}}},
                 {"media",
                  {{{"filePath", (data.parent_path() / "elsewhere.mp4").string()}}, {{"kind", 1}}}},
                 {"extra", {{"kept", true}}}}
                .dump());
    }

    // A null recipient leaves the argument out altogether, which differs from sending an empty
    // string.
    Json share(const std::string& kind, std::uint64_t index, const std::string& service,
               const Json& recipient = kRecipient, const std::string& id = kId) {
        Json arguments{{"sessionId", id}, {"index", index}, {"kind", kind}, {"service", service}};
        if (!recipient.is_null())
            arguments["recipient"] = recipient;
        return session.call("booth_share_artwork", arguments);
    }
    // Reads the file anew on each call, so the checks see what was stored and not an earlier copy.
    Json record() const {
        return Json::parse(read_file(session.data() / "booth" / kId / "session.json"));
    }

    testing_support::HostSession session{{.dialog_answers = std::nullopt, .seed = seed}};
};

TEST_F(Shares, AnUnconfirmedShareBlocksOnlyTheSameFileAndService) {
    const Json refused{{"error", kRefusal}};
    EXPECT_EQ(share("photos", 0, "email"), refused);
    // The refused attempt is recorded with the helper's message, and its review status is what
    // blocks the next identical request.
    Json first = record()["shares"][0];
    EXPECT_EQ(first["status"], "review");
    EXPECT_EQ(first["message"], kRefusal);
    EXPECT_EQ(first["kind"], "photos");
    EXPECT_EQ(first["index"], 0);
    EXPECT_EQ(first["service"], "email");
    EXPECT_TRUE(first["createdAt"].is_number_unsigned());
    // Adding the share must keep keys that have nothing to do with sharing.
    EXPECT_EQ(record()["extra"], Json({{"kept", true}}));

    EXPECT_EQ(
        share("photos", 0, "email"),
        Json({{"error", "Review the previous unconfirmed share before starting another one."}}));
    // Another photo, another service or another kind is not blocked by the open share.
    EXPECT_EQ(share("photos", 1, "email"), refused);
    EXPECT_EQ(share("photos", 0, "messages"), refused);
    EXPECT_EQ(share("products", 0, "airdrop", nullptr), refused);
    // Five calls but four records: the blocked repeat added none.
    EXPECT_EQ(record()["shares"].size(), 4u);

    const Json acknowledged =
        session.call("booth_ack_share", {{"sessionId", kId}, {"shareId", first["id"]}});
    ASSERT_TRUE(acknowledged.contains("ok")) << acknowledged.dump();
    // The acknowledgement answers with the whole updated session record, not just the share.
    EXPECT_EQ(acknowledged["ok"], record());
    EXPECT_EQ(record()["shares"][0]["status"], "reviewed");
    EXPECT_EQ(session.call("booth_ack_share", {{"sessionId", kId}, {"shareId", first["id"]}}),
              Json({{"error", "This share does not need review"}}));
    EXPECT_EQ(session.call("booth_ack_share", {{"sessionId", kId}, {"shareId", "share-1"}}),
              Json({{"error", "Unknown share"}}));
    // Once reviewed, the first share no longer blocks, so the same request gets as far as the
    // helper again.
    EXPECT_EQ(share("photos", 0, "email"), refused);

    // The recipient went to the helper only.
    for (const auto& [path, content] : booth_test::tree_of(session.data()))
        EXPECT_EQ(content.find("guest+4711"), std::string::npos) << path;
}

TEST_F(Shares, RefusedSharesWriteNoRecord) {
    // Each é takes two bytes in UTF-8, so 125 of them make 250 bytes. With one more x the text has
    // 251 bytes but only 126 characters, which shows that the limit counts bytes.
    std::string two_byte_250;
    for (int i = 0; i < 125; ++i)
        two_byte_250 += "é";
    const struct {
        std::string kind;
        std::uint64_t index;
        std::string service;
        Json recipient;
        std::string id;
        std::string message;
    } refusals[] = {
        {"Photos", 0, "email", kRecipient, kId, "Unknown sharing option"},
        {"photos", 0, "Email", kRecipient, kId, "Unknown sharing option"},
        {"photos", 0, "email", two_byte_250 + "x", kId, "Invalid recipient"},
        {"photos", 0, "email", "a\nb", kId, "Invalid recipient"},
        {"photos", 0, "email", "a\tb", kId, "Invalid recipient"},
        {"photos", 0, "email", kRecipient, "../booth-x", "Invalid session ID"},
        {"photos", 0, "email", kRecipient, "booth-missing",
         "No such file or directory (os error 2)"},
        {"photos", 9, "email", kRecipient, kId, "Asset unavailable"},
        {"media", 1, "email", kRecipient, kId, "Missing asset"},
        {"media", 0, "email", kRecipient, kId, "Asset is outside session storage"},
        {"photos", 2, "email", kRecipient, kId, "No such file or directory (os error 2)"},
    };
    // Compared as raw text after every row, so even a rewrite with equal content but other
    // formatting would be noticed.
    const std::string before = read_file(session.data() / "booth" / kId / "session.json");
    for (const auto& row : refusals) {
        EXPECT_EQ(share(row.kind, row.index, row.service, row.recipient, row.id),
                  Json({{"error", row.message}}))
            << row.message;
        EXPECT_EQ(read_file(session.data() / "booth" / kId / "session.json"), before);
    }
    EXPECT_FALSE(std::filesystem::exists(session.data() / "exports"));
    // The helper's refusal means that validation passed, here at exactly 250 bytes. These three
    // calls use different pairs of photo and service, because each one leaves an open share that
    // would block a repeat.
    EXPECT_EQ(share("photos", 0, "email", two_byte_250), Json({{"error", kRefusal}}));
    EXPECT_EQ(share("photos", 1, "email", "Ann 0176 @ +49"), Json({{"error", kRefusal}}));
    // An empty recipient is accepted, unlike one with a line break or a tab.
    EXPECT_EQ(share("photos", 0, "messages", ""), Json({{"error", kRefusal}}));
}

}  // namespace

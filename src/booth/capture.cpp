/*
 * Turns a batch of Base64 camera frames into JPEG files and a session record that lists them. Data
 * passes through four steps in a fixed order: the event is found, the batch is measured, all
 * frames are decoded in memory, and then the photos and finally the record are written. One bad
 * frame refuses the whole batch.
 */
#include "booth/capture.hpp"

#include <cstdint>
#include <vector>

#include "booth/capture_store.hpp"
#include "booth/library_file.hpp"
#include "booth/record_files.hpp"
#include "booth/session_file.hpp"
#include "booth/tree_rules.hpp"
#include "platform/crypto_base64.hpp"
#include "platform/file_folders.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"

namespace booth {

namespace {

constexpr std::size_t kMaxFrames = 30;
// Reached well before the other limits combined: 30 frames of 16 MiB would be 480 MiB, while eight
// such frames already fill these 128.
constexpr std::size_t kMaxBatchText = std::size_t{128} * 1024 * 1024;
// Matches the decoded limit, since Base64 writes 3 bytes as 4 characters: 12 MiB of image needs 16
// MiB of text. Change both together.
constexpr std::size_t kMaxFrameText = std::size_t{16} * 1024 * 1024;
constexpr std::size_t kMinFrameBytes = 3;
constexpr std::size_t kMaxFrameBytes = std::size_t{12} * 1024 * 1024;

using Frame = std::vector<std::uint8_t>;

// The first event of that id that is not archived; an archived one does not shadow a later twin.
Result<Tree> active_event(const std::filesystem::path& data_dir, const std::string& event_id) {
    const Tree library = TRY(read_record(library_file(data_dir)));
    const Tree& events = member(library, "events");
    if (events.is_array()) {
        for (const Tree& event : events) {
            if (member(event, "id") == event_id && !is_on(member(event, "archived")))
                return event;
        }
    }
    return fail("Save an active event before capturing photos.");
}

// Looks at the markers, not the picture: the data must begin FF D8 FF and end FF D9, so extra
// bytes after the end marker are refused. The size test comes first because it keeps the indexes
// in range.
bool is_jpeg(const Frame& bytes) {
    return bytes.size() >= kMinFrameBytes && bytes.size() <= kMaxFrameBytes && bytes[0] == 0xFF &&
           bytes[1] == 0xD8 && bytes[2] == 0xFF && bytes[bytes.size() - 2] == 0xFF &&
           bytes.back() == 0xD9;
}

// Each frame must already be a string, since get_ref throws on any other type. The total is of
// encoded text, and exactly 128 MiB still passes.
Status check_batch(const Tree& frames) {
    if (frames.empty() || frames.size() > kMaxFrames)
        return fail("Capture 1–30 photos.");
    std::size_t text = 0;
    for (const Tree& frame : frames)
        text += frame.get_ref<const std::string&>().size();
    if (text > kMaxBatchText)
        return fail("Photo batch exceeds 128 MB.");
    return {};
}

Result<std::vector<Frame>> decode_frames(const Tree& frames) {
    std::vector<Frame> decoded;
    decoded.reserve(frames.size());
    for (const Tree& frame : frames) {
        const std::string& text = frame.get_ref<const std::string&>();
        // Tested before decoding, so an oversized text costs no memory for its decoded bytes.
        if (text.size() > kMaxFrameText)
            return fail("Photo exceeds the 12 MB limit.");
        Result<Frame> bytes = platform::base64_decode(text);
        if (!bytes)
            return fail("Invalid photo encoding.");
        if (!is_jpeg(*bytes))
            return fail("Expected a JPEG camera frame, up to 12 MB.");
        decoded.push_back(std::move(bytes).take());
    }
    return decoded;
}

// Frame 0 becomes "photo-1.jpg", frame 1 "photo-2.jpg" and so on; the returned paths keep the
// frames' order.
Result<Tree> store_frames(const std::filesystem::path& folder, const std::vector<Frame>& frames) {
    TRY(platform::create_folders(folder));
    Tree photos = Tree::array();
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const std::filesystem::path photo = folder / ("photo-" + std::to_string(n + 1) + ".jpg");
        TRY(state::atomic_write(photo, frames[n]));
        photos.push_back(photo.string());
    }
    return photos;
}

}  // namespace

Result<Tree> save_capture(const std::filesystem::path& data_dir, const std::string& event_id,
                          const Tree& frames, const Tree& guest_data) {
    const Tree event = TRY(active_event(data_dir, event_id));
    TRY(check_batch(frames));
    const std::vector<Frame> decoded = TRY(decode_frames(frames));
    const std::string id = state::unique_id("booth");
    // The photos go to disk before the record, so a failure here leaves no session that lists
    // files which were not written.
    const Tree photos = TRY(store_frames(capture_store(data_dir) / id, decoded));
    // A capture is its own root, and reprint_session keeps that root when it copies the record.
    Tree record{{"id", id},
                {"rootSessionId", id},
                {"eventId", event_id},
                {"eventName", member(event, "name")},
                {"createdAt", state::now_ms()},
                {"photos", photos},
                {"products", Tree::array()},
                {"media", Tree::array()},
                {"guestData", guest_data},
                {"captureOnly", true}};
    TRY(state::atomic_write(session_file(data_dir, id).value(), json::dump_compact(record)));
    // The answer wraps each path in an object, while the record stores plain strings.
    Tree stored = Tree::array();
    for (const Tree& photo : photos)
        stored.push_back({{"path", photo}});
    return Tree{{"photos", std::move(stored)}, {"session", std::move(record)}};
}

}  // namespace booth

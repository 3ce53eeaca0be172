/*
 * Pins the JSON form of the records exchanged with the helper: requests are written and read back,
 * and replies built by engine_reply are read through HelperResponse. The request tests start
 * either from a fully filled record or from a JSON text to which each case adds keys. The response
 * tests cover which keys are required, which have defaults and which accept null. The last tests
 * join both sides, so a key renamed only in the writer or only in the reader makes them fail.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/record.hpp"
#include "json/tree.hpp"
#include "native/records/engine_reply.hpp"
#include "native/records/helper_request.hpp"
#include "native/records/helper_response.hpp"

namespace {

using native::HelperRequest;
using native::HelperResponse;
using native::NativeProfile;
using Tree = json::Tree;

// A complete colorManagement object, spliced into request_text() so that its cases fail or pass
// because of the other keys.
const std::string color_text =
    R"({"mode":"printer","profileId":null,"renderingIntent":"perceptual","blackPointCompensation":false,)"
    R"("driverColorManagementDisabled":false,"profilePath":null})";

// Gives a request that lacks scalePercent, which each case has to supply to be accepted. The extra
// text goes in before the closing brace and must therefore start with a comma, as in
// `,"scalePercent":100`, or be empty.
std::string request_text(const std::string& extra) {
    return R"({"printerName":"Office","printerId":"win-1","snapshotPath":"/data/snapshots/s.plist",)"
           R"("acceptMarginClipping":false,"allowPaperClipping":true,"colorManagement":)" +
           color_text + extra + "}";
}

// Sets every optional field, so that a test can clear or spoil one field and know that the others
// are present and valid.
HelperRequest full_request() {
    HelperRequest request;
    request.file_path = "/art/poster.pdf";
    request.printer_name = "Office";
    request.printer_id = "win-1";
    request.snapshot_path = "/data/snapshots/s.plist";
    request.scale_percent = 98.5;
    request.offset_x_mm = -1.25;
    request.offset_y_mm = 2;
    request.png_dpi = 300;
    request.output_path = "/data/previews/p.pdf";
    request.accept_margin_clipping = true;
    request.allow_paper_clipping = false;
    request.copies = 3;
    request.color_management.mode = color::ColorMode::Application;
    request.color_management.profile_id = "icc-" + std::string(64, 'a');
    request.color_management.rendering_intent = color::RenderingIntent::RelativeColorimetric;
    request.color_management.profile_path = "/data/color-profiles/a.icc";
    return request;
}

// The text comparison fixes key order and number form as well as values: the whole numbers 2 and
// 300 in the floating-point fields come out as 2.0 and 300.0, while copies stays 3.
TEST(HelperRequestJson, WrittenInDeclarationOrderWithOptionalsAsTheTableSays) {
    HelperRequest request = full_request();
    EXPECT_EQ(
        json::to_compact(request),
        R"({"filePath":"/art/poster.pdf","printerName":"Office","printerId":"win-1",)"
        R"("snapshotPath":"/data/snapshots/s.plist","scalePercent":98.5,"offsetXMm":-1.25,"offsetYMm":2.0,)"
        R"("pngDpi":300.0,"outputPath":"/data/previews/p.pdf","acceptMarginClipping":true,)"
        R"("allowPaperClipping":false,"copies":3,"colorManagement":{"mode":"application",)"
        R"("profileId":"icc-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
        R"("renderingIntent":"relativeColorimetric","blackPointCompensation":false,)"
        R"("driverColorManagementDisabled":false,"profilePath":"/data/color-profiles/a.icc"}})");

    // Absent optionals are not all treated alike: filePath, outputPath and copies drop their keys,
    // but pngDpi keeps its key and is written as null.
    request.file_path.reset();
    request.output_path.reset();
    request.copies.reset();
    request.png_dpi.reset();
    const auto tree = native::to_json(request);
    ASSERT_TRUE(tree.ok()) << tree.error();
    EXPECT_FALSE(tree->contains("filePath"));
    EXPECT_FALSE(tree->contains("outputPath"));
    EXPECT_FALSE(tree->contains("copies"));
    ASSERT_TRUE(tree->contains("pngDpi"));
    EXPECT_TRUE((*tree)["pngDpi"].is_null());
    // The full request has 13 keys; three are dropped and pngDpi stays, which leaves 10. The count
    // also catches a key that was added or lost without notice.
    EXPECT_EQ(tree->size(), 10u);
}

TEST(HelperRequestJson, RoundTripsThroughATree) {
    const HelperRequest request = full_request();
    const auto tree = native::to_json(request);
    ASSERT_TRUE(tree.ok()) << tree.error();
    const auto back = json::from_tree<HelperRequest>(*tree);
    ASSERT_TRUE(back.ok()) << back.error();
    // Comparing the written texts covers every key at once, including those of the nested colour
    // object.
    EXPECT_EQ(json::to_compact(*back), json::to_compact(request));
}

// Only the offsets and the optionals may be missing from the base text. Missing offsets become 0
// and missing optionals become empty; scalePercent is accepted as the integer 100 although the
// field holds a floating-point number.
TEST(HelperRequestJson, ReadingDefaults) {
    const auto request =
        json::from_text<HelperRequest>(request_text(R"(,"scalePercent":100,"pngDpi":null)"));
    ASSERT_TRUE(request.ok()) << request.error();
    EXPECT_EQ(request->scale_percent, 100.0);
    EXPECT_EQ(request->offset_x_mm, 0);
    EXPECT_EQ(request->offset_y_mm, 0);
    EXPECT_FALSE(request->png_dpi);
    EXPECT_FALSE(request->file_path);
    EXPECT_FALSE(request->output_path);
    EXPECT_FALSE(request->copies);

    // A missing pngDpi reads the same as an explicit null, although the writer always produces the
    // key.
    const auto without_dpi = json::from_text<HelperRequest>(request_text(R"(,"scalePercent":100)"));
    ASSERT_TRUE(without_dpi.ok()) << without_dpi.error();
    EXPECT_FALSE(without_dpi->png_dpi);
    // The keys that the writer leaves out are also accepted as null, so both spellings of "none"
    // can be read.
    const auto nulls = json::from_text<HelperRequest>(
        request_text(R"(,"scalePercent":1,"filePath":null,"outputPath":null,"copies":null)"));
    ASSERT_TRUE(nulls.ok()) << nulls.error();
    EXPECT_FALSE(nulls->file_path);
}

TEST(HelperRequestJson, Copies) {
    struct Case {
        const char* copies;
        bool ok;
    };
    // The accepted range is that of an unsigned 32-bit integer: 4294967295 is the largest value
    // and one more is refused instead of wrapping to 0. The JSON type counts too, so 3.0 is
    // refused though it is a whole number, and so is the string "3".
    const Case cases[] = {{"3", true},     {"0", true},    {"4294967295", true},
                          {"-1", false},   {"3.0", false}, {"4294967296", false},
                          {"\"3\"", false}};
    for (const Case& c : cases) {
        const auto request = json::from_text<HelperRequest>(
            request_text(R"(,"scalePercent":100,"copies":)" + std::string(c.copies)));
        EXPECT_EQ(request.ok(), c.ok) << c.copies;
    }
    EXPECT_EQ(
        *json::from_text<HelperRequest>(request_text(R"(,"scalePercent":100,"copies":3)"))->copies,
        3u);
}

TEST(HelperRequestJson, RefusedObjects) {
    // A default covers a missing key but not a null one, which is why offsetXMm may be left out
    // yet not be null. The case with "Lab" repeats printerName, already present in the base text:
    // a duplicate key is refused and neither value wins.
    const std::string cases[] = {
        request_text(""),                                         // no scalePercent
        request_text(R"(,"scalePercent":null)"),                  // null for a required number
        request_text(R"(,"scalePercent":100,"offsetXMm":null)"),  // null for a defaulted number
        request_text(R"(,"scalePercent":100,"printerName":"Lab")"),
        R"({"printerName":"Office","printerId":"win-1","snapshotPath":"s","scalePercent":100,)"
        R"("acceptMarginClipping":false,"allowPaperClipping":false})",  // no colorManagement
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(json::from_text<HelperRequest>(text).ok()) << text;
}

TEST(HelperRequestJson, PathsThatAreNotUnicodeFailToWrite) {
    // The bytes FF and FE never occur in UTF-8, while a POSIX path may contain them. JSON text
    // cannot carry such a path, so writing has to fail with an error instead of altering the path.
    const std::string bad = "/data/\xFF\xFE.plist";
    // Each round spoils one path in a fresh request, so a field whose check is missing cannot hide
    // behind another one. Field 2 lies in the nested colour object, whose error must reach the
    // outer to_json().
    for (int field = 0; field < 4; ++field) {
        HelperRequest request = full_request();
        if (field == 0)
            request.snapshot_path = bad;
        if (field == 1)
            request.output_path = bad;
        if (field == 2)
            request.color_management.profile_path = bad;
        if (field == 3)
            request.file_path = bad;
        const auto tree = native::to_json(request);
        ASSERT_FALSE(tree.ok()) << field;
        EXPECT_NE(tree.error().find("is not valid Unicode text"), std::string::npos)
            << tree.error();
    }
    // The one-field request has its own conversion and needs the same check.
    EXPECT_FALSE(native::to_json(native::ProfileRequest{bad}).ok());
}

TEST(ProfileRequestJson, OneKey) {
    const auto tree = native::to_json(native::ProfileRequest{"/icc/a.icc"});
    ASSERT_TRUE(tree.ok()) << tree.error();
    EXPECT_EQ(json::dump_compact(*tree), R"({"profilePath":"/icc/a.icc"})");
    EXPECT_EQ(json::from_tree<native::ProfileRequest>(*tree)->profile_path, "/icc/a.icc");
}

// ok is the only required key. The other flags default to false, the optionals to empty and the
// path list to an empty list.
TEST(HelperResponseJson, OnlyOkGivesTheDefaults) {
    const auto response = json::from_text<HelperResponse>(R"({"ok":true})");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_TRUE(response->ok);
    EXPECT_FALSE(response->cancelled);
    EXPECT_FALSE(response->submitted);
    EXPECT_FALSE(response->error);
    EXPECT_FALSE(response->summary);
    EXPECT_FALSE(response->document);
    EXPECT_FALSE(response->output_path);
    EXPECT_FALSE(response->profile);
    EXPECT_TRUE(response->profile_paths.empty());
}

TEST(HelperResponseJson, RefusedObjects) {
    // The cases are, in order: ok missing, ok null, null for a defaulted flag, a profile without
    // usableForPrinting, a document and a summary with only one of their keys, a string in place
    // of a list, and a number in place of a string. An incomplete nested record makes the whole
    // response fail; it is not read as absent.
    const std::string cases[] = {
        R"({"cancelled":true})",
        R"({"ok":null})",
        R"({"ok":true,"cancelled":null})",
        R"({"ok":true,"profile":{"name":"a.icc","colorSpace":"RGB","deviceClass":"prtr"}})",
        R"({"ok":true,"document":{"format":"PDF"}})",
        R"({"ok":true,"summary":{"paperName":"A4"}})",
        R"({"ok":true,"profilePaths":"/a.icc"})",
        R"({"ok":true,"outputPath":7})",
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(json::from_text<HelperResponse>(text).ok()) << text;
}

// Null is fine for these keys because their fields are optional, unlike the flags in the refused
// cases. A failed reply with a null error is still readable.
TEST(HelperResponseJson, NullOptionalsReadAsNone) {
    const auto response = json::from_text<HelperResponse>(
        R"({"ok":false,"error":null,"summary":null,"document":null,"outputPath":null,"profile":null})");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_FALSE(response->ok);
    EXPECT_FALSE(response->document);
}

// The reason may be left out, while the other four profile keys are given; without
// usableForPrinting the same object is refused.
TEST(HelperResponseJson, ProfileWithoutAReason) {
    const auto response = json::from_text<HelperResponse>(
        R"({"ok":true,"profile":{"name":"a.icc","colorSpace":"RGB","deviceClass":"prtr","usableForPrinting":true}})");
    ASSERT_TRUE(response.ok()) << response.error();
    ASSERT_TRUE(response->profile);
    EXPECT_TRUE(response->profile->usable_for_printing);
    EXPECT_FALSE(response->profile->incompatibility_reason);
    // Null as the whole text gives a successful result holding an empty optional. The two levels
    // differ: ok() tells that reading worked, and the inner value tells whether there is a
    // profile.
    const auto optional = json::from_text<std::optional<NativeProfile>>("null");
    ASSERT_TRUE(optional.ok());
    EXPECT_FALSE(*optional);
}

native::DocumentInfo one_page() {
    native::DocumentInfo document;
    document.format = "PDF";
    document.page_count = 1;
    document.pages = {{210, 297, 210, 297}};
    document.warnings = {std::string(native::measuring_warning)};
    return document;
}

// The reply must hold a tree, since it is dereferenced even after a failed expectation; a reply
// meant to fail is checked with ok() directly. EXPECT is used because the ASSERT macros return
// without a value and do not compile in a function that returns one.
HelperResponse read_reply(const Result<Tree>& reply) {
    EXPECT_TRUE(reply.ok()) << reply.error();
    auto response = json::from_tree<HelperResponse>(*reply);
    EXPECT_TRUE(response.ok()) << response.error();
    return response.ok() ? *response : HelperResponse{};
}

// Keys come in the tree's iteration order, so the lists compared with it must use that order too,
// which is alphabetical in the cases below.
std::vector<std::string> keys_of(const Tree& tree) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : tree.items())
        keys.push_back(key);
    return keys;
}

using Keys = std::vector<std::string>;

TEST(EngineReply, EachOperationWritesItsKeys) {
    state::PrintSummary summary{"A4", 210, 297, "portrait", 1, "Office", "color"};
    // The profile is usable yet carries a reason, to show that the writer deals with such a
    // contradictory record.
    NativeProfile profile{"a.icc", "RGB", "prtr", true, "left over"};
    struct Case {
        const char* operation;
        Result<Tree> reply;
        Keys keys;
    };
    // clang-format off
    Case cases[] = {
        {"inspect-profile", native::engine_reply::inspect_profile(profile), {"ok", "profile"}},
        {"profile-paths", native::engine_reply::profile_paths({"/icc/sRGB.icc"}), {"ok", "profilePaths"}},
        {"settings", native::engine_reply::settings(summary), {"ok", "summary"}},
        {"settings cancelled", native::engine_reply::settings_cancelled(), {"cancelled", "ok"}},
        {"inspect", native::engine_reply::inspect(one_page()), {"document", "ok"}},
        {"preview", native::engine_reply::written(one_page(), "/tmp/p.pdf"), {"document", "ok", "outputPath"}},
        {"print", native::engine_reply::print(one_page(), 42), {"document", "ok", "spoolJobId", "submitted"}},
    };
    // clang-format on
    for (Case& c : cases) {
        ASSERT_TRUE(c.reply.ok()) << c.operation << ": " << c.reply.error();
        // Comparing the full list catches surplus keys as well as missing ones; a reader that
        // ignores unknown keys would not notice them.
        EXPECT_EQ(keys_of(*c.reply), c.keys) << c.operation;
        // Holds for the cancelled settings reply too: cancelling is reported as a success with an
        // extra flag, not as an error.
        EXPECT_EQ((*c.reply)["ok"], true) << c.operation;
        EXPECT_TRUE(read_reply(c.reply).ok) << c.operation;
    }
}

TEST(EngineReply, ReadBackByTheResponseRecord) {
    const HelperResponse printed = read_reply(native::engine_reply::print(one_page(), 42));
    // The reader is given the spoolJobId key as well and must not refuse the reply because of it.
    EXPECT_TRUE(printed.submitted);
    ASSERT_TRUE(printed.document);
    EXPECT_EQ(printed.document->page_count, 1u);

    const HelperResponse cancelled = read_reply(native::engine_reply::settings_cancelled());
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.summary);

    // For a usable profile the reason "left over" is not passed on, so a reader never sees a
    // usable profile with a reason against it.
    const HelperResponse inspected = read_reply(
        native::engine_reply::inspect_profile({"a.icc", "RGB", "prtr", true, "left over"}));
    ASSERT_TRUE(inspected.profile);
    EXPECT_FALSE(inspected.profile->incompatibility_reason);
    // The counterpart: with usable set to false the reason has to survive the trip unchanged.
    const HelperResponse refused = read_reply(
        native::engine_reply::inspect_profile({"g.icc", "GRAY", "mntr", false, "Not RGB."}));
    EXPECT_EQ(refused.profile->incompatibility_reason, std::optional<std::string>("Not RGB."));

    const HelperResponse previewed =
        read_reply(native::engine_reply::written(one_page(), "/tmp/p.png"));
    EXPECT_EQ(previewed.output_path, std::optional<std::string>("/tmp/p.png"));
    // C0 AF is an overlong encoding of "/", which UTF-8 forbids. The reply builder must report the
    // path as an error, just as the request writer does.
    EXPECT_FALSE(native::engine_reply::written(one_page(), "/tmp/\xC0\xAF.png").ok());
}

}  // namespace

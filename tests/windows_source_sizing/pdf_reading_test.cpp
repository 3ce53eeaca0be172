// Reading source PDFs strictly: page boxes, inherited attributes, content streams and the loader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <tuple>

#include "support/temp_folder.hpp"
#include "support_pdf.hpp"
#include "windows_source_sizing/checked_pdf.hpp"
#include "windows_source_sizing/inherited.hpp"
#include "windows_source_sizing/page_box.hpp"
#include "windows_source_sizing/strict_content.hpp"

namespace windows_print::source_sizing {
namespace {

using platform::PdfObject;
using sizing_test::PdfBuilder;
using sizing_test::stream;

// Expected for boxes made of numbers that still cannot be used: a wrong count, a far edge not
// beyond the near one, or a number too large for a float. A value of the wrong type gives a type
// error instead.
constexpr const char* invalid_box = "Invalid PDF page box.";

// The first page of a document written into the test's folder.
class LoadedPdf {
  public:
    // The bytes go through a real file and checked_pdf, so a document the loader refuses never
    // reaches a test body. ASSERT macros cannot be used in a constructor, so a refusal is thrown,
    // and GoogleTest reports the exception as a failure of the running test.
    explicit LoadedPdf(const std::string& bytes) {
        sizing_test::write(folder_ / "source.pdf", bytes);
        auto checked = checked_pdf(folder_ / "source.pdf");
        if (!checked)
            throw std::runtime_error(checked.error());
        // The optional stays empty until the file has been written and loaded; the document is
        // then moved out of the result.
        pdf_.emplace(std::move(checked).take());
    }
    // front() needs at least one page, which holds here because the loader refuses a document with
    // none.
    PdfObject page() const { return pdf_->pages.front(); }
    // The key must be present on the page itself: the lookup is dereferenced directly and does not
    // climb to parent nodes.
    PdfObject entry(const char* key) const { return *page().get(key); }

  private:
    // Declared before pdf_, so the folder is created first and removed last, after the document
    // read from it is gone.
    testing_support::TempFolder folder_;
    std::optional<CheckedPdf> pdf_;
};

// An empty error marks a case that must succeed; otherwise box is ignored and the message must
// match in full.
TEST(Rect, ReadsFourNumbersInArrayOrder) {
    struct Case {
        const char* value;
        PageBox box;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"[0 0 612 792]", {0, 0, 612, 792}, ""},
        {"[100 100.5 300 400.25]", {100, 100.5, 300, 400.25}, ""},
        {"[-10 -20 10 20]", {-10, -20, 10, 20}, ""},
        {"[0.1 0 1 1]", {static_cast<float>(0.1), 0, 1, 1}, ""},
        // read at 32-bit precision
        {"[612 792 0 0]", {}, invalid_box},
        {"[0 0 612]", {}, invalid_box},
        {"[0 0 612 792 1]", {}, invalid_box},
        {"[0 0 0 792]", {}, invalid_box},
        {"[0 0 612 0]", {}, invalid_box},
        {"[0 0 1000000000000000000000000000000000000000000.0 792]", {}, invalid_box},
        // above float
        {"[0 0 /Wide 792]", {}, "object has wrong type; expected type Integer or Real but found type Name"},
        {"[0 0 (612) 792]", {}, "object has wrong type; expected type Integer or Real but found type String"},
        {"<< /W 612 >>", {}, "object has wrong type; expected type Array but found type Dictionary"},
        {"612", {}, "object has wrong type; expected type Array but found type Integer"},
        {"true", {}, "object has wrong type; expected type Array but found type Boolean"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The tested value sits under /Box, while /MediaBox stays valid, so the loader accepts the
        // document and only rect judges the value.
        const LoadedPdf pdf(
            sizing_test::page_pdf(std::string("/MediaBox [0 0 1 1] /Box ") + c.value));
        const auto box = rect(pdf.entry("Box"));
        if (!c.error.empty()) {
            ASSERT_FALSE(box);
            EXPECT_EQ(box.error(), c.error);
            continue;
        }
        ASSERT_TRUE(box) << box.error();
        // Compared without tolerance: 0.1 at 32 bits differs from 0.1 at 64 bits by only about
        // 1.5e-9, which a tolerance would hide.
        EXPECT_EQ(box->x0, c.box.x0);
        EXPECT_EQ(box->y0, c.box.y0);
        EXPECT_EQ(box->x1, c.box.x1);
        EXPECT_EQ(box->y1, c.box.y1);
    }
}

// Objects are numbered in the order they are added, from 1: the box is object 4 and its third
// number is object 5. Getting 612 for x1 needs both references to be resolved.
TEST(Rect, FollowsReferencesToTheArrayAndItsNumbers) {
    PdfBuilder builder;
    builder.add("<< /Type /Catalog /Pages 2 0 R >>");
    builder.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.add("<< /Type /Page /Parent 2 0 R /MediaBox 4 0 R >>");
    builder.add("[0 0 5 0 R 792]");
    builder.add("612");
    const LoadedPdf pdf(builder.file(1));
    const auto box = rect(pdf.entry("MediaBox"));
    ASSERT_TRUE(box) << box.error();
    EXPECT_EQ(box->x1, 612);
}

// Catalog, then `depth` nested page-tree nodes (the first is the root), then the page.
std::string nested_tree(int depth, const std::string& root_entries) {
    // Object 1 is the catalog, the tree nodes are 2 to depth + 1, and the page is depth + 2. With
    // depth 2, nodes 2 and 3 are followed by page 4, whose parent is 3.
    PdfBuilder builder;
    builder.add("<< /Type /Catalog /Pages 2 0 R >>");
    for (int level = 0; level < depth; ++level) {
        const int node = level + 2;
        // The root gets no /Parent, which is where a climb ends.
        const std::string parent = level == 0 ? "" : "/Parent " + std::to_string(node - 1) + " 0 R";
        // Each node has exactly one kid, the next object, which for the last node is the page.
        // Only the root receives root_entries, so finding one of them from the page takes the
        // whole climb.
        builder.add("<< /Type /Pages /Kids [" + std::to_string(node + 1) + " 0 R] /Count 1 " +
                    parent + (level == 0 ? " " + root_entries : "") + " >>");
    }
    builder.add("<< /Type /Page /Parent " + std::to_string(depth + 1) + " 0 R >>");
    return builder.file(1);
}

TEST(Inherited, TakesTheNearestValueUpThePageTree) {
    // /Rotate stands on both the page and the root, /Resources only on the root, and /CropBox on
    // neither, which gives the three outcomes of a lookup.
    const LoadedPdf pdf(sizing_test::page_pdf("/Rotate 90",
                                              "/Rotate 180 /MediaBox [0 0 10 20] /Resources "
                                              "<< /Font << /F1 9 0 R >> >>"));
    const auto own = inherited(pdf.page(), "Rotate");
    // Two layers are tested: the outer one says whether the lookup worked, the inner one whether a
    // value was found.
    ASSERT_TRUE(own && *own);
    EXPECT_EQ((*own)->integer(), 90);
    const auto from_root = inherited(pdf.page(), "Resources");
    ASSERT_TRUE(from_root && *from_root);
    EXPECT_TRUE((*from_root)->has("Font"));
    const auto nowhere = inherited(pdf.page(), "CropBox");
    // A key found nowhere is a success with an empty value, not an error, so callers have to test
    // both layers.
    ASSERT_TRUE(nowhere);
    EXPECT_FALSE(*nowhere);
}

TEST(Inherited, LooksInAtMost128Dictionaries) {
    // The page and 127 ancestors: the root's value is found; one level more is too deep.
    const LoadedPdf reachable(nested_tree(127, "/MediaBox [0 0 10 10]"));
    const auto found = inherited(reachable.page(), "MediaBox");
    ASSERT_TRUE(found) << found.error();
    EXPECT_TRUE(*found);

    // 200 nodes and the page make 201 dictionaries. The value again sits on the root, so the
    // lookup must report the depth and not pretend that the key is absent.
    const LoadedPdf deep(nested_tree(200, "/MediaBox [0 0 10 10]"));
    const auto too_deep = inherited(deep.page(), "MediaBox");
    ASSERT_FALSE(too_deep);
    EXPECT_EQ(too_deep.error(), "PDF page inheritance is too deep.");
}

TEST(Inherited, RefusesACycleAndAParentThatIsNoReference) {
    PdfBuilder cyclic;
    cyclic.add("<< /Type /Catalog /Pages 2 0 R >>");
    cyclic.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // The page names itself as its parent and has no /MediaBox, so the lookup has to climb and
    // meets the same object again. This has its own message, distinct from the one for excessive
    // depth.
    cyclic.add("<< /Type /Page /Parent 3 0 R >>");
    const LoadedPdf loop(cyclic.file(1));
    const auto looped = inherited(loop.page(), "MediaBox");
    ASSERT_FALSE(looped);
    EXPECT_EQ(looped.error(), "PDF page inheritance is cyclic.");

    PdfBuilder direct_parent;
    direct_parent.add("<< /Type /Catalog /Pages 2 0 R >>");
    direct_parent.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // The parent is written inline instead of as a reference. The loader still accepts the
    // document, so it is the lookup that refuses it, even though the inline dictionary is of type
    // /Pages.
    direct_parent.add("<< /Type /Page /Parent << /Type /Pages >> >>");
    const LoadedPdf direct(direct_parent.file(1));
    const auto refused = inherited(direct.page(), "MediaBox");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "object has wrong type; expected type Reference but found type Dictionary");
}

TEST(Inherited, GivesACopyThatLeavesTheSourceUnchanged) {
    const LoadedPdf pdf(sizing_test::page_pdf("", "/Resources << /ProcSet [/PDF] >>"));
    // The first value() unwraps the result of the lookup, the second the found object.
    auto copy = inherited(pdf.page(), "Resources").value().value();
    // The second lookup starts from the page again; if the first had returned a shared object, the
    // new key would show up there.
    copy.set("Extra", PdfObject::make_integer(1));
    const auto again = inherited(pdf.page(), "Resources").value().value();
    EXPECT_FALSE(again.has("Extra"));
}

// Gathers a page's decoded content as strict_content::append builds it. A page without /Contents
// counts as empty content, not as an error. Nesting is counted from 0 at the value of /Contents,
// and on failure the caller gets the error, not the part of the buffer filled so far.
Result<std::string> content_of(const LoadedPdf& pdf) {
    std::string buffer;
    const auto contents = pdf.page().get("Contents");
    if (!contents)
        return buffer;
    TRY(strict_content::append(*contents, buffer, 0));
    return buffer;
}

// A page whose /Contents is `contents`, with extra objects from 4 on.
std::string contents_pdf(const std::string& contents, const std::vector<std::string>& objects) {
    // Catalog, page tree and page take numbers 1 to 3, so the first entry of objects is 4 0 R in
    // contents, the second 5 0 R, and so on.
    PdfBuilder builder;
    builder.add("<< /Type /Catalog /Pages 2 0 R >>");
    builder.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents " + contents + " >>");
    for (const std::string& object : objects)
        builder.add(object);
    return builder.file(1);
}

TEST(StrictContent, JoinsStreamsInOrderEachWithALineFeed) {
    // The null between the streams is skipped without adding a line feed. The line feed after each
    // stream matters: without it BT and ET would run together as the single word BTET.
    const LoadedPdf pdf(contents_pdf(
        "[4 0 R null 5 0 R]",
        {stream("", "BT"), stream("/Filter /FlateDecode", sizing_test::deflated("ET"))}));
    const auto content = content_of(pdf);
    ASSERT_TRUE(content) << content.error();
    EXPECT_EQ(*content, "BT\nET\n");
}

// Null and an empty array are valid empty content. Anything else that does not lead to a stream is
// refused, and one bad array entry spoils the whole page, even after a good stream, as in the last
// case.
TEST(StrictContent, RefusesContentThatIsNoStream) {
    struct Case {
        const char* contents;
        std::string expected;  // content, or the error
        bool ok;
    };
    // clang-format off
    const Case cases[] = {
        {"null", "", true},
        {"[]", "", true},
        {"<< /Length 0 >>", "PDF page has invalid content streams.", false},
        {"12", "PDF page has invalid content streams.", false},
        {"(q Q)", "PDF page has invalid content streams.", false},
        {"[4 0 R /Name]", "PDF page has invalid content streams.", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        // Object 4 is a valid stream in every case, though only the last one refers to it.
        const LoadedPdf pdf(contents_pdf(c.contents, {stream("", "q Q")}));
        const auto content = content_of(pdf);
        // An assertion, because the next line reads either the content or the error and the chosen
        // one must exist.
        ASSERT_EQ(static_cast<bool>(content), c.ok);
        EXPECT_EQ(c.ok ? *content : content.error(), c.expected);
    }
}

TEST(StrictContent, StopsAtNesting128) {
    // Object 4 is an array that holds a reference to itself, so following it would never end; the
    // depth limit is what stops it.
    const LoadedPdf pdf(contents_pdf("4 0 R", {"[4 0 R]"}));
    const auto content = content_of(pdf);
    ASSERT_FALSE(content);
    EXPECT_EQ(content.error(), "PDF content references are too deep.");

    // The page's own array is depth 0, so 128 nested arrays around one stream are still read.
    std::string nested = "4 0 R";
    // The outermost array is at depth 0 and the innermost at 127, which puts the stream at depth
    // 128, still within the limit.
    for (int level = 0; level < 128; ++level)
        nested = "[" + nested + "]";
    const LoadedPdf deepest(contents_pdf(nested, {stream("", "q Q")}));
    const auto read = content_of(deepest);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, "q Q\n");
}

TEST(StrictContent, ReportsAStreamThatCannotBeDecoded) {
    const LoadedPdf pdf(contents_pdf("4 0 R", {stream("/Filter /FlateDecode", "not deflated")}));
    const auto content = content_of(pdf);
    ASSERT_FALSE(content);
    // rfind with position 0 can match only at the start, so this tests the prefix alone; the rest
    // of the message comes from the decoder and is left open.
    EXPECT_EQ(content.error().rfind("PDF page content could not be decoded: ", 0), 0u)
        << content.error();
}

// A stream of zeros that decodes to `bytes`, small on disk.
std::string zeros_stream(std::size_t bytes) {
    return stream("/Filter /FlateDecode", sizing_test::deflated_zeros(bytes));
}

TEST(StrictContent, SharesOneBudgetOf512MiBAmongAPagesStreams) {
    // 536,870,912 bytes, counted after decoding and including the line feeds that are added.
    constexpr std::size_t limit = std::size_t{512} << 20;
    // The first stream and its line feed leave 9 bytes; a 10-byte second stream is too much.
    const LoadedPdf over(
        contents_pdf("[4 0 R 5 0 R]", {zeros_stream(limit - 10), stream("", "0123456789")}));
    const auto refused = content_of(over);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "PDF content exceeds the safe limit.");

    // One stream that is too large by itself fails with the decoding message, not with the one for
    // the shared budget, so the two limits can be told apart.
    const LoadedPdf bomb(contents_pdf("4 0 R", {zeros_stream(limit + 1)}));
    const auto decoded = content_of(bomb);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().rfind("PDF page content could not be decoded: ", 0), 0u)
        << decoded.error();
}

TEST(CheckedPdf, RefusesEncryptedDocumentsWithOrWithoutAUserPassword) {
    testing_support::TempFolder folder;
    sizing_test::write(folder / "plain.pdf", sizing_test::page_pdf("/MediaBox [0 0 612 792]"));
    // A document with an empty user password can be opened without asking for one. It must be
    // refused all the same, so the refusal has to rest on the encryption and not on a failure to
    // open.
    for (const char* user : {"", "secret"}) {
        SCOPED_TRACE(user);
        const auto locked = folder / "locked.pdf";
        const auto made =
            sizing_test::run("qpdf --encrypt '" + std::string(user) + "' owner 256 -- '" +
                             (folder / "plain.pdf").string() + "' '" + locked.string() + "'");
        // The qpdf command has to be installed; if it fails, the test stops here with its output
        // instead of judging a file that was not made.
        ASSERT_EQ(made.status, 0) << made.output;
        const auto loaded = checked_pdf(locked);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(),
                  "This PDF is encrypted. Export an unencrypted PDF before choosing its size.");
    }
}

TEST(CheckedPdf, AcceptsOneTo500Pages) {
    struct Case {
        int pages;
        bool ok;
    };
    testing_support::TempFolder folder;
    // Both limits are tried from each side: 1 and 500 pass, 0 and 501 fail with the same message.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{500, true}, Case{501, false}}) {
        SCOPED_TRACE(c.pages);
        sizing_test::write(folder / "pages.pdf", sizing_test::pages_pdf(c.pages));
        const auto loaded = checked_pdf(folder / "pages.pdf");
        ASSERT_EQ(static_cast<bool>(loaded), c.ok);
        if (c.ok) {
            EXPECT_EQ(loaded->pages.size(), static_cast<std::size_t>(c.pages));
        } else {
            EXPECT_EQ(loaded.error(), "Choose a PDF with 1–500 pages.");
        }
    }
}

// A valid one-page PDF of exactly `size` bytes, most of them a sparse hole after the header.
void write_padded_pdf(const std::filesystem::path& path, std::size_t size) {
    // Finds the padding that makes header, hole and tail add up to size. The first guess, size
    // itself, is too large by the length of both parts; each round subtracts the lengths just
    // obtained and rebuilds the parts for the new padding, until the sum is exact. size must
    // exceed header and tail together, or the unsigned subtraction wraps.
    PdfBuilder builder;
    builder.add("<< /Type /Catalog /Pages 2 0 R >>");
    builder.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    std::size_t padding = size;
    auto [header, tail] = builder.padded_file(1, padding);
    while (header.size() + padding + tail.size() != size) {
        padding = size - header.size() - tail.size();
        std::tie(header, tail) = builder.padded_file(1, padding);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // ASSERT macros need a function returning void and leave only this helper, so the test checks
    // the size of the file itself afterwards.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    // Seeking past the end and writing there leaves a hole that reads as zeros, so the file has
    // its full length without most of it being written.
    ASSERT_EQ(::lseek(fd, static_cast<off_t>(header.size() + padding), SEEK_SET),
              static_cast<off_t>(header.size() + padding));
    ASSERT_EQ(::write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
    ::close(fd);
}

TEST(CheckedPdf, AcceptsExactly512MiBAndRefusesOneByteMore) {
    constexpr std::size_t limit = std::size_t{512} << 20;
    testing_support::TempFolder folder;
    write_padded_pdf(folder / "limit.pdf", limit);
    ASSERT_EQ(std::filesystem::file_size(folder / "limit.pdf"), limit);
    const auto at_limit = checked_pdf(folder / "limit.pdf");
    ASSERT_TRUE(at_limit) << at_limit.error();

    // Adds a single zero byte after the end of the document that was just accepted, so only the
    // size differs between the two calls.
    std::filesystem::resize_file(folder / "limit.pdf", limit + 1);
    const auto above = checked_pdf(folder / "limit.pdf");
    ASSERT_FALSE(above);
    EXPECT_EQ(above.error(), "PDF exceeds the safe 512 MB limit.");
}

TEST(CheckedPdf, ReportsFilesThatCannotBeRead) {
    testing_support::TempFolder folder;
    const auto missing = checked_pdf(folder / "missing.pdf");
    ASSERT_FALSE(missing);
    // The system's own text and error number, without the prefix that an unreadable document gets
    // below.
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

    // The file starts with a valid header line, so the header alone must not be enough to pass.
    sizing_test::write(folder / "broken.pdf", "%PDF-1.7\nthis is not a document\n");
    const auto broken = checked_pdf(folder / "broken.pdf");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().rfind("Could not read this PDF: ", 0), 0u) << broken.error();
}

// These paths need not exist, as the name alone decides. A bare "pdf" has no dot and so no
// extension, and the dot in "/x.pdf/a" belongs to a folder.
TEST(IsPdf, LooksAtTheLastExtensionInAnyAsciiCase) {
    struct Case {
        const char* path;
        bool pdf;
    };
    for (const Case c : {Case{"a.pdf", true}, Case{"a.PDF", true}, Case{"/x/b.Pdf", true},
                         Case{"a.png.pdf", true}, Case{"a.pdf.png", false}, Case{"pdf", false},
                         Case{"a.pdfx", false}, Case{"a.", false}, Case{"/x.pdf/a", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_pdf(c.path), c.pdf);
    }
}

}  // namespace
}  // namespace windows_print::source_sizing

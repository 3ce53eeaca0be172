// What the test printer receives of real documents, page by page: the decoded samples of every
// image each page shows must stay byte for byte what this build has always sent, however the
// pipeline that makes them renders, converts, compresses or overlaps its work.
#include <cstdint>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine_fixture.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/qpdf_object_model.hpp"
#include "support/pdf_file.hpp"
#include "support_imaging_fixtures.hpp"

namespace {

// The digests below hold for the exact bytes of these installed files, so a different edition of a
// document or profile can change them without any change in the pipeline.
constexpr const char* text_manual = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";
constexpr const char* vector_form = "/usr/share/cups/data/form_english.pdf";
constexpr const char* output_profile = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
// The limit handed to each decode, 2 GiB. Even the 24 Mpx photograph takes only 72 MB as 8-bit
// RGB, so no image here comes near it.
constexpr std::size_t any_image = std::size_t{1} << 31;

// The expected digests depend on the pixels, density and quality set here. At 300 DPI, 6000 × 4000
// pixels measure 508 × 338.7 mm, and the 28 % used for that photograph makes them 142.2 × 94.8 mm.
void write_photo_jpeg(const std::filesystem::path& out, std::uint32_t width, std::uint32_t height) {
    imaging_fixtures::JpegSpec spec(width, height, 3, imaging_fixtures::photo_rows(width, height));
    spec.density_dpi = 300;
    spec.quality = 90;
    imaging_fixtures::write_jpeg(out, spec);
}

// One page of 400 × 300 points showing the photograph whole, as a camera's PDF export does.
void write_photo_pdf(const std::filesystem::path& out, const std::filesystem::path& jpeg,
                     std::uint32_t width, std::uint32_t height) {
    // The JPEG goes in as it is, as a DCTDecode stream, so the width and height passed in must be
    // those of the JPEG itself.
    const std::string data = testing_support::read_file(jpeg);
    const std::string content = "q 400 0 0 300 0 0 cm /Photo Do Q";
    std::ofstream(out, std::ios::binary) << testing_support::pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /XObject << /Photo "
        "5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
            std::to_string(height) +
            " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
            std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
    });
}

// A failed decode marks the test as failed but still returns what was appended, so the caller goes
// on to a digest that means nothing by itself.
std::string decoded(const platform::PdfObject& stream) {
    std::string data;
    const auto read = stream.append_decoded_data(data, any_image);
    EXPECT_TRUE(read) << read.error();
    return data;
}

// Per page: the size and decoded samples of each image it draws, in drawing order.
std::vector<std::string> page_digests(const std::filesystem::path& pdf) {
    // ASSERT_TRUE needs a function returning void, so each failure here is recorded with
    // EXPECT_TRUE and then answered with an empty list.
    auto model = platform::PdfObjectModel::load(pdf);
    EXPECT_TRUE(model) << model.error();
    if (!model)
        return {};
    auto pages = model->pages();
    EXPECT_TRUE(pages) << pages.error();
    if (!pages)
        return {};
    std::vector<std::string> digests;
    // Matches an image being drawn in the decoded content: "/Photo Do" gives the name Photo,
    // without the slash, as the key into the page's XObject dictionary.
    const std::regex drawn(R"(/(\S+) Do)");
    for (const platform::PdfObject& page : *pages) {
        const std::string content = decoded(*page.get("Contents"));
        const platform::PdfObject images = *page.get("Resources")->get("XObject");
        platform::Sha256 digest;
        for (auto it = std::sregex_iterator(content.begin(), content.end(), drawn);
             it != std::sregex_iterator(); ++it) {
            // The name is looked up in this page's own resources, since another page may use the
            // same name for another image. An image drawn twice is hashed twice.
            const platform::PdfObject image = *images.get((*it)[1].str());
            // The size goes in ahead of the samples so that equal bytes in another shape, such as
            // 2x3 instead of 3x2, give another digest.
            digest.update(std::to_string(image.get("Width")->integer()) + "x" +
                          std::to_string(image.get("Height")->integer()) + "\n");
            digest.update(decoded(image));
        }
        // Added even for a page that draws no image, so the list keeps one entry per page and its
        // length shows the page count.
        digests.push_back(digest.finish_hex());
    }
    return digests;
}

// One print and what must arrive from it: digests holds one entry per received page, in page
// order, so a missing, extra or swapped page fails as surely as a changed pixel.
struct Case {
    std::string name;
    std::filesystem::path file;  // relative: made in the test's folder
    double scale_percent = 100;
    bool application_colour = false;
    std::vector<std::string> digests;
};

class GoldenPrint : public EngineTest {
  protected:
    void make_photos() {
        write_photo_jpeg(folder / "photo-24mpx.jpg", 6000, 4000);
        write_photo_jpeg(folder / "photo-small.jpg", 2400, 1800);
        write_photo_pdf(folder / "photo.pdf", folder / "photo-small.jpg", 2400, 1800);
    }

    // Prints one case through the engine and digests the document the scheduler received, not
    // anything the engine kept. On failure it returns an empty list, which differs from every
    // expected list.
    std::vector<std::string> print_digests(const Case& c) {
        const auto file = c.file.is_absolute() ? c.file : folder.path() / c.file;
        auto request = request_for(test_printers::photo, file);
        request.scale_percent = c.scale_percent;
        request.copies = 1;
        // Cases without this keep the colour settings that request_for gave.
        if (c.application_colour) {
            request.color_management.mode = color::ColorMode::Application;
            request.color_management.driver_color_management_disabled = true;
            request.color_management.profile_path = output_profile;
        }
        save_ticket(request);
        // The job is identified by counting: exactly one more than before means the last in the
        // list is this print's. Another print to the same queue in between would break that.
        const auto before = received::jobs(request.printer_name);
        const auto reply = run("print", request);
        EXPECT_TRUE(reply) << reply.error();
        if (!reply)
            return {};
        const auto after = received::jobs(request.printer_name);
        EXPECT_EQ(after.size(), before.size() + 1);
        if (after.size() != before.size() + 1)
            return {};
        // The id the engine reports must be that of the job the scheduler holds.
        EXPECT_EQ((*reply)["spoolJobId"], after.back().id);
        return page_digests(received::document(after.back().id));
    }
};

TEST_F(GoldenPrint, RealDocumentsReachThePrinterWithTheSamePixels) {
    make_photos();
    // The form, the photo PDF and the JPEG are each printed twice at the same scale, differing
    // only in application_colour. Their digests differ between the two runs, so a colour setting
    // that was ignored would show. A deliberate change to the rendered pixels means recording new
    // digests.
    const Case cases[] = {
        {"text manual",
         text_manual,
         66,
         false,
         {
             "c684c579e7863c3652a4e1f6bfe831711e69d06a59dbe71b7f88f62bc4ac6243",
             "511f4c72ce6f5451cf2073489b9aa2d9c8bb9060a297d9af9dab5d85241d247c",
             "934097e4b4b5e2dfc20a000a1d0bf2346ec5f678868a970305d711e80edee4fb",
             "a13f211e578b21b88ebd68baf3a4438dcfc408476c34b8efbfaf9014da9bce40",
             "40166ad8df998a66033ba3e3ce3991cd449886f7cac189487a701bf0eaa82b9c",
             "9a788bcac5db616dc18a3596be0616f7297b6ad0ecaaf120dd6c8d8a1ac1225d",
             "86eda4e660e6eba0c361a2d7959fb35c457a47d0257cbb868dee591c9c28607b",
             "a0c84828c7695a2155ee23212df5c16f12d76eef079a49141810fa5a82cf9c4e",
             "3fc318c3a48298602eddf7c8caf327a4619d6c068e4d35ea0a940ed3b6714738",
             "1f6028e061775ad029d04c7a572c74618274df373404d2ee49c210051ee07d77",
             "bdc23fd70fa8583d9c8a10f68cb147be7b9092a322df8d17292d696d23832d8e",
             "598bcbee0ef74e4276b5ce82d0ccce421c48251a05463a688a86c6219377df18",
             "7e1b4406d687e96829cc6edf550f1b5c966754509aab8e83a7c3e24c75a8ffdc",
             "436c364a1e2bc8f6bf9872669c0102b41b6abb03c10742818b924bb44b175ae9",
             "feb3c39547d50e717f504ef2f6aeacecb5061cacf41752f3f4a3cce68f96f6c9",
             "2a4cb5115d2c671102c95e6de24af2365826b4227f3f2ef050f0b455f355dd18",
             "e65aa6e67c288f8ceb398cac7de4d5a77b77af37d70a3e8990b794cbeef6a8ff",
         }},
        {"vector form",
         vector_form,
         66,
         false,
         {
             "d588a477efde8027f690610004fed01d7f661223888b4551b64d7bb984feda3d",
         }},
        {"vector form, application colour",
         vector_form,
         66,
         true,
         {
             "95832cc1883196d69b9aea02e9c261293ea8556a1e18df08b86b50e49bf918c1",
         }},
        {"photo PDF",
         "photo.pdf",
         100,
         false,
         {
             "927f88a8046d2d23c5534a779cf0883fd2ab16bdb6ebecd6cedfaea813713bcd",
         }},
        {"photo PDF, application colour",
         "photo.pdf",
         100,
         true,
         {
             "a7188c9dab8cd47ae3cdfabe72b55d7d101df7e233df9141328e6b67c238bf7c",
         }},
        {"24 Mpx JPEG",
         "photo-24mpx.jpg",
         28,
         false,
         {
             "897032742dadd720dfcd6f03da7142d9c62460a8d738a6d9e4e314f30481847e",
         }},
        {"24 Mpx JPEG, application colour",
         "photo-24mpx.jpg",
         28,
         true,
         {
             "2f4186998ac59fcb6ad03d6bd6cd71b8ead4126b725fc6dc79d0b87b53899013",
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> digests = print_digests(c);
        // Not fatal, so one mismatch still lets the remaining cases run, each named by its trace.
        EXPECT_EQ(digests, c.digests);
    }
}

}  // namespace

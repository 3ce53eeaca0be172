// The PDF file writer: each object's offset in the cross-reference table is where its "n 0 obj"
// starts, whatever order the objects are written in, and a file with a gap or a refused write
// ends short rather than with a table that points at nothing.
#include "platform/pdf_file_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::PdfFileWriter;
using platform::PdfTrailerLayout;

// The layouts differ only in what stands between the word trailer and its dictionary.
struct LayoutCase {
    PdfTrailerLayout layout;
    const char* trailer;
};

TEST(PdfFileWriter, TablePointsAtEachObjectWrittenInAnyOrder) {
    for (const LayoutCase& c : {LayoutCase{PdfTrailerLayout::next_line, "trailer\n<<"},
                                LayoutCase{PdfTrailerLayout::same_line, "trailer <<"}}) {
        SCOPED_TRACE(c.trailer);
        std::string file;
        // The sink gathers the bytes in a string and returns true for accepted, so the offsets can
        // be checked against the text itself.
        PdfFileWriter writer([&](std::string_view bytes) {
            file += bytes;
            return true;
        });
        ASSERT_TRUE(writer.write("%PDF-1.7\n"));
        // Numbers are handed out from 1 in the order of the calls, before anything is written, so
        // objects can refer to each other early.
        const int catalog = writer.reserve_object();
        const int page = writer.reserve_object();
        // The page goes out first, in one call; the catalog then takes the three-step way through
        // begin_object, write and end_object. Both must give the same framing.
        ASSERT_TRUE(writer.write_object(page, "<< /P >>"));
        ASSERT_TRUE(writer.begin_object(catalog));
        ASSERT_TRUE(writer.write("<< /C >>"));
        ASSERT_TRUE(writer.end_object());
        ASSERT_TRUE(writer.finish(catalog, c.layout));
        // The header is 9 bytes and each object 24, so object 2 starts at 9, object 1 at 33 and
        // the table at 57. The table is in number order, not in the order of writing, and Size
        // counts the free entry 0 as well.
        EXPECT_EQ(file, std::string("%PDF-1.7\n"
                                    "2 0 obj\n<< /P >>\nendobj\n"
                                    "1 0 obj\n<< /C >>\nendobj\n"
                                    "xref\n0 3\n0000000000 65535 f \n"
                                    "0000000033 00000 n \n"
                                    "0000000009 00000 n \n") +
                            c.trailer + " /Size 3 /Root 1 0 R >>\nstartxref\n57\n%%EOF\n");
    }
}

TEST(PdfFileWriter, WholeFileOfObjectsInOrder) {
    const std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                           "<< /Type /Pages /Kids [] /Count 0 >>"};
    // The 1 names the catalog among objects numbered from 1. Object 1 takes 49 bytes after the 9
    // of the header, object 2 then 52, which gives the offsets 58 and 110.
    EXPECT_EQ(platform::pdf_file("%PDF-1.4\n", objects, 1, PdfTrailerLayout::next_line),
              "%PDF-1.4\n"
              "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
              "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
              "xref\n0 3\n0000000000 65535 f \n"
              "0000000009 00000 n \n"
              "0000000058 00000 n \n"
              "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n110\n%%EOF\n");
}

TEST(PdfFileWriter, EndsShortOnAnUnwrittenObjectOrARefusedWrite) {
    std::string file;
    PdfFileWriter writer([&](std::string_view bytes) {
        file += bytes;
        return true;
    });
    const int written = writer.reserve_object();
    writer.reserve_object();  // never written
    ASSERT_TRUE(writer.write_object(written, "<< >>"));
    // This copy shows that finish looks for gaps before it writes: not even the start of a table
    // may appear.
    const std::string before = file;
    EXPECT_FALSE(writer.finish(written, PdfTrailerLayout::next_line));
    EXPECT_EQ(file, before);
    EXPECT_FALSE(writer.begin_object(3));  // never reserved

    int calls = 0;
    PdfFileWriter refused([&](std::string_view) {
        ++calls;
        return false;
    });
    EXPECT_FALSE(refused.write("%PDF-1.7\n"));
    EXPECT_TRUE(refused.failed());
    // The first refusal is remembered, so later writes fail without calling the sink again and the
    // count stays at 1.
    EXPECT_FALSE(refused.write_object(refused.reserve_object(), "<< >>"));
    EXPECT_EQ(calls, 1);
}

}  // namespace

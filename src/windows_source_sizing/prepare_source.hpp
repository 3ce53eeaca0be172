#pragma once
// Preparing a source at a chosen sheet size: the sized PDF written into the data folder's
// "sized-artwork", measured again, and kept only when it has the size it should.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "native/records/document_info.hpp"
#include "native/records/helper_request.hpp"
#include "platform/result.hpp"
#include "platform/spooler.hpp"
#include "windows_source_sizing/sheet_geometry.hpp"

namespace windows_print::source_sizing {

struct PreparedSource {
    std::filesystem::path path;     // canonical
    native::DocumentInfo document;  // measured from the written file
};

// A PDF source keeps its vector content; a PNG or JPEG keeps its own pixels on a one-page PDF. The
// source is read twice with the same content before anything is written. `preset` is the saved
// preset's request for the modes "paper" and "printable".
Result<PreparedSource> prepare_source(platform::Spooler& spooler,
                                      const std::filesystem::path& data_folder,
                                      const std::filesystem::path& source, std::string_view mode,
                                      std::optional<double> width_mm,
                                      const std::optional<native::HelperRequest>& preset);

// "<name>-sized-<id>.pdf": name = the ASCII letters, digits, "_" and "-" of the source's stem, at
// most 60 ("artwork" when none), id = a fresh unique id with the prefix "source".
std::string sized_file_name(const std::filesystem::path& source);

// Writes the sized bytes into data_folder/sized-artwork and verifies them; a written file that
// fails verification is removed.
Result<PreparedSource> store_verified(const std::filesystem::path& data_folder,
                                      const std::filesystem::path& source,
                                      std::span<const std::uint8_t> bytes,
                                      const native::DocumentInfo& source_document,
                                      const Target& target);

// The written file has the source's page count and every page is within 0.05 mm of the source
// page's size fitted into the target.
Result<PreparedSource> verify(const std::filesystem::path& written,
                              const native::DocumentInfo& source_document, const Target& target);

}  // namespace windows_print::source_sizing

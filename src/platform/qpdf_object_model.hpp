#pragma once
// The PDF object model as source sizing reads and rewrites documents: a whole file loaded into
// memory, its pages, the objects of their dictionaries, stream data read against a byte limit, new
// objects and streams added to the document, and the changed document written out whole. Backed by
// qpdf; its handles stay inside this layer.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform {

enum class PdfType {
    null,
    boolean,
    integer,
    real,
    name,
    string,
    array,
    dictionary,
    stream,
};

struct PdfObjectId {
    int number = 0;
    int generation = 0;
    auto operator<=>(const PdfObjectId&) const = default;
};

// How much of a stream's data a read with a limit took.
enum class PdfStreamRead {
    complete,
    over_limit,  // the stream holds more bytes than the limit; only the limit was taken
};

class PdfObjectModel;

// One value of a document, as a dictionary entry or array element holds it. Reading a value that
// was written as an indirect reference reads the object it names; is_reference() tells which it
// was. A key whose value is null counts as absent, as PDF defines it. Values are shared with the
// document: changing a dictionary changes it in the document.
class PdfObject {
  public:
    PdfType type() const;
    bool is_reference() const;
    // The number of the object a reference names, or of an object added to the document.
    PdfObjectId id() const;

    std::int64_t integer() const;  // of an integer
    double real() const;           // of a real, as written
    std::string name() const;      // of a name, without its slash

    // Arrays.
    std::size_t size() const;
    PdfObject item(std::size_t index) const;

    // Dictionaries, and the dictionary of a stream. Keys are names without their slash.
    bool has(std::string_view key) const;
    std::optional<PdfObject> get(std::string_view key) const;
    std::vector<std::string> keys() const;  // in byte order
    void set(std::string_view key, const PdfObject& value);
    void remove(std::string_view key);

    // A direct copy of a dictionary or array whose own entries still refer to the same objects; any
    // other value is returned as it is.
    PdfObject copy() const;

    // Streams: appends at most `limit` bytes of the data as stored, or of the data decoded through
    // the stream's filters, to `out`. A filter that cannot be decoded without loss, or damaged
    // data, fails with the library's text.
    Result<PdfStreamRead> append_raw_data(std::string& out, std::size_t limit) const;
    Result<PdfStreamRead> append_decoded_data(std::string& out, std::size_t limit) const;

    // New direct values.
    static PdfObject make_name(std::string_view name);
    static PdfObject make_integer(std::int64_t value);
    // Written with the fewest digits that read back as the same 32-bit float.
    static PdfObject make_real(float value);
    static PdfObject make_array(const std::vector<PdfObject>& items);
    static PdfObject make_dictionary();

    struct Handle;
    explicit PdfObject(std::shared_ptr<const Handle> handle) : handle_(std::move(handle)) {}

  private:
    std::shared_ptr<const Handle> handle_;
    friend class PdfObjectModel;
};

class PdfObjectModel {
  public:
    // Parses the whole file. A file whose content needs a password loads as an encrypted document
    // whose objects cannot be read. Open failures give the system error text, parse failures the
    // library's.
    static Result<PdfObjectModel> load(const std::filesystem::path& path);

    PdfObjectModel(PdfObjectModel&&) noexcept;
    PdfObjectModel& operator=(PdfObjectModel&&) noexcept;
    ~PdfObjectModel();

    bool encrypted() const;

    // The page dictionaries of the page tree in page order, as indirect objects.
    Result<std::vector<PdfObject>> pages();

    // Adds a stream with the given dictionary and data as a new object numbered one above the
    // highest object number; with `compress` the data is stored Flate-compressed.
    Result<PdfObject> add_stream(const PdfObject& dictionary, std::string_view data, bool compress);

    // The whole document as a file: its version and trailer kept, every object written (also those
    // nothing refers to any more) and every stream stored as it is.
    Result<std::vector<std::uint8_t>> write();

    struct State;

  private:
    explicit PdfObjectModel(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform
